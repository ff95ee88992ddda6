#include "game/progress/BQGameProgress.h"

#include "game/progress/BQGameAchievements.h"
#include "game/progress/BQGameAnalytics.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameSave.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

class BQGameProgressTest : public bqtest::GameTest {};

TEST_F(BQGameProgressTest, GemsChangeWithTwoEventsInOrderAndASaveRequest)
{
    bqtest::EventLog events({"on_gems_change", "refresh_shop_alert"});
    BQGameProgress* progress = BQGameProgress::getInstance();
    progress->addGems(50);
    progress->addGems(0);
    progress->addGems(-80);
    EXPECT_EQ(progress->getGems(), -30);
    EXPECT_EQ(events.posted(), (std::vector<std::string>{"on_gems_change", "refresh_shop_alert", "on_gems_change",
                                                         "refresh_shop_alert", "on_gems_change",
                                                         "refresh_shop_alert"}));
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
}

TEST_F(BQGameProgressTest, ANewGameHasTheDefaultTowersAndFirstHeroWithTheFifthSlotLocked)
{
    BQGameProgress* progress = BQGameProgress::getInstance();
    for (int tower = 0; tower < 4; ++tower) EXPECT_TRUE(progress->isTowerUnlocked(tower)) << tower;
    EXPECT_FALSE(progress->isTowerUnlocked(4));
    EXPECT_FALSE(progress->isTowerUnlocked(5));
    EXPECT_TRUE(progress->isHeroUnlocked(0));
    EXPECT_FALSE(progress->isHeroUnlocked(1));
    EXPECT_FALSE(progress->isQuickMenuBottomUnlocked());
    EXPECT_EQ(progress->getGameMode(), 0);
    progress->setGameMode(2);
    EXPECT_EQ(progress->getGameMode(), 2);
}

TEST_F(BQGameProgressTest, ARewardNamingNoTowerUnlocksNothing)
{
    BQGameProgress* progress = BQGameProgress::getInstance();
    bqtest::CaptureStdout out;
    progress->applyLevelReward(
        {{"tower_unlocks", Value(ValueVector{Value("BQ7_TOWER_NONE"), Value("BQ7_TOWER_GOBLIRANGS")})}});
    EXPECT_NE(out.finish().find("ERROR: BQGameProgress: reward unlocks \"BQ7_TOWER_NONE\""), std::string::npos);
    EXPECT_FALSE(progress->isTowerUnlocked(-1));
    EXPECT_TRUE(progress->isTowerUnlocked(4));
}

TEST_F(BQGameProgressTest, CampaignWinsAndStars)
{
    bqtest::EventLog events({"on_stars_change"});
    BQGameCampaign* campaign = BQGameCampaign::getInstance();
    EXPECT_FALSE(campaign->isLevelCompleted(3));
    EXPECT_EQ(campaign->getLevelStatus(3), BQGameCampaign::kInactive);

    campaign->setLevelCompleted(3, 2);
    EXPECT_EQ(campaign->getLevelStatus(3), BQGameCampaign::kFirstWin);
    EXPECT_EQ(campaign->getLevelStars(3), 2);
    EXPECT_TRUE(campaign->isLevelCompleted(3));
    EXPECT_EQ(events.posted().size(), 1u);

    // A challenge win marks the level for its animation; it is not a completed campaign level until then.
    campaign->setHeroicCompleted(3);
    EXPECT_EQ(campaign->getLevelStatus(3), BQGameCampaign::kHeroicWin);
    EXPECT_TRUE(campaign->isHeroicCompleted(3));
    EXPECT_FALSE(campaign->isLevelCompleted(3));
    campaign->setIronCompleted(3, false);
    EXPECT_TRUE(campaign->isIronCompleted(3));
    EXPECT_EQ(campaign->getLevelStatus(3), BQGameCampaign::kHeroicWin);
    // Only the first heroic win counts.
    campaign->setIronCompleted(4);
    campaign->setHeroicCompleted(3);
    EXPECT_EQ(campaign->getLevelStatus(3), BQGameCampaign::kHeroicWin);
    EXPECT_EQ(campaign->getLevelStatus(4), BQGameCampaign::kIronWin);
}

TEST_F(BQGameProgressTest, AchievementProgressIsClampedToItsGoalAndEarned)
{
    ValueVector data;
    data.emplace_back(ValueMap{{"id", Value("BQ7_ACHIEVEMENT_SELL_TOWERS")}, {"quantity_needed", Value(10)}});
    data.emplace_back(ValueMap{{"id", Value("BQ7_ACHIEVEMENT_HEROIC")}, {"quantity_needed", Value(1)}});
    writeAssetPlist("metagame_settings.plist", {{"achievements", Value(ValueMap{{"data", Value(data)}})}});

    BQGameAchievements* achievements = BQGameAchievements::getInstance();
    const int sell = achievements->getAchievementIndex("BQ7_ACHIEVEMENT_SELL_TOWERS");
    EXPECT_EQ(sell, 7);
    EXPECT_EQ(achievements->getAchievementIndex("BQ7_ACHIEVEMENT_APEX_PREDATOR"), 74);
    achievements->addProgress("BQ7_ACHIEVEMENT_SELL_TOWERS", 4);
    achievements->addProgress(sell, 4);
    EXPECT_EQ(achievements->getProgress(sell), 8);
    EXPECT_FALSE(achievements->isEarned(sell));
    achievements->addProgress(Value(ValueVector{Value("BQ7_ACHIEVEMENT_SELL_TOWERS"), Value("BQ7_ACHIEVEMENT_HEROIC")}), 5);
    EXPECT_EQ(achievements->getProgress(sell), 10);
    EXPECT_TRUE(achievements->isEarned(sell));
    EXPECT_TRUE(achievements->isEarned(11));

    achievements->resetProgress(Value("BQ7_ACHIEVEMENT_SELL_TOWERS"));
    EXPECT_EQ(achievements->getProgress(sell), 0);
    EXPECT_FALSE(achievements->isEarned(sell));
    EXPECT_TRUE(achievements->isEarned(11));

    bqtest::CaptureStdout out;
    achievements->addProgress("BQ7_ACHIEVEMENT_NOT_THERE", 1);
    achievements->addProgress(75, 1);
    const std::string text = out.finish();
    EXPECT_NE(text.find("ERROR: BQGameAchievements::addProgress: unknown achievement \"BQ7_ACHIEVEMENT_NOT_THERE\""),
              std::string::npos);
    EXPECT_NE(text.find("ERROR: BQGameAchievements::addProgress: no achievement 75"), std::string::npos);
}

TEST_F(BQGameProgressTest, AnalyticsCollectionIsRecorded)
{
    EXPECT_FALSE(BQGameAnalytics::getInstance()->isCollectionEnabled());
    bqtest::CaptureStdout out;
    BQGameAnalytics::getInstance()->enableCollection();
    EXPECT_NE(out.finish().find("Analytics: data collection on"), std::string::npos);
    EXPECT_TRUE(BQGameAnalytics::getInstance()->isCollectionEnabled());
}

} // namespace
