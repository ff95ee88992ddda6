/*
 * Exercises the achievement records from definition to save file: progress, earning, awards,
 * conditions, snapshots and the repair of loaded data. The fixture writes a settings plist,
 * creates the singleton from it and loads a new game, so a test starts with fresh records and no
 * save waiting. Tests then change records by identifier, by table index or by Value, and watch
 * three results: the records themselves, the save request or written file, and the list reported
 * to the game services. Writes finish in the background, so finishWrites must come before a test
 * reads the file.
 */
#include "game/progress/BQGameAchievements.h"

#include "engine/foundation/FileUtils.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQBridgeGameServices.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/BQGameSave.h"
#include "tests/game/progress/ProgressTestData.h"
#include "tests/game/progress/ThreadAllocations.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

using bqtest::achievement;
using bqtest::strings;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

const char* const kSellKey = "BQ7_ACHIEVEMENT_SELL_TOWERS"; // index 7, 10 needed, reward 12
const char* const kHeroicKey = "BQ7_ACHIEVEMENT_HEROIC";    // index 11, no quantity, reward 4
const char* const kKingKey = "BQ7_ACHIEVEMENT_KING";        // index 54, 3 needed, negative reward
// Indexes are places in the built-in table, not in the plist: the first definition written below
// has index 7.
constexpr int kSellIndex = 7;
constexpr int kHeroicIndex = 11;
constexpr int kKingIndex = 54;

// Holds one set of definitions for all the tests, with three tracked achievements and one whose
// identifier the table lacks.
class BQGameAchievementsTest : public bqtest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // The entries differ on purpose: the first has all its settings, the third has no
        // quantity, and the last has a reward below zero. Between them they reach the defaults and
        // the rounding of awards.
        const ValueVector data{
            achievement(kSellKey, {{"quantity_needed", Value(10)}, {"reward", Value(12)}, {"icon", Value(3)},
                                   {"delay", Value(0.5f)}}),
            achievement("BQ7_ACHIEVEMENT_NOT_IN_THE_TABLE", {{"quantity_needed", Value(1)}}),
            achievement(kHeroicKey, {{"reward", Value(4)}}),
            achievement(kKingKey, {{"quantity_needed", Value(3)}, {"reward", Value(-20)}}),
        };
        // Capturing starts before the singleton exists, because the complaint about the unknown
        // definition is printed while it is being set up.
        bqtest::CaptureStdout out;
        writeAssetPlist("metagame_settings.plist",
                        {{"achievements", Value(ValueMap{{"data", Value(data)},
                                                         {"ui", Value(ValueMap{{"fx_earn", Value("fx")}})}})},
                         {"towers", Value(ValueMap{{"tower_groups", bqtest::defaultTowerGroups()}})}});
        // The first call creates the instance, so the plist has to be written by now.
        achievements();
        // A new game, written once.
        BQGameSave::getInstance()->load();
        _constructionLog = out.finish();
    }

    static BQGameAchievements* achievements() { return BQGameAchievements::getInstance(); }
    static const std::vector<std::string>& reported()
    {
        return BQBridgeGameServices::getInstance()->getReportedAchievements();
    }

    // What was printed during set-up, kept so that a test can look for the rejected definition.
    std::string _constructionLog;
};

TEST_F(BQGameAchievementsTest, TheTableAndTheDefinitions)
{
    EXPECT_EQ(achievements()->getAchievementIndex("BQ7_ACHIEVEMENT_VERUK_MAX"), 0);
    EXPECT_EQ(achievements()->getAchievementIndex(kSellKey), kSellIndex);
    EXPECT_EQ(achievements()->getAchievementIndex("BQ7_ACHIEVEMENT_APEX_PREDATOR"), 74);
    // An identifier outside the table gives -1, which callers must not use as a place in an array.
    EXPECT_EQ(achievements()->getAchievementIndex("BQ7_ACHIEVEMENT_NOT_IN_THE_TABLE"), -1);
    EXPECT_TRUE(achievements()->hasAchievement(kKingKey));
    EXPECT_FALSE(achievements()->hasAchievement(""));

    EXPECT_EQ(achievements()->getQuantityNeeded(kSellIndex), 10);
    EXPECT_EQ(achievements()->getQuantityNeeded(kHeroicIndex), 1) << "no \"quantity_needed\"";
    EXPECT_EQ(achievements()->getIcon(kSellIndex), 3);
    EXPECT_FLOAT_EQ(achievements()->getDelay(kSellIndex), 0.5f);
    EXPECT_FLOAT_EQ(achievements()->getDelay(kHeroicIndex), 0.0f);
    EXPECT_EQ(achievements()->getId(kKingIndex), kKingKey);
    // All four definitions are kept as read, although the save data below has records for three.
    EXPECT_EQ(achievements()->getDefinitions().size(), 4u);
    EXPECT_EQ(achievements()->getUiSettings().at("fx_earn").asString(), "fx");

    // A definition outside the table is not tracked anywhere, not even at -1.
    EXPECT_NE(_constructionLog.find("ERROR: BQGameAchievements: the definition \"BQ7_ACHIEVEMENT_NOT_IN_THE_TABLE\""),
              std::string::npos);
    // Records exist for achievements that are in the table and also have a definition, keyed by
    // identifier. Table entries without a definition are not saved.
    const ValueMap saved = achievements()->getSaveData();
    EXPECT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved.count("BQ7_ACHIEVEMENT_NOT_IN_THE_TABLE"), 0u);
    EXPECT_TRUE(bqtest::sameMap(saved.at(kSellKey).asValueMap(), {{"id", Value(kSellKey)},
                                                                  {"earned", Value(false)},
                                                                  {"award_collected", Value(false)},
                                                                  {"quantity_current", Value(0)},
                                                                  {"conditions", Value(ValueVector())}}));
}

TEST_F(BQGameAchievementsTest, ProgressIsClampedEarnsOnceAndReportsIt)
{
    // 8 of the 10 needed: the progress counts and a save is requested, but nothing is written or
    // reported yet.
    achievements()->addProgress(kSellKey, 8);
    EXPECT_EQ(achievements()->getQuantityCurrent(kSellIndex), 8);
    EXPECT_FALSE(achievements()->isEarned(kSellIndex));
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());

    // 8 + 5 = 13 is cut to the 10 needed. This call uses the index and the one before it the
    // identifier, and both reach the same record.
    achievements()->addProgress(kSellIndex, 5);
    EXPECT_EQ(achievements()->getQuantityCurrent(kSellIndex), 10);
    EXPECT_TRUE(achievements()->isEarned(kSellKey));
    EXPECT_EQ(reported(), std::vector<std::string>{kSellKey});
    // Earning wrote the save at once.
    EXPECT_FALSE(BQGameSave::getInstance()->isSaveRequested());
    // Waits for the background write, without which the file could still be the old one.
    BQGameSave::getInstance()->finishWrites();
    const ValueMap file = engine::FileUtils::getInstance()->getValueMapFromFile(writablePath() + "save_data.plist");
    EXPECT_TRUE(file.at("achievements").asValueMap().at(kSellKey).asValueMap().at("earned").asBool());

    achievements()->addProgress(kSellKey, 3);
    EXPECT_EQ(achievements()->getQuantityCurrent(kSellIndex), 10);
    EXPECT_FALSE(BQGameSave::getInstance()->isSaveRequested()) << "an earned, complete achievement asks for nothing";
    EXPECT_EQ(reported().size(), 1u);
}

TEST_F(BQGameAchievementsTest, EarnedDirectlyBelowItsQuantityItStillCountsButIsNotEarnedAgain)
{
    // Earning directly sets the flag and leaves the quantity at 0, below the 3 needed.
    achievements()->earn(kKingKey, false);
    EXPECT_TRUE(achievements()->isEarned(kKingIndex));
    // The direct earning requested its own save and wrote it.
    BQGameSave::getInstance()->finishWrites();
    const ValueMap file = engine::FileUtils::getInstance()->getValueMapFromFile(writablePath() + "save_data.plist");
    EXPECT_TRUE(file.at("achievements").asValueMap().at(kKingKey).asValueMap().at("earned").asBool());
    // A list adds the amount once for each entry, so naming the same key twice takes the quantity
    // from 0 to 2. The record is already earned, and this progress asks for no save.
    achievements()->addProgress(Value(ValueVector{Value(kKingKey), Value(kKingKey)}), 1);
    EXPECT_EQ(achievements()->getQuantityCurrent(kKingIndex), 2);
    EXPECT_FALSE(BQGameSave::getInstance()->isSaveRequested());
    EXPECT_EQ(reported(), std::vector<std::string>{kKingKey});
    // Earning again, even with a banner asked for, must not report a second time.
    achievements()->earn(kKingIndex, true);
    EXPECT_EQ(reported().size(), 1u);
}

TEST_F(BQGameAchievementsTest, WithoutAQuantityTheFirstReportEarnsIt)
{
    // The quantity needed defaults to 1, so any progress earns it. The amount of 7 is not stored,
    // and the quantity stays at 0.
    achievements()->addProgress(Value(kHeroicKey), 7);
    EXPECT_TRUE(achievements()->isEarned(kHeroicKey));
    EXPECT_EQ(achievements()->getQuantityCurrent(kHeroicIndex), 0);
}

TEST_F(BQGameAchievementsTest, UnknownIdentifiersAndUntrackedAchievementsAreIgnored)
{
    bqtest::CaptureStdout out;
    achievements()->addProgress("BQ7_ACHIEVEMENT_NOT_IN_THE_TABLE", 1);
    achievements()->addProgress(0, 1); // in the table, but without a definition
    achievements()->earn("BQ7_ACHIEVEMENT_NOT_IN_THE_TABLE", true);
    // -1 is what a failed lookup returns, so it has to be ignored like an unknown identifier.
    achievements()->earn(-1, true);
    EXPECT_NE(out.finish().find("ERROR: BQGameAchievements::addProgress: unknown achievement"), std::string::npos);
    EXPECT_FALSE(achievements()->isEarned("BQ7_ACHIEVEMENT_NOT_IN_THE_TABLE"));
    EXPECT_FALSE(achievements()->isEarned(0));
    // Ignored calls leave no trace: no report, no save request and no extra record.
    EXPECT_TRUE(reported().empty());
    EXPECT_FALSE(BQGameSave::getInstance()->isSaveRequested());
    EXPECT_EQ(achievements()->getSaveData().size(), 3u);
}

TEST_F(BQGameAchievementsTest, AwardsAreMultiplesOfFiveAndPaidOnce)
{
    // The reward is multiplied first and then cut down to a multiple of 5, so 12 × 1.0 gives 10.
    EXPECT_EQ(achievements()->getAwardGems(kSellIndex), 10) << "12 with the multiplier 1.0";
    EXPECT_EQ(achievements()->getAwardGems(kHeroicIndex), 0) << "4 rounds down to 0";
    EXPECT_EQ(achievements()->getAwardGems(kKingIndex), 0) << "a negative reward pays nothing";

    // The order matters: the file is written before the config instance is created, and the
    // main-thread queue runs before the fetched values are applied. The multiplier arrives as text
    // and is used as a number: 12 × 1.5 = 18, which becomes 15.
    writeAssetPlist("BQ7/Bridge/remote_config.plist", {{"achievements_gems_multiplier", Value("1.5")}});
    BQGameRemoteConfig::getInstance();
    bqtest::runMainThreadQueue();
    BQGameRemoteConfig::getInstance()->applyFetchedValues();
    EXPECT_EQ(achievements()->getAwardGems(kSellIndex), 15) << "18 truncated to 15";

    bqtest::EventLog events({"on_gems_change", "refresh_shop_alert"});
    // The second call finds the award already collected, so it pays nothing and posts nothing. The
    // third award is worth 0 gems, yet collecting it still posts its two events: 2 + 0 + 2 = 4.
    achievements()->collectAward(kSellIndex);
    achievements()->collectAward(kSellIndex);
    achievements()->collectAward(kKingIndex);
    EXPECT_TRUE(achievements()->isAwardCollected(kSellIndex));
    EXPECT_EQ(BQGameProgress::getInstance()->getGems(), 15);
    EXPECT_EQ(events.posted().size(), 4u) << "one pair for each collected award";
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
}

TEST_F(BQGameAchievementsTest, ConditionsAndResetsKeepEarnedAndCollected)
{
    // Conditions are appended in the order they are added, and each list belongs to one
    // achievement.
    achievements()->addCondition(kSellIndex, Value(4));
    achievements()->addCondition(kSellIndex, Value(6));
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
    EXPECT_EQ(achievements()->getConditions(kSellIndex), (ValueVector{Value(4), Value(6)}));

    // Reaches the quantity of 10 in one step, so the record is earned before its award is
    // collected and its progress reset.
    achievements()->addProgress(kSellKey, 10);
    achievements()->collectAward(kSellIndex);
    // Clears the quantity and the conditions of the listed achievements but leaves both flags, so
    // a reset cannot make an award payable again. The unknown identifier in the list does no harm.
    achievements()->resetProgress(Value(ValueVector{Value(kSellKey), Value("BQ7_ACHIEVEMENT_NOT_IN_THE_TABLE")}));
    EXPECT_EQ(achievements()->getQuantityCurrent(kSellIndex), 0);
    EXPECT_TRUE(achievements()->getConditions(kSellIndex).empty());
    EXPECT_TRUE(achievements()->isEarned(kSellIndex));
    EXPECT_TRUE(achievements()->isAwardCollected(kSellIndex));

    // Unlike resetProgress, this puts the records back to their starting state, flags included.
    achievements()->resetSaveData();
    EXPECT_FALSE(achievements()->isEarned(kSellIndex));
    EXPECT_FALSE(achievements()->isAwardCollected(kSellIndex));
}

TEST_F(BQGameAchievementsTest, ASnapshotKeepsTheRecordsAsTheyWereWhenItWasTaken)
{
    achievements()->addProgress(kKingKey, 1);
    achievements()->addCondition(kSellIndex, Value(3));
    // Returns a function that builds the map when it is called, from the records as they are at
    // this moment. The three changes that follow must not reach it.
    const auto later = achievements()->getSaveDataLater();
    achievements()->addProgress(kKingKey, 1);
    achievements()->addCondition(kSellIndex, Value(5));
    achievements()->earn(kHeroicKey, false);

    const ValueMap then = later();
    EXPECT_EQ(then.at(kKingKey).asValueMap().at("quantity_current").asInt(), 1);
    EXPECT_EQ(then.at(kSellKey).asValueMap().at("conditions").asValueVector(), ValueVector{Value(3)});
    EXPECT_FALSE(then.at(kHeroicKey).asValueMap().at("earned").asBool());
    const ValueMap now = achievements()->getSaveData();
    EXPECT_EQ(now.at(kKingKey).asValueMap().at("quantity_current").asInt(), 2);
    EXPECT_EQ(now.at(kSellKey).asValueMap().at("conditions").asValueVector(), (ValueVector{Value(3), Value(5)}));
    EXPECT_TRUE(now.at(kHeroicKey).asValueMap().at("earned").asBool());
    // Calling the function again gives the same map, so using it does not consume the snapshot.
    EXPECT_TRUE(bqtest::sameMap(later(), then)) << "a snapshot is taken once";
}

// An achievement is earned inside a level's step, and earning saves at once: the records go to the writer as they
// are, so however much they hold, the step copies none of it.
TEST_F(BQGameAchievementsTest, EarningSavesWithoutCopyingTheRecordsOnTheEarningThread)
{
    // Counts the heap allocations this thread makes during one earning. Earlier writes are
    // finished first so they do not overlap the measurement, and the new write is finished before
    // returning, outside the counted span.
    const auto earnCost = [](const char* id) {
        BQGameSave::getInstance()->finishWrites();
        const long before = bqtest::threadAllocations();
        achievements()->earn(id, false);
        const long cost = bqtest::threadAllocations() - before;
        BQGameSave::getInstance()->finishWrites();
        return cost;
    };
    const long plain = earnCost(kHeroicKey);
    constexpr int kConditions = 300;
    // The text is too long for a string's in-place storage, so copying one condition would cost at
    // least one allocation and copying them all at least 300. They are added outside the counted
    // span.
    for (int i = 0; i < kConditions; ++i) {
        achievements()->addCondition(kKingIndex, Value("a counted value too long to be kept in place " + std::to_string(i)));
    }
    // Earns a different achievement, because the first is already earned. The conditions belong to
    // a third one, so a copy of any record in the save would show up here.
    const long withConditions = earnCost(kSellKey);
    // A counter that never moved would make the next check pass for nothing.
    EXPECT_GT(plain, 0) << "the allocations are counted";
    // The limit of 30 leaves room for small differences between two earnings and is still far
    // below the 300 or more that copying would add.
    EXPECT_LT(withConditions - plain, 30) << plain << " allocations, then " << withConditions;

    // The file holds all of it nonetheless.
    const ValueMap file = engine::FileUtils::getInstance()->getValueMapFromFile(writablePath() + "save_data.plist");
    const ValueMap& saved = file.at("achievements").asValueMap();
    EXPECT_EQ(saved.at(kKingKey).asValueMap().at("conditions").asValueVector().size(), static_cast<size_t>(kConditions));
    EXPECT_TRUE(saved.at(kSellKey).asValueMap().at("earned").asBool());
    EXPECT_TRUE(saved.at(kHeroicKey).asValueMap().at("earned").asBool());
}

TEST_F(BQGameAchievementsTest, SavedRecordsComeBackAndDamagedOnesAreRepaired)
{
    achievements()->addProgress(kSellKey, 4);
    achievements()->addCondition(kSellIndex, Value(2));
    achievements()->addProgress(kHeroicKey, 1);
    achievements()->collectAward(kHeroicIndex);
    const ValueMap saved = achievements()->getSaveData();
    // The next achievements() call creates a new instance with starting records, so what the check
    // sees can have come from the loaded map alone.
    BQGameAchievements::destroyInstance();
    achievements()->loadSaveData(saved);
    EXPECT_TRUE(bqtest::sameMap(achievements()->getSaveData(), saved));
    // The single report is from the earning above; loading an earned record adds no other.
    EXPECT_TRUE(reported().size() == 1u) << "loading reports nothing again";

    BQGameAchievements::destroyInstance();
    // Each entry breaks something different: an unknown key, an inner identifier that contradicts
    // its key, a quantity above the 10 needed, one below zero, conditions of the wrong type, and a
    // record that is not a map.
    ValueMap damaged{
        {"BQ7_ACHIEVEMENT_NOT_IN_THE_TABLE", Value(ValueMap{{"earned", Value(true)}})},
        {kSellKey, Value(ValueMap{{"id", Value(kKingKey)}, {"quantity_current", Value(999)}, {"earned", Value(true)}})},
        {kKingKey, Value(ValueMap{{"quantity_current", Value(-6)}, {"conditions", Value("not a list")}})},
        {kHeroicKey, Value("not a record")},
    };
    achievements()->loadSaveData(damaged);
    const ValueMap loaded = achievements()->getSaveData();
    // The unknown key is dropped, and the three tracked records are there whatever state their
    // data was in.
    EXPECT_EQ(loaded.size(), 3u);
    // The map's key wins over the inner identifier, 999 is cut to 10, and the missing fields take
    // their starting values.
    EXPECT_TRUE(bqtest::sameMap(loaded.at(kSellKey).asValueMap(), {{"id", Value(kSellKey)},
                                                                   {"earned", Value(true)},
                                                                   {"award_collected", Value(false)},
                                                                   {"quantity_current", Value(10)},
                                                                   {"conditions", Value(ValueVector())}}));
    // -6 is raised to 0, the lower end of the range.
    EXPECT_EQ(achievements()->getQuantityCurrent(kKingIndex), 0);
    EXPECT_FALSE(achievements()->isEarned(kHeroicIndex)) << "a record that is not a map keeps the current one";
}

} // namespace
