// Level 1 of the sample content in a real SDL window under Xvfb: the HUD and the pause button in the window's
// picture, and a pointer click sent through the X server (xdotool) on the pause button opens the pause menu,
// as a player's click does.
#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/GLView.h"
#include "game/gameplay/BQGameplayScene.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/scene/ActionManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/gui/BQGameMenuPause.h"
#include "game/gui/BQGamePause.h"
#include "game/progress/BQGameSave.h"
#include "game/gui/BQLayerGUI.h"
#include "shell/AppDelegate.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/SourceAssetsGameTest.h"
#include "tests/shell/WindowClicks.h"
#include "tests/support/TempDir.h"
#include "tests/shell/MiniWindowManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class PauseButtonWindowTest : public bqtest::SourceAssetsGameTest {};

TEST_F(PauseButtonWindowTest, AnXPointerClickOnThePauseButtonOpensThePauseMenu)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    AppDelegate::Options options;
    // A bound on a stuck run only (half a minute): the test ends as soon as the menu opens.
    options.frames = 60 * 30;
    // No pixel is checked: a quarter of the pixels to shade.
    options.width = bqtest::kSmallWindowWidth;
    options.height = bqtest::kSmallWindowHeight;
    AppDelegate app(options, platform());
    bqtest::WindowPace pace;

    pid_t clicker = 0;
    bool opened = false;
    engine::Director* director = engine::Director::getInstance();
    director->getScheduler()->schedule(
        [&](float) {
            auto* scene = dynamic_cast<BQGameplayScene*>(director->getRunningScene());
            BQLayerGUI* gui = scene != nullptr ? scene->getGUILayer() : nullptr;
            if (gui == nullptr || gui->getPauseButton() == nullptr) return;
            if (scene->getPauseMenu() != nullptr) {
                opened = true;
                director->end();
                return;
            }
            BQGamePause* button = gui->getPauseButton();
            if (clicker != 0 || button->isShowing() || button->getPosition() != button->getShownPosition()) return;
            // The button's middle.
            clicker = bqtest::clickAt(button->getPosition());
            ASSERT_NE(clicker, 0) << "xdotool could not start";
        },
        &clicker, 0.0f, false, "click");
    // The run ends with the director and its scheduler gone.
    app.run();

    ASSERT_TRUE(app.launched());
    ASSERT_NE(clicker, 0) << "the pause button never came to rest";
    ASSERT_NO_FATAL_FAILURE(bqtest::awaitClickers({clicker}));
    EXPECT_TRUE(opened) << "the click did not open the pause menu";
}

TEST_F(PauseButtonWindowTest, TheWindowShowsTheHudAndThePauseButtonInTheirCorners)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    bqtest::TempDir dir;
    AppDelegate::Options options;
    options.frames = 120;
    options.screenshotPath = dir.file("window.png");
    AppDelegate app(options, platform());
    bqtest::WindowPace pace;
    app.run();
    bqtest::Picture picture;
    // The picture is written on another thread: wait for it.
    ASSERT_TRUE(app.screenshotWritten());
    ASSERT_TRUE(bqtest::readPng(options.screenshotPath, picture));
    ASSERT_EQ(picture.width, 1024);
    const std::string sheet = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Gameplay/Gui/gui_ingame";
    // From the top-left corner: the HUD hangs 10 and 14 in, at 0.9 or 1 of its size as the display's density
    // gives; this point is bare panel at either. The pause button's middle is 33 and 36 in from the top right.
    EXPECT_EQ(bqtest::pixelAt(picture, 105, 43),
              bqtest::sheetFrameMiddle(sheet + ".plist", sheet + ".png", "hud_background.png"));
    EXPECT_EQ(bqtest::pixelAt(picture, 1024 - 33, 36),
              bqtest::sheetFrameMiddle(sheet + ".plist", sheet + ".png", "hud_buttons_0001.png"));
}

// The point of a button at fractions of its width and height from its top-left corner, on the screen.
engine::Vec2 buttonPoint(engine::Node* button, float fx, float fy)
{
    const engine::Size& size = button->getContentSize();
    return button->convertToWorldSpace(engine::Vec2(size.width * fx, size.height * (1.0f - fy)));
}

TEST_F(PauseButtonWindowTest, ThePauseMenuShowsTheNoteAndTheSpeakerAndAClickStrikesTheMusicOut)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    AppDelegate::Options options;
    // A bound on a stuck run only (half a minute): the test ends once both pictures are taken.
    options.frames = 60 * 30;
    AppDelegate app(options, platform());
    bqtest::WindowPace pace;

    bqtest::TempDir dir;
    // Steps: 0 waiting for the pause button, 1 clicked, 2 the menu pictured and its music button clicked,
    // 3 the music off and pictured.
    int step = 0;
    int restingFrames = 0;
    std::vector<pid_t> clickers;
    // The buttons' points of each picture in its pixels, taken with it (the window goes with the run).
    struct Shot {
        std::string path;
        engine::Vec2 musicHead, musicBackground, musicMiddle, speakerBody, soundBackground;
    };
    std::vector<Shot> shots;
    bool musicMutedAfter = false;
    engine::Director* director = engine::Director::getInstance();
    const auto click = [&clickers](const engine::Vec2& design) { clickers.push_back(bqtest::clickAt(design)); };
    const auto resting = [](engine::Node* node) {
        return node->getActionManager()->getNumberOfRunningActionsInTarget(node) == 0;
    };
    const auto picture = [&](BQGameMenuPause* menu) -> bool {
        auto* view = dynamic_cast<engine::GLViewImpl*>(director->getOpenGLView());
        Shot shot;
        shot.path = dir.file("pause" + std::to_string(shots.size()) + ".png");
        if (view == nullptr || !view->saveScreenshot(shot.path)) return false;
        // The note's lower head, the switch's plate, the middle (where the off state's stroke crosses) and the
        // speaker's body.
        shot.musicHead = bqtest::windowPoint(buttonPoint(menu->getMusicButton(), 0.40f, 0.72f));
        shot.musicBackground = bqtest::windowPoint(buttonPoint(menu->getMusicButton(), 0.10f, 0.5f));
        shot.musicMiddle = bqtest::windowPoint(buttonPoint(menu->getMusicButton(), 0.5f, 0.5f));
        shot.speakerBody = bqtest::windowPoint(buttonPoint(menu->getSoundButton(), 0.29f, 0.5f));
        shot.soundBackground = bqtest::windowPoint(buttonPoint(menu->getSoundButton(), 0.10f, 0.5f));
        shots.push_back(shot);
        return true;
    };
    director->getScheduler()->schedule(
        [&](float) {
            auto* scene = dynamic_cast<BQGameplayScene*>(director->getRunningScene());
            BQLayerGUI* gui = scene != nullptr ? scene->getGUILayer() : nullptr;
            if (gui == nullptr || gui->getPauseButton() == nullptr) return;
            BQGameMenuPause* menu = scene->getPauseMenu();
            if (step == 0) {
                BQGamePause* button = gui->getPauseButton();
                if (button->isShowing() || button->getPosition() != button->getShownPosition()) return;
                click(button->getPosition());
                step = 1;
                return;
            }
            if (menu == nullptr || !resting(menu) || !resting(menu->getPanel()) || !resting(menu->getMusicButton())) {
                restingFrames = 0;
                return;
            }
            // A few frames drawn at rest before each picture.
            if (++restingFrames < 6) return;
            if (step == 1) {
                if (!picture(menu)) {
                    director->end();
                    return;
                }
                click(buttonPoint(menu->getMusicButton(), 0.10f, 0.5f));
                step = 2;
                restingFrames = 0;
            } else if (step == 2 && BQGameSave::getInstance()->isMusicMuted()) {
                musicMutedAfter = true;
                picture(menu);
                step = 3;
                director->end();
            }
        },
        &step, 0.0f, false, "clicks");
    app.run();

    ASSERT_TRUE(app.launched());
    ASSERT_NO_FATAL_FAILURE(bqtest::awaitClickers(clickers));
    ASSERT_EQ(step, 3) << "the clicks stopped at step " << step;
    EXPECT_TRUE(musicMutedAfter);
    ASSERT_EQ(shots.size(), 2u);

    const std::string sheet = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Gameplay/Gui/ingame_options";
    const auto frame = [&sheet](int number, float fx, float fy) {
        char name[64];
        std::snprintf(name, sizeof(name), "option_menu_ingame_button_music_sound_%04d.png", number);
        return bqtest::sheetFramePoint(sheet + ".plist", sheet + ".png", name, fx, fy);
    };
    // The states differ where the checks look: the icon lit or greyed, the plate blue or grey, the stroke.
    ASSERT_NE(frame(1, 0.40f, 0.72f), frame(2, 0.40f, 0.72f));
    ASSERT_NE(frame(1, 0.10f, 0.5f), frame(2, 0.10f, 0.5f));
    ASSERT_NE(frame(1, 0.5f, 0.5f), frame(2, 0.5f, 0.5f));
    ASSERT_NE(frame(1, 0.40f, 0.72f), frame(1, 0.10f, 0.5f)) << "the note stands out of its plate";
    ASSERT_NE(frame(3, 0.29f, 0.5f), frame(3, 0.10f, 0.5f)) << "the speaker stands out of its plate";
    const auto expectShown = [](const std::string& path, const engine::Vec2& point, uint32_t expected,
                                const char* what) {
        bqtest::Picture picture;
        ASSERT_TRUE(bqtest::readPng(path, picture));
        const uint32_t shown = bqtest::pixelAt(picture, static_cast<int>(point.x), static_cast<int>(point.y));
        EXPECT_TRUE(bqtest::nearColour(shown, expected, 24)) << what << ": " << std::hex << shown << " vs " << expected;
    };
    const Shot& on = shots[0];
    expectShown(on.path, on.musicHead, frame(1, 0.40f, 0.72f), "the note, music on");
    expectShown(on.path, on.musicBackground, frame(1, 0.10f, 0.5f), "the music plate, on");
    expectShown(on.path, on.speakerBody, frame(3, 0.29f, 0.5f), "the speaker, sound on");
    expectShown(on.path, on.soundBackground, frame(3, 0.10f, 0.5f), "the sound plate, on");
    const Shot& off = shots[1];
    expectShown(off.path, off.musicHead, frame(2, 0.40f, 0.72f), "the note greyed, music off");
    expectShown(off.path, off.musicBackground, frame(2, 0.10f, 0.5f), "the music plate, off");
    expectShown(off.path, off.musicMiddle, frame(2, 0.5f, 0.5f), "the stroke over the note");
    expectShown(off.path, off.speakerBody, frame(3, 0.29f, 0.5f), "the speaker, sound still on");
}

} // namespace
