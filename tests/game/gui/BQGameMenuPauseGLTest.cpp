/*
 * Opens the pause menu over a running level 1, works it with taps at screen points, and checks
 * what it leaves behind: the question it raises, the change of scene, the saved mute settings and
 * the sound that plays. A test first calls start(), which builds the scene, then open(), which
 * shows the menu and waits for it to rest, and where a question is needed ask(), which taps a
 * button and returns the confirmation. The base fixture swaps in a recording sound engine and
 * reads its counters. The audio fixture turns that off and listens to live instances of a
 * generated tone, while the last fixture repeats one check at two screen sizes.
 */
#include "game/gui/BQGameMenuPause.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventKeyboard.h"
#include "engine/platform/AudioEngine.h"
#include "game/app/BQGameSoundEngine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQGameConfirm.h"
#include "game/gui/BQLayerGUI.h"
#include "game/map/BQLoadingLayer.h"
#include "game/map/BQLoadingScene.h"
#include "game/map/BQMapScene.h"
#include "game/progress/BQGameSave.h"
#include "tests/game/gui/GuiWidgetGLTest.h"
#include "tests/engine/platform/AudioFixtures.h"
#include "tests/game/support/BQGameSoundEngineTestAccess.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using engine::Vec2;
using engine::experimental::AudioEngine;
using engine::experimental::AudioEngineTestAccess;

namespace {

// Looks at direct children and tells them apart by dynamic_cast, so an object of a class derived
// from T counts too and a grandchild does not.
template <typename T>
int childrenOfKind(engine::Node* parent)
{
    int count = 0;
    for (engine::Node* child : parent->getChildren()) count += dynamic_cast<T*>(child) != nullptr ? 1 : 0;
    return count;
}

// The pause menu over level 1 (no level data), with its frames, the font and the question texts.
class BQGameMenuPauseGLTest : public bqtest::GuiWidgetGLTest {
protected:
    // The scene is not built here but in start(), so that a test can choose its frame size after
    // the font and the texts are in place. recordSounds() is virtual and answered by the derived
    // fixture; when it says false, `sounds` stays null.
    void SetUp() override
    {
        bqtest::GuiWidgetGLTest::SetUp();
        if (recordSounds()) sounds = bqtest::RecordingSoundEngine::install();
        writeFont();
        writeStrings("\"INGAME_OPTIONS_EXIT\" = \"Leave?\";\n\"INGAME_OPTIONS_RESTART\" = \"Again?\";\n");
    }

    // Has to run before open(), because it sets `scene`. The default frame of 1024 by 768 puts the
    // screen's middle at (512, 384), where the panel test expects the menu.
    void start(const engine::Size& frame = engine::Size(1024, 768))
    {
        scene = runGameplayScene(1, 0, frame);
        // Loaded before the menu is opened, which uses these pictures by name. In the music_sound
        // set, 0001 and 0002 are music on and off, 0003 and 0004 effects on and off; the toggle
        // test depends on that pairing.
        loadFrames({{"ui_common_background.png", 60, 60, 0x302010FF},
                    {"option_menu_ingame_base_header.png", 290, 40, 0x806040FF},
                    {"option_menu_ingame_button_0001.png", 120, 100, 0x40A040FF},
                    {"option_menu_ingame_button_0002.png", 120, 100, 0xA04040FF},
                    {"option_menu_ingame_closebutton_base.png", 60, 60, 0x202020FF},
                    {"option_menu_ingame_closebutton.png", 50, 50, 0xC0C0C0FF},
                    {"option_menu_ingame_button_music_sound_0001.png", 80, 60, 0x2040A0FF},
                    {"option_menu_ingame_button_music_sound_0002.png", 80, 60, 0x102050FF},
                    {"option_menu_ingame_button_music_sound_0003.png", 80, 60, 0x20A0A0FF},
                    {"option_menu_ingame_button_music_sound_0004.png", 80, 60, 0x105050FF},
                    {"option_menu_ingame_confirm_header.png", 200, 40, 0x806040FF},
                    {"option_menu_ingame_confirmdialog_buttons_0001.png", 150, 60, 0x40A040FF},
                    {"option_menu_ingame_confirmdialog_buttons_0002.png", 150, 60, 0xA04040FF}});
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A missing menu
    // is therefore recorded and still returned as null, so the caller has to assert on the result
    // before using it. The wait is 20 frames, a third of a second.
    BQGameMenuPause* open()
    {
        scene->showPauseMenu();
        BQGameMenuPause* menu = scene->getPauseMenu();
        EXPECT_NE(menu, nullptr);
        // Past the entrance, so the buttons rest where they are tapped.
        bqtest::runFrames(20, 1.0f / 60.0f);
        return menu;
    }

    // Takes half the content size in the button's own space and converts it to world space, so the
    // panel's position and scale are included. A content size of 120 by 100, for example, gives
    // the local point (60, 50). The result is a plain value and stays usable after the button is
    // gone.
    static Vec2 middleOf(engine::ui::Button* button)
    {
        return button->convertToWorldSpace(
            Vec2(button->getContentSize().width / 2.0f, button->getContentSize().height / 2.0f));
    }

    // The ASSERT leaves this helper and not the test that called it: with a null button the
    // failure is recorded, no tap is sent and the test runs on.
    static void tap(engine::ui::Button* button)
    {
        ASSERT_NE(button, nullptr);
        tapScreen(middleOf(button));
    }


    // The confirmation shown over the menu, tapped open through the button.
    BQGameConfirm* ask(BQGameMenuPause* menu, engine::ui::Button* button)
    {
        // The wait is the same 20 frames as in open(), so that the question's buttons can be
        // tapped where they rest. If the tap raised no question the result is null, which callers
        // check.
        tap(button);
        bqtest::runFrames(20, 1.0f / 60.0f);
        return menu->getConfirm();
    }

    // The door is added to the scene itself, unlike the menu and its question, which sit on the
    // interface layer and are counted there.
    int doorsOnScene() const { return childrenOfKind<BQLoadingLayer>(scene); }
    // Asked once, in SetUp(). A fixture that overrides it to false gets the real sound engine and
    // must not touch `sounds`.
    virtual bool recordSounds() const { return true; }

    bqtest::RecordingSoundEngine* sounds = nullptr;
};

// The menu node sits at the middle of the screen and the panel at its origin. The button places
// are in the panel's own 477 by 256 space, which is why the loop also checks the parent: exit at x
// 159 is a third of the width, restart at 319 about two thirds.
TEST_F(BQGameMenuPauseGLTest, ThePanelDropsInWithItsButtonsAndTheLevelWaits)
{
    start();
    BQGameMenuPause* menu = open();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getParent(), scene->getGUILayer());
    EXPECT_EQ(menu->getPosition(), Vec2(512, 384));
    EXPECT_EQ(menu->getPanel()->getPosition(), Vec2(0, 0));
    EXPECT_TRUE(menu->getPanel()->getContentSize().equals(engine::Size(477, 256)));
    for (auto [button, place] : {std::make_pair(menu->getExitButton(), Vec2(159, 136)),
                                 std::make_pair(menu->getRestartButton(), Vec2(319, 136)),
                                 std::make_pair(menu->getCloseButton(), Vec2(445, 223)),
                                 std::make_pair(menu->getMusicButton(), Vec2(184, 9)),
                                 std::make_pair(menu->getSoundButton(), Vec2(294, 9))}) {
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getPosition(), place);
        EXPECT_EQ(button->getParent(), menu->getPanel());
    }
    EXPECT_EQ(menu->getMusicButton()->getNormalFileName(), "option_menu_ingame_button_music_sound_0001.png");
    EXPECT_EQ(menu->getSoundButton()->getNormalFileName(), "option_menu_ingame_button_music_sound_0003.png");
    // Opening the menu is enough to stop the level; nothing else in this test pauses it.
    EXPECT_FALSE(scene->isGameRunning());
    EXPECT_FALSE(menu->isBusy());
}

// Walks the harmless way through the menu: ask, be refused twice while the question is open,
// answer no, then close. The same close button is tapped before and after the answer, so the
// difference comes from the open question alone.
TEST_F(BQGameMenuPauseGLTest, ExitThenNoThenCloseResumesTheLevel)
{
    start();
    BQGameMenuPause* menu = open();
    ASSERT_NE(menu, nullptr);
    BQGameConfirm* confirm = ask(menu, menu->getExitButton());
    ASSERT_NE(confirm, nullptr);
    // The question is a sibling of the menu on the interface layer and not its child, so removing
    // the menu does not by itself remove the question.
    EXPECT_EQ(confirm->getParent(), scene->getGUILayer());
    EXPECT_EQ(confirm->getLocalZOrder(), 1);
    EXPECT_TRUE(menu->isBusy());
    // A second exit, a restart and a close while the question is up only bounce.
    tap(menu->getCloseButton());
    EXPECT_EQ(scene->getPauseMenu(), menu) << "close waits while a question is open";
    tapScreen(middleOf(menu->getRestartButton()));
    // Still one question: the tap on restart neither stacked a second one nor replaced the first.
    EXPECT_EQ(childrenOfKind<BQGameConfirm>(scene->getGUILayer()), 1);
    tap(confirm->getNoButton());
    // Twelve frames, 0.2 s, give the answered question time to leave the layer before it is
    // counted as gone.
    bqtest::runFrames(12, 1.0f / 60.0f);
    EXPECT_EQ(childrenOfKind<BQGameConfirm>(scene->getGUILayer()), 0);
    EXPECT_EQ(menu->getConfirm(), nullptr);
    EXPECT_FALSE(menu->isBusy());
    EXPECT_EQ(doorsOnScene(), 0);
    tap(menu->getCloseButton());
    // The scene forgets the menu and resumes within the tap itself, while the node is required to
    // be off the layer only after the ten frames that follow.
    EXPECT_EQ(scene->getPauseMenu(), nullptr);
    EXPECT_TRUE(scene->isGameRunning());
    bqtest::runFrames(10, 1.0f / 60.0f);
    EXPECT_EQ(childrenOfKind<BQGameMenuPause>(scene->getGUILayer()), 0);
}

// Follows a confirmed exit from the answer through the door and the loading scene to the map. The
// checks are split by frame because the answer acts one action step after the tap.
TEST_F(BQGameMenuPauseGLTest, ConfirmedExitClosesTheDoorWithoutMusicAndLoadsTheMap)
{
    start();
    BQGameMenuPause* menu = open();
    ASSERT_NE(menu, nullptr);
    BQGameConfirm* confirm = ask(menu, menu->getExitButton());
    ASSERT_NE(confirm, nullptr);
    // Music may have been stopped before this point, so the count is taken just before the answer
    // and only a rise from it is tested.
    const int musicStops = sounds->musicStops;
    tap(confirm->getYesButton());
    EXPECT_EQ(doorsOnScene(), 0) << "the answer runs on the menu's next action step";
    bqtest::runFrames(1, 1.0f / 60.0f);
    ASSERT_EQ(doorsOnScene(), 1);
    EXPECT_GT(sounds->musicStops, musicStops);
    // The door is expected to be the scene's last child. Anything else there makes the cast null,
    // and the next line ends the test before the door is read.
    auto* door = dynamic_cast<BQLoadingLayer*>(scene->getChildren().back());
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->getLocalZOrder(), 10);
    EXPECT_EQ(door->getOrigin(), BQLoadingScene::kLevel);
    EXPECT_EQ(door->getTarget(), BQLoadingScene::kMap);
    // The level number travels with the door as a parameter, next to its origin and target.
    EXPECT_EQ(BQUtils::getValue(door->getParams(), "level").asInt(), 1);
    EXPECT_TRUE(menu->isBusy()) << "busy until the scene goes";
    EXPECT_EQ(menu->getConfirm(), nullptr) << "the answered dialog is let go";
    // The shut door hands over to the loading scene, which loads the map.
    int loadingTarget = -1;
    // Allows at most 90 frames, 1.5 s. The loading scene runs only for a while between the level
    // and the map, so its target is noted while it is the running scene; -1 is left if it was
    // never seen. The loop ends early once the map runs.
    for (int frame = 0; frame < 90; ++frame) {
        bqtest::runFrames(1, 1.0f / 60.0f);
        engine::Scene* running = engine::Director::getInstance()->getRunningScene();
        if (auto* loading = dynamic_cast<BQLoadingScene*>(running)) loadingTarget = loading->getTarget();
        if (dynamic_cast<BQMapScene*>(running) != nullptr) break;
    }
    EXPECT_EQ(loadingTarget, BQLoadingScene::kMap);
    EXPECT_NE(dynamic_cast<BQMapScene*>(engine::Director::getInstance()->getRunningScene()), nullptr);
}

TEST_F(BQGameMenuPauseGLTest, ConfirmedRestartReplacesTheLevelWithAFreshOneWithoutDoor)
{
    start();
    BQGameMenuPause* menu = open();
    ASSERT_NE(menu, nullptr);
    BQGameConfirm* confirm = ask(menu, menu->getRestartButton());
    ASSERT_NE(confirm, nullptr);
    const int musicStops = sounds->musicStops;
    tap(confirm->getYesButton());
    // Two frames: the answer runs on the menu's next action step, and the new level has to be the
    // running scene by the frame after.
    bqtest::runFrames(2, 1.0f / 60.0f);
    EXPECT_GT(sounds->musicStops, musicStops);
    auto* fresh = dynamic_cast<BQGameplayScene*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(fresh, nullptr);
    // Compares the two addresses only and reads nothing from the replaced scene.
    EXPECT_NE(fresh, scene);
    EXPECT_EQ(fresh->getLevel(), 1);
    EXPECT_EQ(childrenOfKind<BQLoadingLayer>(fresh), 0) << "a restart enters without the door";
    EXPECT_EQ(fresh->getPauseMenu(), nullptr);
    EXPECT_TRUE(fresh->isGameRunning());
}

// The back key closes the menu under an open question: the question goes with it, and the two, which hold each
// other while it is shown, are both let go.
TEST_F(BQGameMenuPauseGLTest, TheBackKeyTakesTheQuestionAwayAndALaterTapWhereItWasChangesNothing)
{
    start();
    BQGameMenuPause* menu = open();
    ASSERT_NE(menu, nullptr);
    BQGameConfirm* confirm = ask(menu, menu->getExitButton());
    ASSERT_NE(confirm, nullptr);
    // Taken while the button still stands on screen, because the later tap has to hit this place
    // after the question has gone.
    const Vec2 yes = middleOf(confirm->getYesButton());
    // Both are retained so that their parents and reference counts can still be read after the
    // back key. A count of 1 then means that the test is the last owner; a question and menu still
    // holding each other would show more.
    confirm->retain();
    menu->retain();
    pressBack();
    EXPECT_EQ(scene->getPauseMenu(), nullptr);
    EXPECT_EQ(confirm->getParent(), nullptr);
    EXPECT_EQ(confirm->getReferenceCount(), 1u) << "the menu let its question go";
    confirm->release();
    // The menu gets ten frames to leave, and the question is released before them, so a hold it
    // might have on the menu ends before the menu's count is read.
    bqtest::runFrames(10, 1.0f / 60.0f);
    EXPECT_EQ(menu->getParent(), nullptr);
    EXPECT_EQ(menu->getReferenceCount(), 1u) << "nothing else holds the closed menu";
    menu->release();
    tapScreen(yes);
    // Forty frames are ample for an answer to show itself: in the exit test the door stands one
    // frame after the tap on yes.
    bqtest::runFrames(40, 1.0f / 60.0f);
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), scene);
    EXPECT_EQ(doorsOnScene(), 0);
    EXPECT_TRUE(scene->isGameRunning());
}

TEST_F(BQGameMenuPauseGLTest, TheTogglesSwitchTheSavedSettingsAndTheirPictures)
{
    start();
    BQGameSave* save = BQGameSave::getInstance();
    // The loop expects the first tap to mute and the second to unmute, so both settings have to
    // start unmuted.
    ASSERT_FALSE(save->isMusicMuted());
    ASSERT_FALSE(save->isFxMuted());
    BQGameMenuPause* menu = open();
    ASSERT_NE(menu, nullptr);
    // std::function lets the two lambdas, which have different types, share one field, so that
    // both toggles run through the same loop.
    struct Toggle {
        engine::ui::Button* button;
        std::function<bool()> muted;
        const char* on;
        const char* off;
    };
    for (const Toggle& toggle :
         {Toggle{menu->getMusicButton(), [save] { return save->isMusicMuted(); },
                 "option_menu_ingame_button_music_sound_0001.png", "option_menu_ingame_button_music_sound_0002.png"},
          Toggle{menu->getSoundButton(), [save] { return save->isFxMuted(); },
                 "option_menu_ingame_button_music_sound_0003.png", "option_menu_ingame_button_music_sound_0004.png"}}) {
        tap(toggle.button);
        EXPECT_TRUE(toggle.muted());
        EXPECT_EQ(toggle.button->getNormalFileName(), toggle.off);
        // Lets the press bounce finish before the same button is tapped again.
        bqtest::runFrames(8, 1.0f / 60.0f);
        tap(toggle.button);
        EXPECT_FALSE(toggle.muted());
        EXPECT_EQ(toggle.button->getNormalFileName(), toggle.on);
        bqtest::runFrames(8, 1.0f / 60.0f);
    }
    EXPECT_EQ(scene->getPauseMenu(), menu) << "the toggles leave the menu open";
}

// The real sound engine over the null OpenAL device: one long tone as a looping effect, as the button click and
// as looping music at 0.8.
class BQGameMenuPauseAudioGLTest : public BQGameMenuPauseGLTest {
protected:
    // Needs the sox program on the machine. The base set-up comes first, then the tone and the
    // sound list are written, all before a test calls start().
    void SetUp() override
    {
        BQGameMenuPauseGLTest::SetUp();
        // Makes a 220 Hz mono tone of four seconds. The length matters: a click that plays it once
        // is still alive when instances are counted a few frames later. The quotes keep a path
        // with spaces in one piece.
        const std::string tone =
            "sox -q -n -r 22050 -b 16 -c 1 -e signed-integer '" + assetRoot() + "hum.caf' synth 4 sine 220";
        // A missing or failing sox gives a non-zero status, which ends the set-up and prints the
        // command.
        ASSERT_EQ(std::system(tone.c_str()), 0) << tone;
        // All three sounds use the one file. "hum" loops and so runs until something stops it, the
        // click plays once, and "theme" is the one that names the music profile and a volume of
        // 0.8.
        const engine::ValueMap hum{{"file", engine::Value("hum")}, {"loop", engine::Value(true)}};
        const engine::ValueMap click{{"file", engine::Value("hum")}};
        const engine::ValueMap theme{{"file", engine::Value("hum")},
                                     {"loop", engine::Value(true)},
                                     {"volume", engine::Value(0.8f)},
                                     {"profile", engine::Value("music")}};
        // Shared by both profiles and far above the handful of sounds a test starts, so the limit
        // does not decide a result.
        const engine::ValueMap profile{{"max_instances", engine::Value(20)}};
        writeAssetPlist("sounds.plist",
                        {{"sounds", engine::Value(engine::ValueMap{{"hum", engine::Value(hum)},
                                                                   {"generic_button", engine::Value(click)},
                                                                   {"theme", engine::Value(theme)}})},
                         {"groups", engine::Value(engine::ValueMap{})},
                         {"profiles", engine::Value(engine::ValueMap{{"fx", engine::Value(profile)},
                                                                     {"music", engine::Value(profile)}})}});
    }

    // The audio engine ends last, after the base has taken the level down, so that nothing in that
    // tear-down meets an engine already ended.
    void TearDown() override
    {
        BQGameMenuPauseGLTest::TearDown();
        AudioEngine::end();
    }

    bool recordSounds() const override { return false; }

    // Reads the instance that the sound engine currently holds as its music, so playTheme() has to
    // have run first.
    static float musicVolume() { return AudioEngine::getVolume(BQGameSoundEngineTestAccess::musicID()); }

    // A valid ID is expected even when music is muted: the theme then plays at volume 0 instead of
    // not starting. As in tap(), a failed ASSERT leaves only this helper.
    static void playTheme()
    {
        BQGameSoundEngine::getInstance()->playSound("theme");
        ASSERT_NE(BQGameSoundEngineTestAccess::musicID(), AudioEngine::INVALID_AUDIO_ID);
    }

    // Frames after which every press bounce has played its click.
    static void afterTheBounce() { bqtest::runFrames(8, 1.0f / 60.0f); }
};

// Volume is checked on each of twelve frames, 0.2 s in all. That is longer than the 0.08 s fade,
// so a fade started by closing would be caught, however briefly it sounded.
TEST_F(BQGameMenuPauseAudioGLTest, MusicMutedInTheMenuStaysSilentAfterClosing)
{
    start();
    playTheme();
    BQGameMenuPause* menu = open();
    ASSERT_NE(menu, nullptr);
    tap(menu->getMusicButton());
    ASSERT_TRUE(BQGameSave::getInstance()->isMusicMuted());
    menu->close();
    for (int frame = 0; frame < 12; ++frame) {
        bqtest::runFrames(1, 1.0f / 60.0f);
        EXPECT_EQ(musicVolume(), 0.0f) << frame;
    }
}

TEST_F(BQGameMenuPauseAudioGLTest, MusicUnmutedInTheMenuWaitsForTheCloseToFadeUp)
{
    start();
    // Muted before the theme starts, so that the instance begins silent and the menu opens with
    // the "off" picture.
    BQGameSave::getInstance()->setMusicMuted(true);
    playTheme();
    BQGameMenuPause* menu = open();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getMusicButton()->getNormalFileName(), "option_menu_ingame_button_music_sound_0002.png");
    tap(menu->getMusicButton());
    ASSERT_FALSE(BQGameSave::getInstance()->isMusicMuted());
    // Ten frames are about 0.17 s, twice the length of the fade, so unmuting alone evidently
    // starts none.
    for (int frame = 0; frame < 10; ++frame) {
        bqtest::runFrames(1, 1.0f / 60.0f);
        EXPECT_EQ(musicVolume(), 0.0f) << "silent while the menu stays, frame " << frame;
    }
    menu->close();
    // Two frames are 0.033 s, less than half of the 0.08 s fade, so the volume has to lie strictly
    // between silence and 0.8.
    bqtest::runFrames(2, 1.0f / 60.0f);
    EXPECT_GT(musicVolume(), 0.0f);
    EXPECT_LT(musicVolume(), 0.8f) << "0.08 s to fade up";
    // With these eight frames 0.17 s have passed since the close. The fade is over and ends on the
    // theme's own volume.
    bqtest::runFrames(8, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(musicVolume(), 0.8f);
}

// The click comes with the bounce, after the tap has already changed the setting, so the new
// setting decides whether it is heard.
TEST_F(BQGameMenuPauseAudioGLTest, TheSoundToggleClickObeysTheNewSetting)
{
    start();
    BQGameMenuPause* menu = open();
    ASSERT_NE(menu, nullptr);
    // Counted with the menu already open, so that sounds started before the toggles are not
    // charged to them.
    const std::size_t before = AudioEngineTestAccess::instanceCount();
    tap(menu->getSoundButton());
    afterTheBounce();
    EXPECT_EQ(AudioEngineTestAccess::instanceCount(), before) << "switched off, its own click is silent";
    tap(menu->getSoundButton());
    afterTheBounce();
    // The one extra instance is the second click, still running because the tone lasts four
    // seconds and only eight frames have passed.
    EXPECT_EQ(AudioEngineTestAccess::instanceCount(), before + 1) << "switched on, its own click is heard";
}

TEST_F(BQGameMenuPauseAudioGLTest, ConfirmedRestartStopsTheMusicAndEverySound)
{
    start();
    playTheme();
    // This effect loops, so it cannot end by itself and its absence later proves that it was
    // stopped.
    const int effect = BQGameSoundEngine::getInstance()->playSound("hum");
    ASSERT_NE(effect, AudioEngine::INVALID_AUDIO_ID);
    BQGameMenuPause* menu = open();
    ASSERT_NE(menu, nullptr);
    BQGameConfirm* confirm = ask(menu, menu->getRestartButton());
    ASSERT_NE(confirm, nullptr);
    // The ID is saved before the answer, so that the check afterwards asks about the instance that
    // was playing and not about whatever the sound engine holds then.
    const int music = BQGameSoundEngineTestAccess::musicID();
    tap(confirm->getYesButton());
    bqtest::runFrames(1, 1.0f / 60.0f);
    EXPECT_FALSE(AudioEngineTestAccess::hasInstance(effect));
    EXPECT_FALSE(AudioEngineTestAccess::hasInstance(music));
    EXPECT_TRUE(BQGameSoundEngineTestAccess::liveEffects().empty());
}

// `large` is the expected side of the seven-inch limit for this frame size.
struct ScreenCase {
    engine::Size frame;
    bool large;
};

class BQGameMenuPauseScreenGLTest : public BQGameMenuPauseGLTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(BQGameMenuPauseScreenGLTest, ThePanelIsDrawnAt09OnScreensAboveSevenInches)
{
    start(GetParam().frame);
    // Confirms first that the frame really falls on the expected side of seven inches; otherwise
    // the scale check could fail for a reason that has nothing to do with the menu.
    ASSERT_EQ(BQUtils::getScreenDiagonalInches() > 7.0f, GetParam().large);
    BQGameMenuPause* menu = open();
    ASSERT_NE(menu, nullptr);
    EXPECT_FLOAT_EQ(menu->getPanel()->getScale(), GetParam().large ? 0.9f : 1.0f);
}

// The frames measure 600 and about 3414 pixels across. At one shared density, anything from 86 to
// 487 pixels per inch puts them on opposite sides of seven inches.
INSTANTIATE_TEST_SUITE_P(Screens, BQGameMenuPauseScreenGLTest,
                         ::testing::Values(ScreenCase{engine::Size(480, 360), false},
                                           ScreenCase{engine::Size(2732, 2048), true}));

} // namespace
