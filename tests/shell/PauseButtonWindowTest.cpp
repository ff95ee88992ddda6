// Level 1 of the sample content in a real SDL window under Xvfb: the HUD and the pause button in the window's
// picture, and a pointer click sent through the X server (xdotool) on the pause button opens the pause menu,
// as a player's click does.
#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/GLView.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQGamePause.h"
#include "game/gui/BQLayerGUI.h"
#include "shell/AppDelegate.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/SourceAssetsGameTest.h"
#include "tests/shell/WindowClicks.h"
#include "tests/support/TempDir.h"
// Last: the X11 headers' macros clash with names of the engine and the test framework.
#include "tests/shell/MiniWindowManager.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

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
    AppDelegate app(options, platform());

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
            const engine::Vec2 middle = bqtest::windowPoint(button->getPosition());
            clicker = bqtest::clickWindow("marrowgate-x", static_cast<int>(middle.x), static_cast<int>(middle.y));
            ASSERT_NE(clicker, 0) << "xdotool could not start";
        },
        &clicker, 0.0f, false, "click");
    // The run ends with the director and its scheduler gone.
    app.run();

    ASSERT_TRUE(app.launched());
    ASSERT_NE(clicker, 0) << "the pause button never came to rest";
    int status = 0;
    ASSERT_EQ(waitpid(clicker, &status, 0), clicker);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool failed";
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

} // namespace
