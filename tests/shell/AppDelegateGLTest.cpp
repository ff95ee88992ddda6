// The application launched in the test's own process, headless, on the small game tree: the start-up
// sequence, the road into a level, and going to the background and back through the platform layer.
#include "shell/AppDelegate.h"

#include "engine/foundation/Director.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/linux/ApplicationLinux.h"
#include "engine/scene/Node.h"
#include "game/app/BQGameResources.h"
#include "game/app/BQRandom.h"
#include "game/app/BQScene.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQGameMenuPause.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQMenuEndGameVictory.h"
#include "game/map/BQLoadingScene.h"
#include "game/progress/BQBridgeGameServices.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "tests/engine/platform/AudioFixtures.h"
#include "tests/shell/GameTreeTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using engine::Size;
using engine::experimental::AudioEngine;
using engine::experimental::AudioEngineTestAccess;

namespace {

// Sixty of these make the second of game time that runUntilLevel allows, and the launch test
// expects the same interval from the director.
constexpr float kFrame = 1.0f / 60;

// Position of each text in the log, in the order given; the first missing one or one out of order fails.
::testing::AssertionResult inOrder(const std::string& log, const std::vector<std::string>& texts)
{
    // The search position moves forward through the log and never back, which is what turns a
    // plain search into a check of order.
    size_t from = 0;
    for (const std::string& text : texts) {
        const size_t at = log.find(text, from);
        if (at == std::string::npos) {
            return ::testing::AssertionFailure() << "\"" << text << "\" missing or out of order in:\n" << log;
        }
        // Continues behind the match, so two texts cannot share characters and a text listed twice
        // must occur twice: in "ab", the list {"ab", "b"} fails.
        from = at + text.size();
    }
    return ::testing::AssertionSuccess();
}

// Counts direct children, not deeper ones, and the cast also accepts classes derived from T.
template <typename T>
int childrenOfKind(engine::Node* parent)
{
    int count = 0;
    for (engine::Node* child : parent->getChildren()) count += dynamic_cast<T*>(child) != nullptr ? 1 : 0;
    return count;
}

// A game scene that counts its foreground calls.
class CountingScene : public BQScene {
public:
    // The scene comes back autoreleased, so the caller holds no reference of its own and should
    // hand it to the director at once, as the foreground test does.
    static CountingScene* create()
    {
        auto* scene = new CountingScene();
        scene->init();
        scene->autorelease();
        return scene;
    }
    // Does not call the base version, so the count is the sole effect of a foreground call on this
    // scene.
    void onEnterForeground() override { ++foregroundCalls; }
    int foregroundCalls = 0;
};

// Each test calls launch itself, after it has changed the options or asset files it is about;
// nothing is launched in a set-up. The application is built on the fixture's platform object,
// whose recorded calls, crash values and user properties the tests then read.
class AppDelegateGLTest : public bqtest::GameTreeTest {
protected:
    // The order matters: sound ends first, the base class then takes the game down while the
    // application object still exists, and the application goes last. It also runs after a failed
    // assertion, so a test need not clean up itself.
    void TearDown() override
    {
        AudioEngine::end();
        bqtest::GameTreeTest::TearDown();
        _app.reset();
    }

    // A failed start is kept in _launched and not asserted, since one test wants the failure. The
    // returned pointer is borrowed from _app and dies with it or at the next launch.
    AppDelegate* launch(AppDelegate::Options options = headless())
    {
        _app = std::make_unique<AppDelegate>(options, platform());
        _launched = _app->applicationDidFinishLaunching();
        return _app.get();
    }

    // Changes the headless flag alone; the other options keep their defaults, which the launch
    // test sees as a 1024 x 768 frame, level 1 and no load failure.
    static AppDelegate::Options headless()
    {
        AppDelegate::Options options;
        options.headless = true;
        return options;
    }

    // Frames until a level runs; null when none does within a second of game time.
    static BQGameplayScene* runUntilLevel()
    {
        // Asks after each frame and returns at the first one in which a level is the running
        // scene, so the level is handed over as early as possible. Callers must check for null
        // before they use it.
        for (int frame = 0; frame < 60; ++frame) {
            bqtest::runFrames(1, kFrame);
            if (auto* level = dynamic_cast<BQGameplayScene*>(engine::Director::getInstance()->getRunningScene())) {
                return level;
            }
        }
        return nullptr;
    }

    // Stays set after a failed launch, so a test can still ask it whether it launched.
    std::unique_ptr<AppDelegate> _app;
    bool _launched = false;
};

TEST_F(AppDelegateGLTest, LaunchingRunsTheStartUpInOrder)
{
    // Capturing starts before the launch to catch its first lines and finishes before the checks,
    // so their failure messages reach the real output.
    bqtest::CaptureStdout out;
    AppDelegate* app = launch();
    const std::string log = out.finish();
    ASSERT_TRUE(_launched) << log;
    EXPECT_TRUE(app->launched());
    EXPECT_TRUE(inOrder(log, {"Platform: services app created", "Platform: analytics started",
                              "Platform: dynamic links started",
                              "Platform: user property bqz_environment = production",
                              "BQNewsChecker: no news service configured; no news request", "UserAgeConsent: no consent service configured"}));
    // The crash keys stay out of the log: the platform's calls hold them among the others, in order, and the
    // crash-key record holds them alone.
    std::string calls;
    // One call per line gives a single text that inOrder can search just like the log.
    for (const std::string& call : platform().getCalls()) calls += call + "\n";
    EXPECT_TRUE(inOrder(calls, {"services app created", "analytics started", "dynamic links started",
                                "user property bqz_environment = production",
                                // The resources manager chooses the sprite folder,
                                "crash value hd = false",
                                // loads the loading screens' group,
                                "crash value game_load_assets = finish",
                                // the save is read on the road, and the first scene is made.
                                "crash value game_save = finish", "crash value scene = loading"}));
    // The line ends are part of the texts, so a value must end where expected: "scene = loading\n"
    // would not match a longer scene name.
    EXPECT_TRUE(inOrder(bqtest::TempDir::read(writablePath() + "crash_keys.txt"),
                        {"hd = false\n", "game_load_assets = finish\n", "game_save = finish\n", "scene = loading\n"}));
    // The other half of the crash-key rule: the values were found in the platform's calls and in
    // the file, and here they must be absent from the output.
    EXPECT_EQ(log.find("crash value"), std::string::npos) << log;
    EXPECT_EQ(platform().getUserProperties().at("bqz_environment"), "production");

    engine::Director* director = engine::Director::getInstance();
    // Compared as one vector, so a failure prints all seven settings together and not just the
    // first that differs.
    const engine::GLContextAttrs& attrs = engine::GLView::getGLContextAttrs();
    EXPECT_EQ(std::vector<int>({attrs.redBits, attrs.greenBits, attrs.blueBits, attrs.alphaBits, attrs.depthBits,
                                attrs.stencilBits, attrs.multisamplingCount}),
              std::vector<int>({8, 8, 8, 8, 24, 8, 0}));
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60);
    EXPECT_TRUE(director->getOpenGLView()->getFrameSize().equals(Size(1024, 768)));
    EXPECT_TRUE(director->getWinSize().equals(Size(1024, 768)));
    EXPECT_EQ(BQGameResources::getInstance()->getSpriteFolder(), "BQ7/Sprites/SD/");
    // Asserted, not merely expected, because the next line dereferences the node.
    ASSERT_NE(director->getNotificationNode(), nullptr);
    EXPECT_TRUE(director->getNotificationNode()->isRunning()) << "entered";

    // The running scene is read after one frame, by which time the director has taken up the scene
    // made at launch.
    bqtest::runFrames(1, kFrame);
    EXPECT_NE(dynamic_cast<BQLoadingScene*>(director->getRunningScene()), nullptr);
    EXPECT_TRUE(BQGameRemoteConfig::getInstance()->isFetched()) << "its fetch started at launch";
}

TEST_F(AppDelegateGLTest, WithoutAGLViewNothingLaunches)
{
    AppDelegate::Options options = headless();
    // A width of zero is what makes the headless view fail; the remaining options are those of a
    // normal launch.
    options.width = 0;
    bqtest::CaptureStdout out;
    launch(options);
    const std::string log = out.finish();
    EXPECT_FALSE(_launched);
    EXPECT_FALSE(_app->launched());
    EXPECT_NE(log.find("AppDelegate: no headless GL view"), std::string::npos) << log;
    // Pins the order inside the launch: the view is made before any service, so a failed view
    // leaves no service calls behind.
    EXPECT_TRUE(platform().getCalls().empty()) << "no service started";
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), nullptr);
}

TEST_F(AppDelegateGLTest, TheRoadOpensTheLevelInTheModeWithTheSeed)
{
    AppDelegate::Options options = headless();
    options.gameMode = 2;
    options.hasSeed = true;
    options.seed = 77;
    launch(options);
    ASSERT_TRUE(_launched);
    // Read straight after the launch, before a frame has run, so the seed must already be set by
    // the start-up itself.
    EXPECT_EQ(BQRandom::getInstance()->getSeed(), 77u);

    BQGameplayScene* level = runUntilLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getLevel(), 1);
    EXPECT_EQ(BQGameProgress::getInstance()->getGameMode(), 2);
    const std::vector<engine::Value>& queue = BQGameResources::getInstance()->getLoadQueue();
    // back() on an empty queue is undefined, hence the assertion before it.
    ASSERT_FALSE(queue.empty());
    EXPECT_EQ(queue.back().asValueMap().at("asset_key").asString(), "end_game_campaign_iron");
    // An index equal to the queue's size means that every entry was passed; a level opened with
    // loading unfinished would show a smaller one.
    EXPECT_EQ(BQGameResources::getInstance()->getLoadIndex(), static_cast<int>(queue.size()));
    // Crash values are texts, so level 1 and mode 2 are compared as "1" and "2".
    const auto& crash = platform().getCrashValues();
    EXPECT_EQ(crash.at("scene"), "level");
    EXPECT_EQ(crash.at("current_level"), "1");
    EXPECT_EQ(crash.at("current_gamemode"), "2");
}

TEST_F(AppDelegateGLTest, MissingAssetListsAreLoggedAndTheRoadGoesOn)
{
    // Two kinds of gap are set up before the launch: one list file is gone, the other exists
    // without its level group. Both end in the same sort of "has no group" message, and neither
    // may stop the road to level 1.
    removeAsset(kLoadingList);
    writeLevelList(false);
    bqtest::CaptureStdout out;
    launch();
    BQGameplayScene* level = runUntilLevel();
    const std::string log = out.finish();
    ASSERT_TRUE(_launched) << log;
    ASSERT_NE(level, nullptr) << log;
    EXPECT_EQ(level->getLevel(), 1);
    EXPECT_NE(log.find("asset list loadingScene.assets.plist has no group common"), std::string::npos) << log;
    EXPECT_NE(log.find("asset list gameScene.common.assets.plist has no group level_1"), std::string::npos) << log;
}

TEST_F(AppDelegateGLTest, TheBackgroundPausesARunningLevelWithOneMenu)
{
    launch();
    BQGameplayScene* level = runUntilLevel();
    ASSERT_NE(level, nullptr);
    bqtest::runFrames(40, kFrame);
    engine::Director* director = engine::Director::getInstance();

    // Calls the platform layer's static entry point, not the application object, so the whole way
    // from platform to level is tested.
    engine::ApplicationLinux::applicationDidHide();
    EXPECT_FALSE(director->isValid()) << "the animation stopped";
    ASSERT_NE(level->getPauseMenu(), nullptr);
    EXPECT_FALSE(level->isGameRunning());
    // Coming back restarts the animation but leaves the menu up; that is the state in which the
    // second hide could add another one.
    engine::ApplicationLinux::applicationDidShow();
    EXPECT_TRUE(director->isValid());
    engine::ApplicationLinux::applicationDidHide();
    // Counts the children because getPauseMenu returns a single pointer and would not show a
    // duplicate.
    EXPECT_EQ(childrenOfKind<BQGameMenuPause>(level->getGUILayer()), 1) << "a second background adds none";
}

TEST_F(AppDelegateGLTest, NoPauseMenuOverAnEndMenu)
{
    launch();
    BQGameplayScene* level = runUntilLevel();
    ASSERT_NE(level, nullptr);
    level->onVictory();
    bqtest::runFrames(2, kFrame);
    // Without this check the test could pass for the wrong reason, with no end menu there to hold
    // the pause menu back.
    ASSERT_EQ(childrenOfKind<BQMenuEndGameCampaign>(level->getGUILayer()), 1);

    engine::ApplicationLinux::applicationDidHide();
    // Checks both the level's own pointer and the layer's children, since a menu could be added
    // without being remembered.
    EXPECT_EQ(level->getPauseMenu(), nullptr);
    EXPECT_EQ(childrenOfKind<BQGameMenuPause>(level->getGUILayer()), 0);
}

TEST_F(AppDelegateGLTest, TheForegroundTellsTheSceneAndResumesTheSound)
{
    // Makes a four-second 220 Hz mono tone, so the sox program must be installed. The quotes
    // around the path keep a folder name with spaces in one piece.
    const std::string tone = "sox -q -n -r 22050 -b 16 -c 1 -e signed-integer '" + assetRoot() + "hum.caf' synth 4 sine 220";
    ASSERT_EQ(std::system(tone.c_str()), 0) << tone;
    launch();
    CountingScene* scene = CountingScene::create();
    // Replaces the scene from the launch and runs a frame, so that the counting scene is the
    // running one when the platform events arrive.
    engine::Director::getInstance()->replaceScene(scene);
    bqtest::runFrames(1, kFrame);
    // Looped, so the sound cannot run out before its state is checked.
    const int sound = AudioEngine::play2d(assetRoot() + "hum.caf", true);
    ASSERT_NE(sound, AudioEngine::INVALID_AUDIO_ID);

    engine::ApplicationLinux::applicationDidHide();
    EXPECT_EQ(AudioEngineTestAccess::state(sound), static_cast<int>(AudioEngine::AudioInstanceState::PAUSED));
    // Going to the background must not count as coming back: neither the scene nor the cloud
    // synchronization has been called yet, which makes the counts of 1 below belong to the return.
    EXPECT_EQ(scene->foregroundCalls, 0);
    EXPECT_EQ(BQBridgeGameServices::getInstance()->getCloudSynchronizations(), 0);

    engine::ApplicationLinux::applicationDidShow();
    EXPECT_EQ(scene->foregroundCalls, 1);
    EXPECT_EQ(BQBridgeGameServices::getInstance()->getCloudSynchronizations(), 1);
    EXPECT_EQ(AudioEngineTestAccess::state(sound), static_cast<int>(AudioEngine::AudioInstanceState::PLAYING));
    EXPECT_TRUE(engine::Director::getInstance()->isValid()) << "the animation runs again";
}

// --- The design resolution ---

struct FrameCase {
    // The window's size in pixels; the other fields are what the view must hold once the design
    // resolution is set for it.
    Size frame;
    engine::ResolutionPolicy policy;
    float scale;
    Size design;
    engine::Rect viewport;
};

// Needs neither a launch nor the game tree, because setDesignResolution is static and works on the
// view it is given.
TEST(AppDelegateDesignTest, TheFrameShapeChoosesThePolicy)
{
    using engine::ResolutionPolicy;
    // From a width-to-height ratio of 1.1 the width is matched: 2436 / 1024 = 2.37890625, and 1125
    // / 2.37890625 = 472.9 becomes a design height of 473. Below 1.1 the design stays 1024 x 768
    // and is fitted whole: 768 x 1024 scales by 0.75 to a height of 576, leaving (1024 - 576) / 2
    // = 224 above and below.
    const FrameCase cases[] = {
        {Size(2048, 1536), ResolutionPolicy::MATCH_WIDTH, 2.0f, Size(1024, 768), engine::Rect(0, 0, 2048, 1536)},
        {Size(2436, 1125), ResolutionPolicy::MATCH_WIDTH, 2.37890625f, Size(1024, 473),
         engine::Rect(0, (1125 - 473 * 2.37890625f) / 2, 2436, 473 * 2.37890625f)},
        {Size(2732, 2048), ResolutionPolicy::MATCH_WIDTH, 2.66796875f, Size(1024, 768),
         engine::Rect(0, (2048 - 768 * 2.66796875f) / 2, 2732, 768 * 2.66796875f)},
        // Exactly 1.1 is not below it.
        {Size(1100, 1000), ResolutionPolicy::MATCH_WIDTH, 1100.0f / 1024, Size(1024, 931),
         engine::Rect(0, (1000 - 931 * (1100.0f / 1024)) / 2, 1100, 931 * (1100.0f / 1024))},
        {Size(1099, 1000), ResolutionPolicy::FIT_ALL, 1099.0f / 1024, Size(1024, 768),
         engine::Rect(0, (1000 - 768 * (1099.0f / 1024)) / 2, 1099, 768 * (1099.0f / 1024))},
        {Size(768, 1024), ResolutionPolicy::FIT_ALL, 0.75f, Size(1024, 768), engine::Rect(0, 224, 768, 576)},
    };
    for (const FrameCase& test : cases) {
        // Adds the frame size to each failure message, which would otherwise not tell the cases
        // apart.
        SCOPED_TRACE(testing::Message() << test.frame.width << "x" << test.frame.height);
        // A new view for each case, so no policy or scale carries over from the one before; it is
        // released at the end of the loop body.
        auto* view = new bqtest::RecordingGLView(test.frame);
        AppDelegate::setDesignResolution(view);
        EXPECT_EQ(view->getResolutionPolicy(), test.policy);
        EXPECT_FLOAT_EQ(view->getScaleX(), test.scale);
        EXPECT_FLOAT_EQ(view->getScaleY(), test.scale);
        EXPECT_TRUE(view->getDesignResolutionSize().equals(test.design))
            << view->getDesignResolutionSize().width << " x " << view->getDesignResolutionSize().height;
        // The whole-number design height can overshoot the frame: 473 * 2.37890625 = 1125.22, so
        // the origin lies at y = -0.11. The tolerance of 0.01 absorbs float rounding yet still
        // tells that from 0.
        const engine::Rect& viewport = view->getViewPortRect();
        EXPECT_NEAR(viewport.origin.x, test.viewport.origin.x, 0.01f);
        EXPECT_NEAR(viewport.origin.y, test.viewport.origin.y, 0.01f);
        EXPECT_NEAR(viewport.size.width, test.viewport.size.width, 0.01f);
        EXPECT_NEAR(viewport.size.height, test.viewport.size.height, 0.01f);
        view->release();
    }
}

} // namespace
