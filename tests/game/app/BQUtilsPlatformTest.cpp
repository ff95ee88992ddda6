/*
 * Checks the parts of BQUtils that turn numbers into text keys or pass requests on to the platform
 * layer. The fixture's platform records requests as text lines in the order they arrive, and keeps
 * errors and crash values separately, so the tests call BQUtils and then read these records. Crash
 * keys are also checked in the file they are written to, even across the death of a process.
 * Localised texts and remote values come from assets, which a test writes before the first call
 * that uses them.
 */
#include "game/app/BQUtils.h"

#include "engine/foundation/FileUtils.h"
#include "game/app/BQGameDifficulty.h"
#include "game/progress/BQGameAnalytics.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQPlatformBridge.h"
#include "tests/game/support/GameTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using engine::Value;

namespace {

class BQUtilsPlatformTest : public bqtest::GameTest {
protected:
    // Refers to the platform's own record, so reading it again after further calls shows the new
    // lines too.
    const std::vector<std::string>& calls() { return platform().getCalls(); }
};

TEST_F(BQUtilsPlatformTest, InfoPanelKeysAtTheirBoundaries)
{
    // Lower bounds belong to their step: 0.5 already gives key 3, 0.8 key 2, 1.5 key 1 and 2.0 key
    // 0. The numbers fall as the cooldown grows, and a negative cooldown shares key 0 with the
    // slowest ones.
    const std::pair<float, const char*> cooldowns[] = {
        {-0.1f, "COOLDOWN_0"}, {0.0f, "COOLDOWN_4"}, {0.49f, "COOLDOWN_4"}, {0.5f, "COOLDOWN_3"},
        {0.8f, "COOLDOWN_2"},  {1.49f, "COOLDOWN_2"}, {1.5f, "COOLDOWN_1"}, {1.99f, "COOLDOWN_1"},
        {2.0f, "COOLDOWN_0"},  {10.0f, "COOLDOWN_0"},
    };
    for (const auto& c : cooldowns) EXPECT_EQ(BQUtils::getCooldownKey(c.first), c.second) << c.first;

    // Here the upper bounds belong to the step: 30 is still step 1 and 31 is step 2. The key goes
    // on to 4 above 90 while the level stays at 3, so one cannot be derived from the other.
    const std::tuple<int, const char*, int> armors[] = {
        {-5, "ARMOR_0", 0}, {0, "ARMOR_0", 0},  {1, "ARMOR_1", 1},  {30, "ARMOR_1", 1}, {31, "ARMOR_2", 2},
        {60, "ARMOR_2", 2}, {61, "ARMOR_3", 3}, {90, "ARMOR_3", 3}, {91, "ARMOR_4", 3},
    };
    for (const auto& a : armors) {
        EXPECT_EQ(BQUtils::getArmorKey(std::get<0>(a)), std::get<1>(a)) << std::get<0>(a);
        EXPECT_EQ(BQUtils::getArmorLevel(std::get<0>(a)), std::get<2>(a)) << std::get<0>(a);
    }

    // Steps begin exactly at 320, 360 and 400, and a negative range has no key, unlike range 0.
    const std::pair<int, const char*> ranges[] = {{-1, ""},         {0, "RANGE_0"},   {319, "RANGE_0"},
                                                  {320, "RANGE_1"}, {359, "RANGE_1"}, {360, "RANGE_2"},
                                                  {399, "RANGE_2"}, {400, "RANGE_3"}, {1000, "RANGE_3"}};
    for (const auto& r : ranges) EXPECT_EQ(BQUtils::getRangeKey(r.first), r.second) << r.first;
}

TEST_F(BQUtilsPlatformTest, TimeLeftTexts)
{
    writeAsset("Localized_en", "\"ENDS_IN\" = \"Ends in:\";\n\"DAYS_ABBREVIATION\" = \"d\";\n"
                               "\"HOURS_ABBREVIATION\" = \"h\";\n\"MINUTES_ABBREVIATION\" = \"m\";\n"
                               "\"SECONDS_ABBREVIATION\" = \"s\";\n");
    const double start = 1700000000.0;
    // 90061 is 86400 + 3600 + 61, one day, one hour, one minute and one second. With days present
    // only days and hours are shown, and the rest is dropped, not rounded.
    EXPECT_EQ(BQUtils::getTimeLeftText(start, start + 90061, "ENDS_IN"), "Ends in: 1d 1h");
    // One second short of an hour still shows minutes and seconds, 59 * 60 + 59 = 3599. The full
    // hour in the next check switches to hours and minutes.
    EXPECT_EQ(BQUtils::getTimeLeftText(start, start + 3599, "ENDS_IN"), "Ends in: 59m 59s");
    EXPECT_EQ(BQUtils::getTimeLeftText(start, start + 3600, "ENDS_IN"), "Ends in: 1h 0m");
    EXPECT_EQ(BQUtils::getTimeLeftText(start, start + 86400 * 3 + 3600 * 5 + 59, "ENDS_IN"), "Ends in: 3d 5h");
    // An end before the start leaves nothing, not negative numbers.
    EXPECT_EQ(BQUtils::getTimeLeftText(start, start - 4000, "ENDS_IN"), "Ends in: 0m 0s");
    // The fraction is cut off: 61.9 counts as 61 seconds, so 1m 1s.
    EXPECT_EQ(BQUtils::getTimeLeftText(start, start + 61.9, ""), " 1m 1s");
}

TEST_F(BQUtilsPlatformTest, DifficultyTextFollowsTheDifficultyStore)
{
    writeAsset("Localized_en", "\"DIFFICULTY_EASY\" = \"Casual\";\n\"DIFFICULTY_NORMAL\" = \"Normal\";\n"
                               "\"DIFFICULTY_HARD\" = \"Veteran\";\n\"DIFFICULTY_IMPOSSIBLE\" = \"Impossible\";\n");
    // The localised texts differ from the key names, so a result built from the key alone would
    // fail. Values outside 0 to 3, such as 9 and -1, show the normal text.
    const std::pair<int, const char*> cases[] = {{0, "Casual"}, {1, "Normal"}, {2, "Veteran"}, {3, "Impossible"},
                                                 {9, "Normal"}, {-1, "Normal"}};
    for (const auto& c : cases) {
        BQGameDifficulty::getInstance()->setDifficulty(c.first);
        EXPECT_EQ(BQUtils::getDifficultyText(), c.second) << c.first;
    }
}

TEST_F(BQUtilsPlatformTest, PrivacyAndTermsPagesCarryTheLanguagesCulture)
{
    // The index is the language number. The null entries, 0 and 11, open the pages without a
    // culture parameter.
    const char* cultures[] = {nullptr, "es", "de", "fr", "it", "pt", "ru", "ko", "ja", "zh-Hant", "zh-Hans", nullptr};
    for (int language = 0; language < 12; ++language) {
        BQGameSave::getInstance()->setLanguage(language);
        BQUtils::openPrivacyPolicy();
        BQUtils::openTermsOfService();
        const std::string query = cultures[language] ? std::string("?culture=") + cultures[language] : "";
        // Each pass adds two lines, the privacy page and then the terms page. The check is fatal
        // because size() - 2 is unsigned and would wrap to a huge index on a shorter record.
        ASSERT_GE(calls().size(), 2u);
        EXPECT_EQ(calls()[calls().size() - 2], "open https://www.bq7-game.example/PrivacyPolicy" + query) << language;
        EXPECT_EQ(calls().back(), "open https://www.bq7-game.example/TermsOfService" + query) << language;
    }
}

TEST_F(BQUtilsPlatformTest, CrashValuesAndErrorsReachThePlatformLayer)
{
    BQUtils::setCrashReportValue("scene", "map");
    // The second value for the same key replaces the first in the platform's map, although the
    // crash file keeps a line for both.
    BQUtils::setCrashReportValue("scene", "gameplay");
    BQUtils::recordError("ERROR: setLevelCompleted level: 0", 7);
    EXPECT_EQ(platform().getCrashValues().at("scene"), "gameplay");
    ASSERT_EQ(platform().getErrors().size(), 1u);
    const BQUtilsLinux::ErrorRecord& error = platform().getErrors().front();
    // The caller passes only description and code; the domain, reason and suggestion are fixed
    // texts that recordError adds.
    EXPECT_EQ(error.domain, "BQ7 error");
    EXPECT_EQ(error.code, 7);
    EXPECT_EQ(error.description, "ERROR: setLevelCompleted level: 0");
    EXPECT_EQ(error.failureReason, "Reason.");
    EXPECT_EQ(error.recoverySuggestion, "Suggestion");
    EXPECT_EQ(calls().back(), "error 7 (BQ7 error): ERROR: setLevelCompleted level: 0");
}

// Each key is in the file when its set returns, in order, however many are set: a crash reporter's keys are
// for the moment of a crash, which may come right after any of them.
TEST_F(BQUtilsPlatformTest, EveryCrashKeyIsInTheFileWhenItsSetReturns)
{
    const std::string file = writablePath() + "crash_keys.txt";
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        const std::string value = "texture: sheet_" + std::to_string(i) + ".plist";
        // The two keys alternate, so their values change again and again. The file gains a line
        // for each set and older lines stay, which is why the expected text only grows.
        BQUtils::setCrashReportValue(i % 2 == 0 ? "game_load_assets" : "scene", value);
        expected += std::string(i % 2 == 0 ? "game_load_assets" : "scene") + " = " + value + "\n";
        // The file is compared as a whole, so checking at 0, 37, 74 and so on up to 296, and once
        // more at 299, also covers the lines written in between.
        if (i % 37 == 0 || i == 299) {
            ASSERT_EQ(bqtest::TempDir::read(file), expected) << "after key " << i;
        }
    }
}

TEST_F(BQUtilsPlatformTest, AProcessThatCrashesRightAfterItsKeysLeavesThemAllInTheFile)
{
    const std::string file = writablePath() + "crash_keys.txt";
    // The block runs in a child process, so nothing it holds in memory reaches this one. abort
    // runs no destructors and flushes no streams, so a line still waiting in a buffer would be
    // missing from the file read below.
    EXPECT_DEATH(
        {
            BQUtils::setCrashReportValue("hd", "false");
            BQUtils::setCrashReportValue("scene", "splash");
            BQUtils::setCrashReportValue("game_load_assets", "finish");
            std::abort();
        },
        "");
    EXPECT_EQ(bqtest::TempDir::read(file), "hd = false\nscene = splash\ngame_load_assets = finish\n");
}

// Each bridge starts the file afresh; one whose writable folder changes goes on in the new folder's file.
TEST_F(BQUtilsPlatformTest, EachBridgeStartsTheCrashKeysAfreshAndFollowsTheWritableFolder)
{
    BQUtils::setCrashReportValue("scene", "map");
    const std::string first = writablePath() + "crash_keys.txt";
    EXPECT_EQ(bqtest::TempDir::read(first), "scene = map\n");
    {
        // A second bridge in the same folder: its first key replaces what the fixture's bridge had
        // written instead of adding to it.
        BQUtilsLinux another;
        another.setCrashReportValue("scene", "level");
        EXPECT_EQ(bqtest::TempDir::read(first), "scene = level\n");
    }

    bqtest::TempDir other;
    const char* old = std::getenv("BQ7_WRITABLE_DIR");
    // Copied into a string first, because the setenv below may make the pointer from getenv
    // invalid.
    const std::string restore = old != nullptr ? old : "";
    // The bridge exists already, so it has to notice the new folder at its next key and open the
    // file there.
    setenv("BQ7_WRITABLE_DIR", other.path().c_str(), 1);
    BQUtils::setCrashReportValue("current_level", "3");
    setenv("BQ7_WRITABLE_DIR", restore.c_str(), 1);
    EXPECT_EQ(bqtest::TempDir::read(other.file("crash_keys.txt")), "current_level = 3\n");
    // Back in the first folder, the fixture's bridge adds to the file as it finds it, after the
    // line left by the other bridge. Starting afresh happens once for a bridge, not at each change
    // of folder.
    BQUtils::setCrashReportValue("current_level", "4");
    EXPECT_EQ(bqtest::TempDir::read(first), "scene = level\ncurrent_level = 4\n");
}

TEST_F(BQUtilsPlatformTest, AFailedInstallationDeletionIsRecordedWithCodeEleven)
{
    // A deletion that succeeds records nothing; the same call after the switch to failure must
    // record exactly one error.
    BQUtils::deleteMessagingToken();
    EXPECT_TRUE(platform().getErrors().empty());
    platform().setInstallationDeletionFails(true);
    BQUtils::deleteMessagingToken();
    ASSERT_EQ(platform().getErrors().size(), 1u);
    EXPECT_EQ(platform().getErrors().front().code, 11);
    EXPECT_EQ(platform().getErrors().front().description, "The installation could not be deleted.");
}

TEST_F(BQUtilsPlatformTest, ServiceCallsAreRecordedInOrder)
{
    // The link has to be in force before it is opened: the file is written first, then the
    // configuration is created, the main-thread queue is run and the fetched values are applied.
    writeAssetPlist("BQ7/Bridge/remote_config.plist", {{"main_menu_more_games", Value("https://games.example/all")}});
    BQGameRemoteConfig::getInstance();
    bqtest::runMainThreadQueue();
    BQGameRemoteConfig::getInstance()->applyFetchedValues();

    BQUtils::enableDataCollection();
    BQUtils::initMessaging();
    BQUtils::requestMessagingPermission();
    BQUtils::requestStoreReview();
    BQUtils::openStorePage();
    BQUtils::openMoreGamesLink();
    BQUtils::onSceneStart();
    // Seven calls leave six lines, since onSceneStart has nothing to request from this platform.
    // Comparing the whole list also catches extra calls and a changed order.
    EXPECT_EQ(calls(), (std::vector<std::string>{"crash collection on", "messaging started",
                                                 "messaging permission requested", "store review requested",
                                                 "open https://store.example/app/bq7",
                                                 "open https://games.example/all"}));
    // One call to enableDataCollection turns on crash collection and analytics alike, though only
    // the former leaves a line in the record.
    EXPECT_TRUE(platform().isCrashCollectionEnabled());
    EXPECT_TRUE(BQGameAnalytics::getInstance()->isCollectionEnabled());
    EXPECT_FALSE(BQUtils::isOSOlderThan10_3());
}

TEST_F(BQUtilsPlatformTest, DeviceMemoryAndTime)
{
    // Widened to 64 bits before multiplying, so that large memories do not overflow. The shift by
    // 20 below turns bytes into units of 1024 * 1024.
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    EXPECT_EQ(BQUtils::getPhysicalMemoryMB(), static_cast<unsigned int>(bytes >> 20));
    EXPECT_EQ(BQUtils::getCurrentTimeMillis(), _wallMillis);

    unsetenv("BQ_DEVICE_NAME");
    EXPECT_EQ(platform().getDeviceModel(), "Linux");
    EXPECT_FALSE(BQUtils::isIPad());
    // The name merely contains "iPad", so the test for the device is a search and not a comparison
    // with the whole name.
    setenv("BQ_DEVICE_NAME", "Grandma's iPad", 1);
    EXPECT_TRUE(BQUtils::isIPad());
    // Without a GL view there is no safe area to speak of.
    EXPECT_FALSE(BQUtils::isIPadWithSafeArea());
    // The environment belongs to the whole process, so the name is removed before it can affect
    // later tests.
    unsetenv("BQ_DEVICE_NAME");

    // Without a platform layer every call is silent.
    BQPlatformBridge::setInstance(nullptr);
    BQUtils::openPrivacyPolicy();
    BQUtils::recordError("nobody listens", 3);
    // With no bridge to ask, the memory size is 0, so callers must be ready for that value. The
    // fixture's platform still exists, and its empty record shows that none of these calls reached
    // it.
    EXPECT_EQ(BQUtils::getPhysicalMemoryMB(), 0u);
    EXPECT_TRUE(calls().empty());
}

} // namespace
