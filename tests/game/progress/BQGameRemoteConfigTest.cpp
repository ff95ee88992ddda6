/*
 * Follows remote settings from a plist to the getters, which takes two steps: a fetch, started
 * when the instance is created and completed by the main thread queue, and an apply, which counts
 * once per instance. Until the apply, the getters give defaults. The values arrive as text, and
 * each has its own rule for what it accepts and what it falls back to. Two of them are passed on,
 * the news address to the user default and the consent age to UserAgeConsent.
 */
#include "game/progress/BQGameRemoteConfig.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/UserDefault.h"
#include "game/app/BQUtils.h"
#include "game/progress/UserAgeConsent.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>

using engine::Value;
using engine::ValueMap;

namespace {

// A whole property list held as text: the settings plist carries it as a string value, and it is
// parsed a second time to get the map.
const char* const kHardOnly =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict><key>HARD</key><real>1.5</real></dict></plist>\n";

class BQGameRemoteConfigTest : public bqtest::GameTest {
protected:
    // A new run whose service holds these values, fetched and applied.
    BQGameRemoteConfig* applied(const ValueMap& values)
    {
        // The old instance must go, since it would ignore a second apply, and so must cached
        // files, which could hide the plist written next. The plist is written before the new
        // instance starts its fetch. The user default is not cleared, so a test can put a value
        // there first.
        BQGameRemoteConfig::destroyInstance();
        UserAgeConsent::destroyInstance();
        engine::FileUtils::getInstance()->purgeCachedEntries();
        writeAssetPlist("BQ7/Bridge/remote_config.plist", values);
        BQGameRemoteConfig* remote = BQGameRemoteConfig::getInstance();
        bqtest::runMainThreadQueue();
        remote->applyFetchedValues();
        return remote;
    }
};

TEST_F(BQGameRemoteConfigTest, AnApplyBeforeTheFetchCompletesKeepsTheDefaultsAndALaterOneApplies)
{
    writeAssetPlist("BQ7/Bridge/bridge_metadata.plist", {{"main_menu_more_games", Value("https://ours.example/more")},
                                                         {"map_options_more_games", Value("https://ours.example/all")}});
    writeAssetPlist("BQ7/Bridge/remote_config.plist",
                    {{"level_gems_multiplier", Value("1.25")},
                     {"difficulty_multiplier", Value(kHardOnly)},
                     {"power_ups_cost", Value("")},
                     {"main_menu_more_games", Value("https://games.example/more")}});
    BQGameRemoteConfig* remote = BQGameRemoteConfig::getInstance();
    // Held before the queue runs, so the fetch that the new instance has already started cannot
    // complete yet.
    remote->setFetchHeld(true);
    bqtest::runMainThreadQueue();
    EXPECT_FALSE(remote->isFetched());
    // An apply without fetched values is not counted as the one apply; otherwise the later one
    // would have no effect.
    remote->applyFetchedValues();
    EXPECT_FALSE(remote->isApplied());
    EXPECT_FLOAT_EQ(remote->getLevelGemsMultiplier(), 1.0f);
    EXPECT_TRUE(remote->getDifficultyMultipliers().empty());
    EXPECT_EQ(remote->getMainMenuMoreGamesUrl(), "https://ours.example/more") << "the setting is the default";
    EXPECT_EQ(remote->getMapOptionsMoreGamesUrl(), "https://ours.example/all");

    remote->setFetchHeld(false);
    // Releasing the hold is followed by another run of the queue, which is where the fetch
    // completes.
    bqtest::runMainThreadQueue();
    EXPECT_TRUE(remote->isFetched());
    EXPECT_FLOAT_EQ(remote->getLevelGemsMultiplier(), 1.0f) << "fetched is not applied";
    remote->applyFetchedValues();
    EXPECT_TRUE(remote->isApplied());
    EXPECT_FLOAT_EQ(remote->getLevelGemsMultiplier(), 1.25f);
    EXPECT_TRUE(bqtest::sameMap(remote->getDifficultyMultipliers(), {{"HARD", Value(1.5)}}));
    EXPECT_TRUE(remote->getPowerUpsCost().empty());
    EXPECT_EQ(remote->getMainMenuMoreGamesUrl(), "https://games.example/more");
    EXPECT_EQ(remote->getMapOptionsMoreGamesUrl(), "https://ours.example/all") << "an absent key keeps the default";
}

TEST_F(BQGameRemoteConfigTest, ASecondApplyChangesNothingEvenWhenTheServiceChanged)
{
    BQGameRemoteConfig* remote = applied({{"level_gems_multiplier", Value("2")}, {"url_news", Value("https://n.example/a")}});
    EXPECT_FLOAT_EQ(remote->getLevelGemsMultiplier(), 2.0f);
    // Emptying the cache and writing new values gives a second apply something different to find,
    // so the unchanged results mean that it really did nothing.
    engine::FileUtils::getInstance()->purgeCachedEntries();
    ASSERT_TRUE(BQUtils::writeValueMapToWritablePath(
        "remote_config", {{"level_gems_multiplier", Value("3")}, {"url_news", Value("https://n.example/b")}}));
    // A marker: if the second apply passed the news address on again, this text would be
    // overwritten.
    engine::UserDefault::getInstance()->setStringForKey("urlNews", "kept");
    remote->applyFetchedValues();
    EXPECT_FLOAT_EQ(remote->getLevelGemsMultiplier(), 2.0f);
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("urlNews", ""), "kept");
}

TEST_F(BQGameRemoteConfigTest, TheWritableFolderOverridesTheBundledValues)
{
    writeAssetPlist("BQ7/Bridge/remote_config.plist",
                    {{"level_gems_multiplier", Value("2")}, {"difficulty_multiplier", Value(kHardOnly)}});
    // The writable value wins even when it is bad. The bundled document under the same key is
    // sound, yet it is not used as a fallback.
    ASSERT_TRUE(BQUtils::writeValueMapToWritablePath(
        "remote_config", {{"level_gems_multiplier", Value("0.5")}, {"difficulty_multiplier", Value("not a plist")}}));
    BQGameRemoteConfig::getInstance();
    bqtest::runMainThreadQueue();
    BQGameRemoteConfig::getInstance()->applyFetchedValues();
    EXPECT_FLOAT_EQ(BQGameRemoteConfig::getInstance()->getLevelGemsMultiplier(), 0.5f);
    // A document that does not parse empties the map.
    EXPECT_TRUE(BQGameRemoteConfig::getInstance()->getDifficultyMultipliers().empty());
}

TEST_F(BQGameRemoteConfigTest, AFetchOfADroppedInstanceNeverLands)
{
    writeAssetPlist("BQ7/Bridge/remote_config.plist", {{"level_gems_multiplier", Value("3")}});
    BQGameRemoteConfig::getInstance();
    BQGameRemoteConfig::destroyInstance();
    BQGameRemoteConfig* second = BQGameRemoteConfig::getInstance();
    // With the second fetch held, only the one queued by the destroyed instance could complete
    // during this run of the queue.
    second->setFetchHeld(true);
    bqtest::runMainThreadQueue();
    EXPECT_FALSE(second->isFetched()) << "the first instance's fetch did not complete the second's";
    second->setFetchHeld(false);
    bqtest::runMainThreadQueue();
    second->applyFetchedValues();
    EXPECT_FLOAT_EQ(second->getLevelGemsMultiplier(), 3.0f);
}

TEST_F(BQGameRemoteConfigTest, GemFactorsMustBeFiniteAndAboveZero)
{
    // Refused texts give 1.0 and log an error, but an empty text counts as not set and gives 1.0
    // without one. The number at the start of the text is enough, so "0.25x" reads as 0.25.
    const struct {
        const char* text;
        float expected;
        bool logged;
    } cases[] = {
        {"nan", 1.0f, true}, {"inf", 1.0f, true}, {"-2", 1.0f, true}, {"-1", 1.0f, true}, {"0", 1.0f, true},
        {"abc", 1.0f, true}, {"", 1.0f, false},   {"1.5", 1.5f, false}, {"0.25x", 0.25f, false},
    };
    for (const auto& c : cases) {
        bqtest::CaptureStdout out;
        BQGameRemoteConfig* remote =
            applied({{"level_gems_multiplier", Value(c.text)}, {"achievements_gems_multiplier", Value(c.text)}});
        const std::string log = out.finish();
        EXPECT_FLOAT_EQ(remote->getLevelGemsMultiplier(), c.expected) << c.text;
        EXPECT_FLOAT_EQ(remote->getAchievementsGemsMultiplier(), c.expected) << c.text;
        EXPECT_EQ(log.find("ERROR: BQGameRemoteConfig: achievements_gems_multiplier") != std::string::npos, c.logged)
            << c.text;
    }
}

// The rating level is a campaign level (0 to 99): the map compares the next flag's level with it plus one,
// which 2147483647 would overflow.
TEST_F(BQGameRemoteConfigTest, RatingHoursFrom1To8760AndRatingLevelsOfTheCampaign)
{
    struct Case {
        const char* hours;
        const char* level;
        int seconds;
        int ratingLevel;
    };
    // The two settings are judged apart: "1000000" hours falls back to 3 hours (10800 seconds)
    // while level 7 beside it is taken. The upper limit gives 8760 * 3600 = 31536000 seconds.
    // Level 0 is valid although 0 hours is not, spaces around a number are accepted, and fractions
    // or numbers too large for an int fall back to level 4.
    const Case cases[] = {
        {"5", "1", 18000, 1},          {"", "", 10800, 4},        {"soon", "later", 10800, 4},
        {"1000000", "7", 10800, 7},    {"0", "0", 10800, 0},      {"-1", "-3", 10800, 4},
        {"8760", " 12 ", 31536000, 12}, {"8761", "4.5", 10800, 4}, {"2", "99999999999", 7200, 4},
        {"1", "2147483647", 3600, 4},  {"1", "99", 3600, 99},     {"1", "100", 3600, 4},
    };
    for (const Case& c : cases) {
        BQGameRemoteConfig* remote =
            applied({{"schedule_rating_time_hours", Value(c.hours)}, {"ask_for_rating_after_level", Value(c.level)}});
        EXPECT_EQ(remote->getRatingIntervalSeconds(), c.seconds) << c.hours;
        EXPECT_EQ(remote->getAskForRatingAfterLevel(), c.ratingLevel) << c.level;
    }
}

TEST_F(BQGameRemoteConfigTest, OnlyTheExactTextsSwitchVideosOffAndTheModesNoticeOff)
{
    struct Case {
        const char* ads;
        const char* modes;
        bool adsOff;
        bool notice;
    };
    // The comparison is exact and minds the case. Videos go off only for "true" and the notice
    // only for "false"; other texts, the empty one included, leave both as they were by default.
    for (const Case& c : {Case{"true", "false", true, false}, Case{"TRUE", "no", false, true},
                          Case{"1", "FALSE", false, true}, Case{"", "", false, true}, Case{"false", "true", false, true}}) {
        BQGameRemoteConfig* remote = applied({{"ads_turn_off", Value(c.ads)}, {"show_game_modes_alert", Value(c.modes)}});
        EXPECT_EQ(remote->isAdsTurnedOff(), c.adsOff) << c.ads;
        EXPECT_EQ(remote->isShowGameModesAlert(), c.notice) << c.modes;
    }
}

TEST_F(BQGameRemoteConfigTest, TheNewsAddressGoesToTheUserDefaultUnlessEmpty)
{
    engine::UserDefault::getInstance()->setStringForKey("urlNews", "https://before.example/");
    // The address set above survives the new instance, so an empty setting that overwrote it would
    // show here.
    applied({{"url_news", Value("")}});
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("urlNews", ""), "https://before.example/");
    applied({{"url_news", Value("https://news.example/feed/")}});
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("urlNews", ""), "https://news.example/feed/");
}

// A document nested 200,000 deep would take the property-list reader's recursion past the stack.
TEST_F(BQGameRemoteConfigTest, DocumentsNestedTooDeepAreReadAsEmptyAndTheOtherValuesApply)
{
    std::string nested = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>HARD</key>";
    // Well past the limit of 256; the document carries it as an escaped string, whose reading grows with the
    // square of its length, so no deeper than the check needs.
    for (int i = 0; i < 2000; ++i) nested += "<array>";
    for (int i = 0; i < 2000; ++i) nested += "</array>";
    nested += "</dict></plist>\n";
    bqtest::CaptureStdout out;
    // The same document stands under two keys because each is parsed on its own. Refusing them
    // must not stop the gem factor from being applied.
    BQGameRemoteConfig* remote = applied({{"power_ups_cost", Value(nested)},
                                          {"difficulty_multiplier", Value(nested)},
                                          {"level_gems_multiplier", Value("2")}});
    const std::string log = out.finish();
    EXPECT_TRUE(remote->getPowerUpsCost().empty());
    EXPECT_TRUE(remote->getDifficultyMultipliers().empty());
    EXPECT_FLOAT_EQ(remote->getLevelGemsMultiplier(), 2.0f);
    // The message is cut to 2000 characters, as a failure would otherwise print the whole captured
    // log.
    EXPECT_NE(log.find("PropertyList: refusing a property list nested deeper than 256 levels"), std::string::npos)
        << log.substr(0, 2000);
}

TEST_F(BQGameRemoteConfigTest, TheDefaultConsentAgeTakesAgesFrom1To99)
{
    // The whole text must be a number in range, so "13.5" is not cut down to 13 but falls back to
    // 16. Both 99 and 100 are there to fix the upper limit.
    const std::pair<const char*, int> cases[] = {{"14", 14}, {"", 16}, {"-1", 16}, {"0", 16},
                                                 {"100", 16}, {"99", 99}, {"13.5", 16}, {"twelve", 16}};
    for (const auto& [text, age] : cases) {
        // This also drops the UserAgeConsent instance, so the age of the previous row cannot pass
        // for the default.
        applied({{"default_user_age_consent", Value(text)}});
        EXPECT_EQ(UserAgeConsent::getInstance()->getDefaultConsentAge(), age) << text;
    }
}

} // namespace
