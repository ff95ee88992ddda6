/*
 * Checks the player's gems and game mode and the unlocks that follow from the level rewards:
 * towers, tower levels, heroes, the quick menu slot and upgrade points. The unlocks are not saved
 * but worked out from the reward list, up to the last level the campaign has completed, at the
 * first use of the progress instance and on each refresh. Tests therefore set the campaign's
 * statuses before they first touch the progress. Only the gems go into the save data.
 */
#include "game/progress/BQGameProgress.h"

#include "game/app/BQGameUpgrades.h"
#include "game/progress/BQGameAnalytics.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameSave.h"
#include "tests/game/progress/ProgressTestData.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <filesystem>

using bqtest::flag;
using bqtest::strings;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

const char* const kArchers = "BQ7_TOWER_SHADOW_ARCHERS"; // index 0
const char* const kOrcs = "BQ7_TOWER_ORC_DENTS";         // index 1
const char* const kRockets = "BQ7_TOWER_ROCKET_RIDERS";  // index 2

class BQGameProgressTest : public bqtest::GameTest {
protected:
    // The upgrade points of the entries are 1, 2 and 4, so the sum tells how many entries were
    // applied: 1, 3 or 7. The tower level limit rises from 2 to 3 with entry 1, and entry 2 does
    // not mention it.
    void SetUp() override
    {
        GameTest::SetUp();
        // Entry 0: two towers at two levels and the first hero; entry 1: rockets, three levels and an
        // unknown tower; entry 2: the fifth slot, a second hero and an unknown one; entry 3 is empty.
        const ValueVector rewards{
            Value(ValueMap{{"tower_unlocks", strings({kArchers, kOrcs})},
                           {"heroes_unlocks", strings({"BQ7_HERO_VERUK"})},
                           {"max_tower_unlock", Value(2)},
                           {"upgrade_points", Value(1)}}),
            Value(ValueMap{{"tower_unlocks", strings({kRockets, "BQ7_TOWER_NOT_A_TOWER"})},
                           {"max_tower_unlock", Value(3)},
                           {"upgrade_points", Value(2)}}),
            Value(ValueMap{{"unlock_quickmenu_bottom", Value(true)},
                           {"heroes_unlocks", strings({"BQ7_HERO_ASRA", "BQ7_HERO_NOBODY"})},
                           {"upgrade_points", Value(4)}}),
            Value(ValueMap()),
        };
        // Each tower has four levels, one more than the rewards ever open, so the tests can check
        // that the fourth stays locked.
        const ValueVector groups{bqtest::towerGroup(kArchers, 4), bqtest::towerGroup(kOrcs, 4),
                                 bqtest::towerGroup(kRockets, 4)};
        // The costs 3 and 5 differ so that the points left over show which upgrades are active.
        const ValueVector upgrades{Value(ValueMap{{"upgrade_type", Value("BQ7_UPGRADE_POWER_EXTRA_IMPACTS")},
                                                  {"cost", Value(3)}}),
                                   Value(ValueMap{{"upgrade_type", Value("BQ7_UPGRADE_HEROES_SECOND_WIND")},
                                                  {"cost", Value(5)}})};
        writeAssetPlist(
            "metagame_settings.plist",
            {{"level_rewards", Value(ValueMap{{"rewards", Value(rewards)}})},
             {"map", Value(ValueMap{{"flags", Value(ValueVector{flag(0), flag(1), flag(2), flag(3)})}})},
             {"towers", Value(ValueMap{{"tower_groups", Value(groups)}})},
             {"upgrades", Value(ValueMap{{"upgrades", Value(upgrades)}})}});
    }

    static BQGameProgress* progress() { return BQGameProgress::getInstance(); }
    static BQGameCampaign* campaign() { return BQGameCampaign::getInstance(); }
};

TEST_F(BQGameProgressTest, GemsChangeWithTwoEventsInOrderAndASaveRequest)
{
    // Adding 0 posts both events as well, and the gems may go below zero: 50 + 0 - 80 leaves -30.
    bqtest::EventLog events({"on_gems_change", "refresh_shop_alert"});
    progress()->addGems(50);
    progress()->addGems(0);
    progress()->addGems(-80);
    EXPECT_EQ(progress()->getGems(), -30);
    EXPECT_EQ(events.posted(), (std::vector<std::string>{"on_gems_change", "refresh_shop_alert", "on_gems_change",
                                                         "refresh_shop_alert", "on_gems_change",
                                                         "refresh_shop_alert"}));
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
    EXPECT_FALSE(std::filesystem::exists(writablePath() + "save_data.plist")) << "a request is not a save";
}

TEST_F(BQGameProgressTest, WithNothingCompletedOnlyTheFirstRewardApplies)
{
    // Completing level 0 as the campaign's first level adds no entry: entry i needs level i completed.
    EXPECT_TRUE(progress()->isTowerUnlocked(0));
    EXPECT_TRUE(progress()->isTowerUnlocked(1));
    EXPECT_FALSE(progress()->isTowerUnlocked(2));
    // The limit of entry 0 is 2, so the second level of an unlocked tower is open and the third is
    // not.
    EXPECT_TRUE(progress()->isTowerKeyUnlocked("BQ7_TOWER_ORC_DENTS_2"));
    EXPECT_FALSE(progress()->isTowerKeyUnlocked("BQ7_TOWER_ORC_DENTS_3"));
    EXPECT_TRUE(progress()->isHeroUnlocked(0));
    EXPECT_FALSE(progress()->isHeroUnlocked(1));
    EXPECT_FALSE(progress()->isQuickMenuBottomUnlocked());
    EXPECT_EQ(progress()->getFreeUpgradePoints(), 1);
    EXPECT_EQ(progress()->getGameMode(), 0);
}

TEST_F(BQGameProgressTest, TheStoreFollowsTheCampaignAtItsFirstUseAndOnEachRefresh)
{
    // Both statuses are set before progress() is first called, because that call reads them. Level
    // 2 is the last completed level, so entries 0 to 2 apply even though level 0 was never
    // completed.
    campaign()->setLevelStatus(1, BQGameCampaign::kCompleted);
    campaign()->setLevelStatus(2, BQGameCampaign::kMoreStars);
    EXPECT_TRUE(progress()->isQuickMenuBottomUnlocked());
    EXPECT_TRUE(progress()->isHeroUnlocked(1));
    EXPECT_TRUE(progress()->isTowerKeyUnlocked("BQ7_TOWER_ROCKET_RIDERS_3"));
    // The tower level limit is shared. Entry 0 unlocked this tower with a limit of 2, and entry 1
    // raises it to 3 for all the unlocked towers.
    EXPECT_TRUE(progress()->isTowerKeyUnlocked("BQ7_TOWER_SHADOW_ARCHERS_3"));
    EXPECT_FALSE(progress()->isTowerKeyUnlocked("BQ7_TOWER_ROCKET_RIDERS_4"));
    EXPECT_EQ(progress()->getFreeUpgradePoints(), 7);

    progress()->addGems(40);
    progress()->setGameMode(1);
    // A refresh starts over instead of adding to what is there. With entries 0 and 1 the points
    // are 1 + 2 = 3, and what entry 2 gave is taken back; gems and game mode are not part of the
    // rewards and stay.
    progress()->refreshLevelRewards(1);
    EXPECT_FALSE(progress()->isQuickMenuBottomUnlocked());
    EXPECT_FALSE(progress()->isHeroUnlocked(1));
    EXPECT_EQ(progress()->getFreeUpgradePoints(), 3);
    EXPECT_EQ(progress()->getGems(), 40);
    EXPECT_EQ(progress()->getGameMode(), 1);
    // Past the end of the list nothing more applies.
    progress()->refreshLevelRewards(50);
    EXPECT_EQ(progress()->getFreeUpgradePoints(), 7);
}

TEST_F(BQGameProgressTest, UnknownRewardKeysAreSkippedAndNeverReadAsATowerOrHero)
{
    bqtest::CaptureStdout out;
    progress()->refreshLevelRewards(2);
    const std::string text = out.finish();
    EXPECT_NE(text.find("ERROR: BQGameProgress: the reward unlocks the unknown tower \"BQ7_TOWER_NOT_A_TOWER\""),
              std::string::npos);
    EXPECT_NE(text.find("ERROR: BQGameProgress: the reward unlocks the unknown hero \"BQ7_HERO_NOBODY\""),
              std::string::npos);
    // An unknown name must leave no mark on index -1, or a later lookup that ends there would read
    // as unlocked.
    EXPECT_FALSE(progress()->isTowerUnlocked(-1));
    EXPECT_FALSE(progress()->isHeroUnlocked(-1));
    // The rockets stand in the same list as the unknown tower and are still unlocked.
    EXPECT_TRUE(progress()->isTowerUnlocked(2));

    // One entry applied by hand: the known key still counts.
    progress()->applyLevelReward({{"tower_unlocks", strings({"BQ7_TOWER_NONE", "BQ7_TOWER_GOBLIRANGS"})}});
    EXPECT_FALSE(progress()->isTowerUnlocked(-1));
    EXPECT_TRUE(progress()->isTowerUnlocked(4));
}

TEST_F(BQGameProgressTest, UnlockLevelsAndRewardEntries)
{
    // Unlock levels count from 1 while entries count from 0: entry 0 gives 1 and entry 1 gives 2.
    // A tower or hero that no entry names gives -1.
    EXPECT_EQ(progress()->getTowerUnlockLevel(0), 1);
    EXPECT_EQ(progress()->getTowerUnlockLevel(2), 2);
    EXPECT_EQ(progress()->getTowerUnlockLevel(5), -1);
    EXPECT_EQ(progress()->getHeroUnlockLevel(1), 3);
    EXPECT_EQ(progress()->getHeroUnlockLevel(3), -1);

    EXPECT_TRUE(progress()->hasLevelReward(2));
    EXPECT_FALSE(progress()->hasLevelReward(3)) << "an empty entry is no reward";
    EXPECT_FALSE(progress()->hasLevelReward(4));
    EXPECT_FALSE(progress()->hasLevelReward(-1));
    EXPECT_EQ(progress()->getLevelReward(1).at("max_tower_unlock").asInt(), 3);
    // An index past the list gives an empty map, so a caller can look for keys without checking
    // the range first.
    EXPECT_TRUE(progress()->getLevelReward(9).empty());
}

TEST_F(BQGameProgressTest, AModeRuleLimitsTowerLevelsUntilTheMapRestoresThem)
{
    // Completing level 1 brings the tower level limit to 3, which leaves room for the rule to
    // lower it.
    campaign()->setLevelStatus(1, BQGameCampaign::kCompleted);
    ASSERT_TRUE(progress()->isTowerKeyUnlocked("BQ7_TOWER_ORC_DENTS_3"));
    progress()->applyModeRules({{"towers", strings({kArchers})}});
    EXPECT_TRUE(progress()->isTowerKeyUnlocked("BQ7_TOWER_ORC_DENTS_3")) << "a rule without the key changes nothing";
    // Restoring when no rule has set a limit must keep the 3 from the rewards.
    progress()->restoreTowerLevels();
    EXPECT_TRUE(progress()->isTowerKeyUnlocked("BQ7_TOWER_ORC_DENTS_3"));

    // The rule lowers the limit from 3 to 2 for all three towers: their second level stays open
    // and the third is locked until the restore.
    progress()->applyModeRules({{"max_tower_level", Value(2)}});
    for (const char* tower : {kArchers, kOrcs, kRockets}) {
        EXPECT_TRUE(progress()->isTowerKeyUnlocked(std::string(tower) + "_2")) << tower;
        EXPECT_FALSE(progress()->isTowerKeyUnlocked(std::string(tower) + "_3")) << tower;
    }
    progress()->restoreTowerLevels();
    EXPECT_TRUE(progress()->isTowerKeyUnlocked("BQ7_TOWER_ROCKET_RIDERS_3"));
    // Restoring again keeps what is there.
    progress()->restoreTowerLevels();
    EXPECT_TRUE(progress()->isTowerKeyUnlocked("BQ7_TOWER_ROCKET_RIDERS_3"));
}

TEST_F(BQGameProgressTest, FreeUpgradePointsCountOnlyTheActiveUpgrades)
{
    campaign()->setLevelStatus(2, BQGameCampaign::kCompleted);
    EXPECT_EQ(progress()->getFreeUpgradePoints(), 7);
    // This upgrade costs 3, so 7 - 3 = 4 points are left. No refresh is needed for the change to
    // show.
    BQGameUpgrades::getInstance()->setUpgradeActive(22, true);
    EXPECT_EQ(progress()->getFreeUpgradePoints(), 4);
    BQGameUpgrades::getInstance()->setUpgradeActive(36, true);
    // Only entry 0 applies now and gives 1 point, while the two active upgrades cost 3 + 5 = 8,
    // which leaves -7. The upgrades stay active.
    progress()->refreshLevelRewards(0);
    EXPECT_EQ(progress()->getFreeUpgradePoints(), -7) << "points taken away can leave a debt";
}

TEST_F(BQGameProgressTest, SaveDataHoldsTheGemsAndAResetKeepsThem)
{
    progress()->loadSaveData({{"gems", Value(125)}});
    EXPECT_TRUE(bqtest::sameMap(progress()->getSaveData(), {{"gems", Value(125)}}));
    // Loading sets the gems rather than adding to them, and a save without the key gives 0.
    progress()->loadSaveData({});
    EXPECT_EQ(progress()->getGems(), 0);
    progress()->loadSaveData({{"gems", Value(60)}});

    campaign()->setLevelStatus(2, BQGameCampaign::kCompleted);
    progress()->refreshLevelRewards(2);
    // The campaign is reset first because the rewards follow its completed levels. With none left
    // only entry 0 applies, which gives 1 point and neither the rockets nor the quick menu slot.
    campaign()->resetSaveData();
    progress()->resetSaveData();
    EXPECT_EQ(progress()->getGems(), 60);
    EXPECT_FALSE(progress()->isQuickMenuBottomUnlocked());
    EXPECT_FALSE(progress()->isTowerUnlocked(2));
    EXPECT_EQ(progress()->getFreeUpgradePoints(), 1);
}

TEST_F(BQGameProgressTest, AnalyticsCollectionIsRecorded)
{
    // Collection starts switched off and stays so until it is enabled by a call, which also prints
    // a line.
    EXPECT_FALSE(BQGameAnalytics::getInstance()->isCollectionEnabled());
    bqtest::CaptureStdout out;
    BQGameAnalytics::getInstance()->enableCollection();
    EXPECT_NE(out.finish().find("Analytics: data collection on"), std::string::npos);
    EXPECT_TRUE(BQGameAnalytics::getInstance()->isCollectionEnabled());
}

} // namespace
