#include "game/progress/BQGameRemoteConfig.h"

#include "engine/foundation/FileUtils.h"
#include "game/app/BQUtils.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::ValueMap;

namespace {

const char* const kHardOnly =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict><key>HARD</key><real>1.5</real></dict></plist>\n";

class BQGameRemoteConfigTest : public bqtest::GameTest {};

TEST_F(BQGameRemoteConfigTest, DefaultsHoldUntilTheFetchCompletesOnTheNextMainThreadTurn)
{
    writeAssetPlist("BQ7/Bridge/remote_config.plist",
                    {{"level_gems_multiplier", Value("1.25")},
                     {"difficulty_multiplier", Value(kHardOnly)},
                     {"power_ups_cost", Value("")},
                     {"main_menu_more_games", Value("https://games.example/more")}});
    BQGameRemoteConfig* remote = BQGameRemoteConfig::getInstance();
    EXPECT_FALSE(remote->isFetched());
    EXPECT_FLOAT_EQ(remote->getLevelGemsMultiplier(), 1.0f);
    EXPECT_TRUE(remote->getDifficultyMultipliers().empty());
    const std::string defaultLink = remote->getMainMenuMoreGamesUrl();
    EXPECT_FALSE(defaultLink.empty());

    bqtest::runMainThreadQueue();
    EXPECT_TRUE(remote->isFetched());
    EXPECT_FLOAT_EQ(remote->getLevelGemsMultiplier(), 1.25f);
    EXPECT_TRUE(bqtest::sameMap(remote->getDifficultyMultipliers(), {{"HARD", Value(1.5)}}));
    EXPECT_TRUE(remote->getPowerUpsCost().empty());
    EXPECT_EQ(remote->getMainMenuMoreGamesUrl(), "https://games.example/more");
}

TEST_F(BQGameRemoteConfigTest, TheWritableFolderOverridesTheBundledValues)
{
    writeAssetPlist("BQ7/Bridge/remote_config.plist",
                    {{"level_gems_multiplier", Value("2")}, {"difficulty_multiplier", Value(kHardOnly)}});
    ASSERT_TRUE(BQUtils::writeValueMapToWritablePath(
        "remote_config", {{"level_gems_multiplier", Value("0.5")}, {"difficulty_multiplier", Value("not a plist")}}));
    BQGameRemoteConfig::getInstance();
    bqtest::runMainThreadQueue();
    EXPECT_FLOAT_EQ(BQGameRemoteConfig::getInstance()->getLevelGemsMultiplier(), 0.5f);
    // A document that does not parse empties the map.
    EXPECT_TRUE(BQGameRemoteConfig::getInstance()->getDifficultyMultipliers().empty());
}

TEST_F(BQGameRemoteConfigTest, WithoutFilesTheDefaultsStayAndAFetchOfADroppedInstanceNeverLands)
{
    BQGameRemoteConfig::getInstance();
    BQGameRemoteConfig::destroyInstance();
    writeAssetPlist("BQ7/Bridge/remote_config.plist", {{"level_gems_multiplier", Value("3")}});
    BQGameRemoteConfig* second = BQGameRemoteConfig::getInstance();
    bqtest::runMainThreadQueue();
    EXPECT_TRUE(second->isFetched());
    EXPECT_FLOAT_EQ(second->getLevelGemsMultiplier(), 3.0f);

    BQGameRemoteConfig::destroyInstance();
    engine::FileUtils::getInstance()->purgeCachedEntries();
    writeAssetPlist("BQ7/Bridge/remote_config.plist", {{"level_gems_multiplier", Value("abc")}});
    BQGameRemoteConfig::getInstance();
    bqtest::runMainThreadQueue();
    EXPECT_FLOAT_EQ(BQGameRemoteConfig::getInstance()->getLevelGemsMultiplier(), 1.0f);
}

TEST_F(BQGameRemoteConfigTest, AGemsFactorThatIsNotAFiniteNumberOfZeroOrMoreIsIgnored)
{
    const struct {
        const char* text;
        float expected;
        bool logged;
    } cases[] = {
        {"nan", 1.0f, true}, {"inf", 1.0f, true}, {"-2", 1.0f, true}, {"0", 0.0f, false}, {"1.5", 1.5f, false},
    };
    for (const auto& c : cases) {
        BQGameRemoteConfig::destroyInstance();
        engine::FileUtils::getInstance()->purgeCachedEntries();
        writeAssetPlist("BQ7/Bridge/remote_config.plist", {{"level_gems_multiplier", Value(c.text)}});
        BQGameRemoteConfig::getInstance();
        bqtest::CaptureStdout out;
        bqtest::runMainThreadQueue();
        EXPECT_FLOAT_EQ(BQGameRemoteConfig::getInstance()->getLevelGemsMultiplier(), c.expected) << c.text;
        EXPECT_EQ(out.finish().find("ERROR: BQGameRemoteConfig: level_gems_multiplier") != std::string::npos,
                  c.logged)
            << c.text;
    }
}

TEST_F(BQGameRemoteConfigTest, RatingHoursAndTheAchievementFactor)
{
    struct Case {
        const char* hours;
        const char* factor;
        int seconds;
        float multiplier;
    };
    for (const Case& c : {Case{"5", "1.5", 18000, 1.5f}, Case{"", "", 10800, 1.0f}, Case{"soon", "x", 10800, 1.0f},
                          Case{"99999999999", "0.25", 2147482800, 0.25f}, Case{"-3", "-1", 10800, 1.0f}}) {
        BQGameRemoteConfig::destroyInstance();
        engine::FileUtils::getInstance()->purgeCachedEntries();
        writeAssetPlist("BQ7/Bridge/remote_config.plist", {{"schedule_rating_time_hours", Value(c.hours)},
                                                           {"achievements_gems_multiplier", Value(c.factor)}});
        BQGameRemoteConfig* remote = BQGameRemoteConfig::getInstance();
        EXPECT_EQ(remote->getRatingIntervalSeconds(), 10800) << "3 hours until fetched";
        bqtest::runMainThreadQueue();
        EXPECT_EQ(remote->getRatingIntervalSeconds(), c.seconds) << c.hours;
        EXPECT_FLOAT_EQ(remote->getAchievementsGemsMultiplier(), c.multiplier) << c.factor;
    }
}


TEST_F(BQGameRemoteConfigTest, TheRatingLevelAndOnlyTheTextFalseTurnsTheModesNoticeOff)
{
    struct Case {
        const char* level;
        const char* modes;
        int ratingLevel;
        bool notice;
    };
    for (const Case& c : {Case{"1", "false", 1, false}, Case{"", "", 4, true}, Case{"later", "no", 4, true},
                          Case{"7", "FALSE", 7, true}, Case{"0", "true", 0, true}}) {
        BQGameRemoteConfig::destroyInstance();
        engine::FileUtils::getInstance()->purgeCachedEntries();
        writeAssetPlist("BQ7/Bridge/remote_config.plist", {{"ask_for_rating_after_level", Value(c.level)},
                                                           {"show_game_modes_alert", Value(c.modes)}});
        BQGameRemoteConfig* remote = BQGameRemoteConfig::getInstance();
        EXPECT_EQ(remote->getAskForRatingAfterLevel(), 4) << "level 4 until fetched";
        EXPECT_TRUE(remote->isShowGameModesAlert());
        bqtest::runMainThreadQueue();
        EXPECT_EQ(remote->getAskForRatingAfterLevel(), c.ratingLevel) << c.level;
        EXPECT_EQ(remote->isShowGameModesAlert(), c.notice) << c.modes;
    }
}

} // namespace
