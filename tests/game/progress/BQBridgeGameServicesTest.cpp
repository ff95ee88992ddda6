// The game-services bridge with the Linux platform side: sign-in answers, achievement reports and their
// reconciliation at sign-in, the views, the connectivity callback and the shared cloud store.
#include "game/progress/BQBridgeGameServices.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/platform/network/HttpResponse.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQBridgeCloud.h"
#include "game/progress/BQBridgeGameServicesMobile.h"
#include "game/progress/BQGameAchievements.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQGameServicesPlatform.h"
#include "shell/BQGameServicesLinux.h"
#include "tests/game/progress/ProgressTestData.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using SignIn = BQGameServicesLinux::SignIn;

namespace {

// Runs the game-services bridge against a Linux platform object that each test builds, and checks
// the outcome through the bridge's state, the posted events, the platform's counters and the files
// in the cloud folder. Answers travel through the main-thread queue, so the tests act, check that
// nothing has been posted yet, run some turns and only then look at the result. The bridge, the
// installed platform pointer and the director are process-wide, which is why they are reset
// between cases and tests. A second platform object on the same folder plays another device.
const char* const kKingId = "BQ7_ACHIEVEMENT_KING";
const char* const kGruntsId = "BQ7_ACHIEVEMENT_T800";
const char* const kSellId = "BQ7_ACHIEVEMENT_SELL_TOWERS";
// Both names go to EventLog and are compared with what it collected, so their spelling has to be
// exactly the one the bridge posts.
const char* const kAuthenticated = "on_gamecenter_authenticated";
const char* const kDisabled = "on_conection_callback_disable";

class BQBridgeGameServicesTest : public bqtest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // Three ids cover the three states met at sign-in: absent from the platform's list,
        // completed there, and half done there.
        const ValueVector definitions{bqtest::achievement(kKingId), bqtest::achievement(kGruntsId), bqtest::achievement(kSellId)};
        writeAssetPlist("metagame_settings.plist",
                        ValueMap{{"achievements", Value(ValueMap{{"data", Value(definitions)}})}});
    }

    void TearDown() override
    {
        // The director outlives the test. One that stops at a failed assertion while a sign-in
        // view is up would otherwise hand a paused director to the next test.
        if (engine::Director::getInstance()->isPaused()) engine::Director::getInstance()->resume();
        GameTest::TearDown();
        // The platform pointer is cleared before its object is destroyed; the other way round it
        // would dangle in between.
        BQGameServicesPlatform::setInstance(nullptr);
        _services.reset();
    }

    std::string cloudFolder() const { return writablePath() + "../cloud/"; }

    BQGameServicesLinux& install(SignIn signIn, bool withCloud = true)
    {
        // A second install in one test destroys the previous object here, so references returned
        // earlier are dead from this line on. The new pointer has to be registered at once, before
        // anything calls the platform.
        _services = std::make_unique<BQGameServicesLinux>(withCloud ? cloudFolder() : std::string(), signIn);
        BQGameServicesPlatform::setInstance(_services.get());
        return *_services;
    }

    static BQBridgeGameServicesMobile* mobile() { return BQBridgeGameServicesMobile::getInstance(); }
    static BQBridgeGameServices* facade() { return BQBridgeGameServices::getInstance(); }

    // A few main-loop turns: the answer, and what it queued in turn.
    static void turns(int count = 3)
    {
        // Work queued during one turn may need a later one, hence a count instead of a single run.
        for (int turn = 0; turn < count; ++turn) bqtest::runMainThreadQueue();
    }

    // The platform's own list as another run (or device) left it.
    void writePlatformList(const ValueMap& percents) const
    {
        // Made here because the list is written before install() has built a platform object.
        std::filesystem::create_directories(cloudFolder());
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(engine::FileUtils::getInstance()->writeToFile(ValueMap{{"achievements", Value(percents)}},
                                                                  cloudFolder() + BQGameServicesLinux::kServicesFile));
    }

    std::unique_ptr<BQGameServicesLinux> _services;
};

TEST_F(BQBridgeGameServicesTest, ASignInAnswersOnALaterTurnAsThePlatformSays)
{
    struct Case {
        const char* name;
        SignIn signIn;
        bool signedIn;
        std::vector<std::string> posted;
    };
    const std::vector<Case> cases = {
        {"signed in", SignIn::SignedIn, true, {kAuthenticated}},
        {"signed out", SignIn::SignedOut, false, {kAuthenticated}},
        // The view comes up, the player closes it: the director runs again and the answer is false.
        {"cancel", SignIn::Cancel, false, {kAuthenticated}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The first case ends signed in while the later two expect false, so each case starts with
        // a new bridge.
        BQBridgeGameServices::destroyInstance();
        BQGameServicesLinux& services = install(test.signIn);
        bqtest::EventLog events({kAuthenticated});
        facade()->authenticate();
        EXPECT_TRUE(events.posted().empty()) << "not in the call itself";
        // The request is counted inside the call, although its answer is still queued.
        EXPECT_EQ(services.getSignIns(), 1);
        // Cancel is the longest path, with a view that opens and closes before the answer. Four
        // turns equal the one plus three that the next test uses for the same path.
        turns(4);
        EXPECT_EQ(mobile()->isGameCenterAuthenticated(), test.signedIn);
        // The event is posted for a refusal too: it says that an answer came, and the flag above
        // says which.
        EXPECT_EQ(events.posted(), test.posted);
        EXPECT_FALSE(engine::Director::getInstance()->isPaused());
        EXPECT_FALSE(services.isSignInViewShown());
    }
}

TEST_F(BQBridgeGameServicesTest, ACancelledSignInViewPausesTheDirectorUntilItCloses)
{
    install(SignIn::Cancel);
    facade()->authenticate();
    // Exactly one turn, to stop at the point where the view is open and has not yet closed itself.
    bqtest::runMainThreadQueue();
    EXPECT_TRUE(engine::Director::getInstance()->isPaused()) << "the view is up";
    // Logging starts only now, so the event found below was posted after the view came up.
    bqtest::EventLog events({kAuthenticated});
    turns();
    EXPECT_FALSE(engine::Director::getInstance()->isPaused());
    EXPECT_EQ(events.posted(), std::vector<std::string>{kAuthenticated});
    EXPECT_FALSE(mobile()->isGameCenterAuthenticated());
}

TEST_F(BQBridgeGameServicesTest, TwoPressesWhileSignedOutStartOneSignInWithTheViewAfterwards)
{
    BQGameServicesLinux& services = install(SignIn::View);
    // Two presses give one call, and it stays at one after the signed-in press at the end: the
    // callback belongs to starting a sign-in, not to showing the view.
    int waiting = 0;
    facade()->showGameServicesView([&waiting] { ++waiting; });
    facade()->showGameServicesView([&waiting] { ++waiting; });
    EXPECT_EQ(services.getSignIns(), 1);
    EXPECT_EQ(waiting, 1);
    turns();
    // Unlike Cancel, this mode keeps the view open through further turns until finishSignInView()
    // gives the player's answer.
    ASSERT_TRUE(services.isSignInViewShown());
    EXPECT_TRUE(engine::Director::getInstance()->isPaused());

    services.finishSignInView(true);
    turns();
    EXPECT_FALSE(engine::Director::getInstance()->isPaused());
    EXPECT_TRUE(mobile()->isGameCenterAuthenticated());
    EXPECT_EQ(services.getAchievementViews(), 1) << "the view asked for comes after the sign-in";
    // Signed in now: a press shows the view straight away.
    facade()->showGameServicesView([&waiting] { ++waiting; });
    // Checked without running turns, so the second view was requested inside the call.
    EXPECT_EQ(services.getAchievementViews(), 2);
    EXPECT_EQ(services.getSignIns(), 1);
    EXPECT_EQ(waiting, 1);
}

TEST_F(BQBridgeGameServicesTest, AchievementsEarnedWhileSignedOutAreReportedAtSignInUnlessThePlatformHasThemCompleted)
{
    // The platform already holds the grunts' achievement completed and the seller's half done.
    writePlatformList(ValueMap{{kGruntsId, Value(100.0)}, {kSellId, Value(50.0)}});
    // Built after the list is on disk, so the platform finds the earlier progress whenever it
    // reads the file.
    BQGameServicesLinux& services = install(SignIn::SignedIn);
    BQGameAchievements* achievements = BQGameAchievements::getInstance();
    achievements->earn(kKingId, false);
    achievements->earn(kGruntsId, false);
    achievements->earn(kSellId, false);
    EXPECT_TRUE(services.getReports().empty()) << "signed out: dropped";
    // The facade records what the game asked for, the platform what reached it: three against none
    // at this point.
    EXPECT_EQ(facade()->getReportedAchievements().size(), 3u) << "the game asked";

    facade()->authenticate();
    turns();
    ASSERT_TRUE(mobile()->isGameCenterAuthenticated());
    std::vector<std::string> reports = services.getReports();
    // Sorted because the order of the reports is not part of what is tested.
    std::sort(reports.begin(), reports.end());
    // The king is missing from the platform's list and the seller stands at 50, so both go out as
    // 100. The grunts are already at 100 and are skipped.
    EXPECT_EQ(reports, (std::vector<std::string>{std::string(kKingId) + " 100", std::string(kSellId) + " 100"}));
    std::vector<std::string> completed = services.getCompleted();
    std::sort(completed.begin(), completed.end());
    // Two new completions plus the one read from the file, in sorted order.
    EXPECT_EQ(completed, (std::vector<std::string>{kKingId, kSellId, kGruntsId}));

    // A later earning while signed in goes out at once, and into the shared file.
    achievements->resetSaveData();
    // The king was already earned above, so the save data is reset before it is earned again.
    achievements->earn(kKingId, false);
    EXPECT_EQ(services.getReports().back(), std::string(kKingId) + " 100");
    const ValueMap file = engine::FileUtils::getInstance()->getValueMapFromFile(cloudFolder() + BQGameServicesLinux::kServicesFile);
    // Two reports from the sign-in and this one make three; the king's repeated id is not merged.
    // The file is read back from disk, not asked of the object.
    EXPECT_EQ(BQUtils::getValue(file, "reported").asValueVector().size(), 3u);
}

TEST_F(BQBridgeGameServicesTest, AFailedConnectivityTestPostsTheDisableEventOnTheNextTurn)
{
    install(SignIn::SignedOut);
    bqtest::EventLog events({kDisabled});
    // The responses are reference counted: the test holds the reference from new and releases it
    // at the end, after the last turns.
    auto* answered = new engine::network::HttpResponse(nullptr);
    answered->setSucceed(true);
    answered->setResponseCode(200);
    auto* failed = new engine::network::HttpResponse(nullptr);
    failed->setSucceed(false);
    auto* unavailable = new engine::network::HttpResponse(nullptr);
    unavailable->setSucceed(true);
    // The transfer succeeded but the status is 503, which has to count as a failed test just like
    // no success or a null response.
    unavailable->setResponseCode(503);
    mobile()->requestConnectionCallback(nullptr, answered);
    // The queue is emptied before the failures are sent, so an event caused by the good answer
    // would show here.
    turns();
    EXPECT_TRUE(events.posted().empty());
    mobile()->requestConnectionCallback(nullptr, failed);
    mobile()->requestConnectionCallback(nullptr, nullptr);
    mobile()->requestConnectionCallback(nullptr, unavailable);
    EXPECT_TRUE(events.posted().empty()) << "not in the call itself";
    turns();
    // One event for each of the three failures, without merging.
    EXPECT_EQ(events.posted(), (std::vector<std::string>{kDisabled, kDisabled, kDisabled}));
    answered->release();
    failed->release();
    unavailable->release();
}

TEST_F(BQBridgeGameServicesTest, TheCloudStoreIsSharedThroughItsFolderAndUsedOnlyWithAnAccountAndCloudSaveOn)
{
    BQGameServicesLinux& device = install(SignIn::SignedOut);
    // The second device: same folder, its own memory, and never installed, so the bridge talks
    // only to the first.
    BQGameServicesLinux other(cloudFolder(), SignIn::SignedOut);
    facade()->saveToCloud("{\"a\":1}");
    EXPECT_EQ(platform().getCrashValues().at("game_save_cloud"), "finish");
    std::vector<std::string> crumbs;
    for (const std::string& call : platform().getCalls()) {
        // The call list also holds unrelated calls; rfind with position 0 matches only those that
        // begin with this text.
        if (call.rfind("crash value game_save_cloud", 0) == 0) crumbs.push_back(call);
    }
    EXPECT_EQ(crumbs, (std::vector<std::string>{"crash value game_save_cloud = init", "crash value game_save_cloud = finish"}));
    EXPECT_EQ(other.getCloudString("slot_1"), "") << "seen only after a synchronisation";
    other.synchronizeCloud();
    EXPECT_EQ(other.getCloudString("slot_1"), "{\"a\":1}");
    other.setCloudString("other_key", "x");
    facade()->synchronizeCloud();
    // The other direction: the other device's write reached the file without a synchronisation of
    // its own, and the bridge's call brings it in.
    EXPECT_EQ(device.getCloudString("other_key"), "x");

    // Cloud save off: nothing written, read or synchronised.
    BQGameSave::getInstance()->setCloudSaveEnabled(false);
    facade()->saveToCloud("{\"b\":2}");
    // Synchronised first, so the old text below proves that nothing was written, not merely that
    // this copy was stale.
    other.synchronizeCloud();
    EXPECT_EQ(other.getCloudString("slot_1"), "{\"a\":1}");
    EXPECT_EQ(mobile()->readCloudText(), "");

    // No cloud folder: no account.
    BQGameSave::getInstance()->setCloudSaveEnabled(true);
    BQBridgeGameServices::destroyInstance();
    // Replaces the first device, whose reference must not be used any more.
    BQGameServicesLinux& alone = install(SignIn::SignedOut, false);
    EXPECT_FALSE(mobile()->isCloudAvailable());
    facade()->saveToCloud("{\"c\":3}");
    EXPECT_EQ(alone.getCloudString("slot_1"), "");
    facade()->loadFromCloud();
    EXPECT_FALSE(BQBridgeCloud::getInstance()->isCloudSynced()) << "nothing read, so the flag stays false";
}

// The cloud store cut at any byte (a torn write, a copy that did not finish syncing) held another device's
// progress and was overwritten without a word by this device's next upload. Now every cut that loses part of
// the store's dictionary is logged and kept aside, byte for byte, before the store is written again; a cut that
// only loses what follows the dictionary reads as the whole store.
TEST_F(BQBridgeGameServicesTest, ACloudStoreCutAtAnyByteIsLoggedAndKeptAsideBeforeItIsWrittenAgain)
{
    BQGameServicesLinux& device = install(SignIn::SignedIn);
    const std::string further = "{\"campaign\":{\"levels\":[{\"level_index\":9,\"status\":3,\"stars\":3}]}}";
    device.setCloudString("slot_1", further);
    const std::string store = cloudFolder() + BQGameServicesLinux::kCloudFile;
    const std::string kept = cloudFolder() + "cloud_kv.corrupt-1.plist";
    const std::string whole = bqtest::TempDir::read(store);
    // The offset just past the outer closing tag. The tag has 7 characters, so if it began at 200
    // the end would be 207: a cut at 207 keeps it whole, one at 206 loses its last character.
    const std::size_t dictionaryEnd = whole.rfind("</dict>") + std::string("</dict>").size();
    ASSERT_NE(whole.rfind("</dict>"), std::string::npos) << whole;
    int keptAside = 0;
    // Runs from an empty file to one missing only its last byte.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        // Copies are numbered, so one left from the previous cut would send this one to the next
        // name.
        std::filesystem::remove(kept);
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before they are read.
        std::ofstream(store, std::ios::binary | std::ios::trunc) << whole.substr(0, cut);
        BQGameServicesLinux other(cloudFolder(), SignIn::SignedIn);
        // Capture starts after construction, so the message must come from synchronizeCloud().
        bqtest::CaptureStdout out;
        other.synchronizeCloud();
        const std::string log = out.finish();
        // A cut inside the dictionary must take the damaged path. One after it may skip that path
        // only if the whole text was really read; otherwise it has to pass the same checks.
        if (cut >= dictionaryEnd && other.getCloudString("slot_1") == further) {
            EXPECT_FALSE(std::filesystem::exists(kept));
            continue;
        }
        ++keptAside;
        // No partial text may come through from a damaged store.
        EXPECT_EQ(other.getCloudString("slot_1"), "");
        EXPECT_NE(log.find("ERROR: Game services: cloud_kv.plist is unreadable; kept as cloud_kv.corrupt-1.plist"),
                  std::string::npos)
            << log;
        ASSERT_TRUE(std::filesystem::exists(kept));
        EXPECT_EQ(bqtest::TempDir::read(kept), whole.substr(0, cut));
        // This device's upload makes a new store; the cut copy stays as it was.
        if (cut % 64 == 0) {
            // Done for cuts 0, 64, 128 and so on, a sample that spares a rewrite at each byte.
            other.setCloudString("slot_1", "{}");
            EXPECT_EQ(bqtest::TempDir::read(kept), whole.substr(0, cut));
            other.synchronizeCloud();
            EXPECT_EQ(other.getCloudString("slot_1"), "{}");
        }
    }
    // Cuts 0 to dictionaryEnd - 1 are exactly dictionaryEnd cuts, all damaged. Some later ones may
    // add to them, hence at least.
    EXPECT_GE(keptAside, static_cast<int>(dictionaryEnd));

    // A second damaged copy does not replace the first one kept.
    std::filesystem::remove(kept);
    // Ten bytes now and twenty next: the lengths tell the two kept copies apart.
    std::ofstream(store, std::ios::binary | std::ios::trunc) << whole.substr(0, 10);
    device.synchronizeCloud();
    std::ofstream(store, std::ios::binary | std::ios::trunc) << whole.substr(0, 20);
    device.synchronizeCloud();
    EXPECT_EQ(bqtest::TempDir::read(kept), whole.substr(0, 10));
    EXPECT_EQ(bqtest::TempDir::read(cloudFolder() + "cloud_kv.corrupt-2.plist"), whole.substr(0, 20));
}

} // namespace
