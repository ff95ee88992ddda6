#include "game/progress/BQBridgeAds.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/FileUtils.h"
#include "engine/platform/linux/HeadlessGLContext.h"
#include "engine/scene/Scene.h"
#include "game/progress/BQAdsPlatform.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/UserAgeConsent.h"
#include "shell/BQAdsLinux.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

using engine::Value;

namespace {

class BQBridgeAdsTest : public bqtest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // Set before a test first asks for the bridge, which starts its client as soon as it is
        // made.
        BQAdsPlatform::setInstance(&_ads);
    }

    void TearDown() override
    {
        // Before the platform side it listens to goes.
        BQBridgeAds::destroyInstance();
        BQAdsPlatform::setInstance(nullptr);
        GameTest::TearDown();
    }

    // A birth date that many years before the fixture's clock, in its month.
    void bornYearsAgo(int years)
    {
        // Uses the fixture's clock and not the real one, so the ages do not drift with the day the
        // test runs.
        const std::time_t now = static_cast<std::time_t>(_wallMillis / 1000);
        std::tm local{};
        localtime_r(&now, &local);
        // tm_mon counts from 0 and tm_year from 1900: with a tm_year of 126 and 12 years, the
        // birth year is 1900 + 126 - 12 = 2014.
        UserAgeConsent::getInstance()->setUserBirth(local.tm_mon, 1900 + local.tm_year - years);
    }

    BQAdsLinux _ads{BQAdsLinux::Availability::Ready};
};

TEST_F(BQBridgeAdsTest, AMinorsClientStartsChildDirectedAndAnAdultsDoesNot)
{
    writeAssetPlist("bridge_metadata.plist", {{"ads_app_key", Value("b07ad5e7")}});
    bornYearsAgo(12);
    BQBridgeAds::getInstance();
    // The order matters here: the child-directed mark must reach the client before it starts.
    EXPECT_EQ(_ads.getCalls(), (std::vector<std::string>{"meta-data is_child_directed = YES", "started",
                                                         "integration checked"}));
    EXPECT_TRUE(_ads.isChildDirectedFromStart());
    EXPECT_EQ(_ads.getAppKey(), "b07ad5e7");

    // -1 means that no birth date is known. Such a player is started like an adult, without the
    // mark.
    for (int years : {30, -1}) {
        BQBridgeAds::destroyInstance();
        BQAdsLinux adult(BQAdsLinux::Availability::Ready);
        BQAdsPlatform::setInstance(&adult);
        if (years > 0) {
            bornYearsAgo(years);
        } else {
            UserAgeConsent::getInstance()->setUserBirth(-1, -1);
        }
        BQBridgeAds::getInstance();
        EXPECT_EQ(adult.getCalls(), (std::vector<std::string>{"started", "integration checked"})) << years;
        EXPECT_TRUE(adult.getMetaData().empty()) << years;
        // The client is local to this round, so the bridge has to go before it does.
        BQBridgeAds::destroyInstance();
        BQAdsPlatform::setInstance(&_ads);
    }
}

TEST_F(BQBridgeAdsTest, AVideoIsAvailableOnlyWhenReadyUncappedAndNotSwitchedOff)
{
    struct Case {
        BQAdsLinux::Availability availability;
        const char* adsTurnOff;
        bool available;
    };
    using A = BQAdsLinux::Availability;
    // Only the exact text "true" switches the videos off: "TRUE" leaves them on. A capped or empty
    // client stays unavailable whatever the setting says.
    const Case cases[] = {{A::Ready, "", true},     {A::Ready, "true", false}, {A::Ready, "TRUE", true},
                          {A::Capped, "", false},   {A::None, "", false},      {A::Capped, "true", false}};
    for (const Case& c : cases) {
        BQBridgeAds::destroyInstance();
        BQGameRemoteConfig::destroyInstance();
        // The settings file is written anew each round, so cached file entries are dropped before
        // it is read.
        engine::FileUtils::getInstance()->purgeCachedEntries();
        writeAssetPlist("BQ7/Bridge/remote_config.plist", {{"ads_turn_off", Value(c.adsTurnOff)}});
        BQGameRemoteConfig::getInstance();
        bqtest::runMainThreadQueue();
        // The fetched values take effect at this call, so it has to come after the queue has run
        // and before the bridge is asked.
        BQGameRemoteConfig::getInstance()->applyFetchedValues();
        BQAdsLinux ads(c.availability);
        BQAdsPlatform::setInstance(&ads);
        EXPECT_EQ(BQBridgeAds::getInstance()->isRewardedVideoAvailable(), c.available) << c.adsTurnOff;
        BQBridgeAds::destroyInstance();
        BQAdsPlatform::setInstance(&_ads);
    }
    // Asked afresh each time: the client's own change shows at once.
    BQGameRemoteConfig::destroyInstance();
    BQAdsLinux changing(BQAdsLinux::Availability::Capped);
    BQAdsPlatform::setInstance(&changing);
    EXPECT_FALSE(BQBridgeAds::getInstance()->isRewardedVideoAvailable());
    // The same bridge answers differently right after the change, so it does not keep its earlier
    // answer.
    changing.setAvailability(BQAdsLinux::Availability::Ready);
    EXPECT_TRUE(BQBridgeAds::getInstance()->isRewardedVideoAvailable());
    BQBridgeAds::destroyInstance();
    BQAdsPlatform::setInstance(&_ads);
}

TEST_F(BQBridgeAdsTest, OnlyTheLastShowsActionRunsAndOneVideoPaysOnce)
{
    BQBridgeAds* ads = BQBridgeAds::getInstance();
    std::vector<std::string> paid;
    // A notice with nothing stored does nothing.
    ads->onRewardedVideoRewarded();

    ads->showRewardedVideo(BQBridgeAds::kDefaultPlacement, [&paid] { paid.push_back("first"); });
    // Storing this action replaces the first one, although both videos are shown under their own
    // placements.
    ads->showRewardedVideo("shop_gems", [&paid] { paid.push_back("second"); });
    EXPECT_EQ(_ads.getShows(), (std::vector<std::string>{"DefaultRewardedVideo", "shop_gems"}));
    _ads.finishVideo(true);
    EXPECT_TRUE(paid.empty()) << "the notice comes on a later turn";
    bqtest::runMainThreadQueue();
    EXPECT_EQ(paid, std::vector<std::string>{"second"});
    // A second notice for the same video pays nothing more.
    _ads.finishVideo(true);
    // The action was given up when it ran, so the second notice finds nothing to run.
    bqtest::runMainThreadQueue();
    EXPECT_EQ(paid, std::vector<std::string>{"second"});

    // A video closed without a reward runs nothing, and its action waits for no later notice either.
    ads->showRewardedVideo(BQBridgeAds::kDefaultPlacement, [&paid] { paid.push_back("third"); });
    _ads.finishVideo(false);
    bqtest::runMainThreadQueue();
    EXPECT_EQ(paid, std::vector<std::string>{"second"});
    _ads.finishVideo(true);
    bqtest::runMainThreadQueue();
    // The unrewarded close runs nothing, and the rewarded notice that follows runs the third
    // action once.
    EXPECT_EQ(paid, (std::vector<std::string>{"second", "third"}));
}

TEST_F(BQBridgeAdsTest, TheLinuxClientsAvailabilityComesFromItsSetting)
{
    const std::pair<const char*, BQAdsLinux::Availability> names[] = {{"ready", BQAdsLinux::Availability::Ready},
                                                                     {"capped", BQAdsLinux::Availability::Capped},
                                                                     {"none", BQAdsLinux::Availability::None}};
    for (const auto& [name, expected] : names) {
        BQAdsLinux::Availability parsed = BQAdsLinux::Availability::None;
        EXPECT_TRUE(BQAdsLinux::parseAvailability(name, parsed));
        EXPECT_EQ(parsed, expected) << name;
    }
    BQAdsLinux::Availability parsed = BQAdsLinux::Availability::Ready;
    // Names are matched by exact case, so "Ready" is refused while "ready" is known.
    EXPECT_FALSE(BQAdsLinux::parseAvailability("Ready", parsed));
    setenv("BQ7_ADS", "ready", 1);
    // A client made without an argument takes its availability from BQ7_ADS, so each check makes a
    // new one after the variable changed.
    EXPECT_TRUE(BQAdsLinux().hasRewardedVideo());
    setenv("BQ7_ADS", "capped", 1);
    EXPECT_FALSE(BQAdsLinux().hasRewardedVideo());
    unsetenv("BQ7_ADS");
    EXPECT_FALSE(BQAdsLinux().hasRewardedVideo()) << "no video by default";
}

// The availability notice reaches open screens through the running scene.
class BQBridgeAdsGLTest : public BQBridgeAdsTest {
protected:
    void SetUp() override
    {
        BQBridgeAdsTest::SetUp();
        ASSERT_TRUE(_gl.init(64, 64)) << _gl.lastError();
        engine::Director* director = engine::Director::getInstance();
        // A scene an earlier case left running goes first.
        if (director->getRunningScene() != nullptr) {
            // end only asks for the shutdown; the main loop call after it carries it out, and the
            // game's singletons are then started anew.
            director->end();
            director->mainLoop();
            restartGame();
        }
        engine::Configuration::getInstance()->gatherGPUInfo();
        auto* view = new bqtest::RecordingGLView(engine::Size(64, 64));
        engine::Director::getInstance()->setOpenGLView(view);
        // The director holds its own reference to the view, so the one from new is given back.
        view->release();
    }

    void TearDown() override
    {
        // The bridge goes first, while its client is still there. The director is shut down next,
        // and the GL context is destroyed last.
        BQBridgeAds::destroyInstance();
        engine::Director* director = engine::Director::getInstance();
        director->end();
        director->mainLoop();
        BQBridgeAdsTest::TearDown();
        _gl.destroy();
    }

    engine::HeadlessGLContext _gl;
};

TEST_F(BQBridgeAdsGLTest, AvailabilityIsPostedAsOneOrZeroOnlyWhileASceneRuns)
{
    std::vector<std::string> posted;
    engine::Director* director = engine::Director::getInstance();
    auto* listener = director->getEventDispatcher()->addCustomEventListener(
        BQBridgeAds::kAvailabilityEvent, [&posted](engine::EventCustom* event) {
            // The event carries a C string, which is copied into the list at once, so the pointer
            // need not stay valid after the call.
            posted.push_back(static_cast<const char*>(event->getUserData()));
        });
    BQBridgeAds::getInstance();
    ASSERT_EQ(director->getRunningScene(), nullptr);
    _ads.setAvailability(BQAdsLinux::Availability::None);
    bqtest::runMainThreadQueue();
    EXPECT_TRUE(posted.empty()) << "no scene, no event";

    director->runWithScene(engine::Scene::create());
    // One frame makes the scene the running one; until then a notice would find no scene.
    bqtest::runFrames(1, 1.0f / 60.0f);
    ASSERT_NE(director->getRunningScene(), nullptr);
    _ads.setAvailability(BQAdsLinux::Availability::Ready);
    bqtest::runMainThreadQueue();
    // Capped posts "0" just as having no video would: the event tells only whether a video can be
    // shown.
    _ads.setAvailability(BQAdsLinux::Availability::Capped);
    bqtest::runMainThreadQueue();
    EXPECT_EQ(posted, (std::vector<std::string>{"1", "0"}));
    // The listener writes into the local list, so it must not stay registered after the test.
    director->getEventDispatcher()->removeEventListener(listener);
}

} // namespace
