// The map scene's own duties: catching up the campaign's achievements without banners, the entry's music and
// badge events, the player's towers given back after a challenge, and the cloud notice queued for the main loop.
#include "game/map/BQMapScene.h"

#include "engine/foundation/EventListenerCustom.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/map/BQUIMapCloudLoad.h"
#include "game/progress/BQBridgeGameServices.h"
#include "game/progress/BQGameAchievements.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"
#include "tests/game/map/MapGLTest.h"
#include "tests/game/progress/ProgressTestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using Campaign = BQGameCampaign;

const char* const kKing = "BQ7_ACHIEVEMENT_KING"; // index 54: level 16 completed
const char* const kZidadez = "BQ7_ACHIEVEMENT_ZIDADEZ"; // index 53: levels 12 to 16 with three stars

class BQMapSceneGLTest : public bqtest::MapGLTest {
protected:
    // Only the settings are written here. Each test sets up its statuses and towers first and
    // creates the scene itself, because the scene acts on them on creation or entry.
    void SetUp() override
    {
        bqtest::MapGLTest::SetUp();
        ValueVector flags;
        for (int level = 0; level <= 16; ++level) {
            // Flag 0 stands at (300, 400) and flag 16 at (620, 400); the hand's test relies on the
            // first.
            flags.push_back(bqtest::flag(level, {{"position", bqtest::point(300 + 20 * level, 400)}}));
        }
        writeAssetPlist("metagame_settings.plist",
                        {{"map", Value(ValueMap{{"flags", Value(flags)}})},
                         {"towers", Value(ValueMap{{"tower_groups", bqtest::defaultTowerGroups()}})},
                         {"achievements", Value(ValueMap{{"data", Value(ValueVector{bqtest::achievement(kKing),
                                                                                    bqtest::achievement(kZidadez)})}})}});
    }
};

TEST_F(BQMapSceneGLTest, ALevelCompletedBeforeTheMapEarnsItsAchievementOnce)
{
    for (int level = 12; level <= 16; ++level) {
        Campaign::getInstance()->setLevelStatus(level, Campaign::kCompleted);
        // Two stars at level 14 separate the two conditions: level 16 is completed, but 12 to 16
        // do not all have three stars.
        Campaign::getInstance()->setLevelStars(level, level == 14 ? 2 : 3);
    }
    BQMapScene* first = BQMapScene::create(false);
    ASSERT_NE(first, nullptr);
    BQGameAchievements* achievements = BQGameAchievements::getInstance();
    EXPECT_TRUE(achievements->isEarned(kKing));
    EXPECT_FALSE(achievements->isEarned(kZidadez)) << "level 14 has two stars";
    // A reference to the list and not a copy, so the second count below also sees what the second
    // scene reports.
    const std::vector<std::string>& reported = BQBridgeGameServices::getInstance()->getReportedAchievements();
    EXPECT_EQ(std::count(reported.begin(), reported.end(), kKing), 1);
    BQMapScene* second = BQMapScene::create(false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::count(reported.begin(), reported.end(), kKing), 1) << "again nothing";
}

TEST_F(BQMapSceneGLTest, EnteringAfterAChallengeGivesTheTowersBackPlaysItsMusicAndRefreshesTheBadges)
{
    BQGameProgress* progress = BQGameProgress::getInstance();
    BQTowerMetagameData* towers = BQTowerMetagameData::getInstance();
    // The five slots are recorded after the reset and before the challenge changes them, which
    // gives the selection that the map must restore.
    towers->resetSaveData();
    std::vector<int> before;
    for (int slot = 0; slot < 5; ++slot) before.push_back(towers->getTowerAtPosition(slot));
    towers->applyLevelTowers({{"towers", bqtest::strings({"BQ7_TOWER_ORC_DENTS"})}});
    // Without this difference the comparison after entry would pass even if nothing were given
    // back.
    ASSERT_NE(towers->getTowerAtPosition(0), before[0]) << "the challenge's towers in force";
    progress->setGameMode(2);
    int shopRefreshes = 0;
    // The listener writes to a local counter, so it has to be removed before the test ends; a
    // later event would otherwise reach a variable that is gone.
    auto* heard = engine::EventListenerCustom::create("refresh_shop_alert", [&](engine::EventCustom*) { ++shopRefreshes; });
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(heard, 1);
    runMap();
    EXPECT_EQ(progress->getGameMode(), 0);
    EXPECT_FALSE(towers->isKeepingSelection());
    for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(towers->getTowerAtPosition(slot), before[slot]) << slot;
    EXPECT_EQ(std::count(sounds->played.begin(), sounds->played.end(), "map_scene_music"), 1);
    EXPECT_EQ(shopRefreshes, 1);
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(heard);
}

TEST_F(BQMapSceneGLTest, TheFirstPlayShowsTheHandAboveTheFirstFlagAfterOneAndTwoThirdSeconds)
{
    writeSheet("hand.plist", "hand.png", {{"hand_0001.png", 40, 60}, {"hand_0002.png", 40, 60},
                                          {"map_starthere_circle.png", 80, 80}});
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("hand.plist");
    // Indexes 1 to 2 with the prefix "hand" match the frames hand_0001.png and hand_0002.png of
    // the sheet loaded above.
    writeAssetPlist("mapFlag_hand_animations.plist",
                    {{"animations", Value(ValueMap{{"mapFlag_hand_run", Value(ValueMap{{"prefix", Value("hand")},
                                                                                        {"fromIndex", Value(1)},
                                                                                        {"toIndex", Value(2)}})}})}});
    BQUtils::loadAnimationFile("mapFlag_hand_animations.plist");
    Campaign::getInstance()->setFirstPlay(true);
    Campaign::getInstance()->setLevelStatus(0, Campaign::kPending);
    BQMapScene* map = BQMapScene::create(false);
    runScene(map);
    // The hand is due at 1.667 s, so 1.6 s is just short of it.
    bqtest::stepSeconds(1.6f);
    EXPECT_EQ(map->getStartHand(), nullptr);
    EXPECT_FALSE(Campaign::getInstance()->isFirstPlay()) << "cleared by the start";
    // At 1.7 s in all the hand has been there for about 0.03 s, early enough to catch the fade
    // under way.
    bqtest::stepSeconds(0.1f);
    ASSERT_NE(map->getStartHand(), nullptr);
    EXPECT_EQ(map->getStartHand()->getParent(), map->getMapNode());
    EXPECT_EQ(map->getStartHand()->getPosition(), engine::Vec2(300.0f, 500.0f)) << "100 above flag 0";
    EXPECT_LT(map->getStartHand()->getOpacity(), 255) << "fading in";
    ASSERT_NE(map->getStartCircle(), nullptr);
    EXPECT_EQ(map->getStartCircle()->getPosition(), engine::Vec2(300.0f, 400.0f));
    // At 2.1 s the fade has had 0.43 s and must be complete, and the circle is caught at a moment
    // when it is larger than its own size.
    bqtest::stepSeconds(0.4f);
    EXPECT_EQ(map->getStartHand()->getOpacity(), 255);
    EXPECT_GT(map->getStartCircle()->getScale(), 1.0f) << "pulsing";
}

TEST_F(BQMapSceneGLTest, TheCloudNoticeFromAnotherThreadWaitsForTheMainLoopAndHoldsTheMap)
{
    BQMapScene* map = runMap();
    // The join ends the other thread before anything is checked, so a notice added directly from
    // it would already be counted. The queued one must wait for the main thread's queue.
    std::thread cloud([map] { map->addCloudAlert(); });
    cloud.join();
    // Counts the interface's children of the notice's class; each successful cast adds 1.
    const auto notices = [map] {
        int count = 0;
        for (engine::Node* child : map->getUILayer()->getChildren()) count += dynamic_cast<BQUIMapCloudLoad*>(child) != nullptr;
        return count;
    };
    EXPECT_EQ(notices(), 0) << "nothing from the cloud's thread";
    EXPECT_FALSE(map->isMenuOpen());
    bqtest::runMainThreadQueue();
    EXPECT_EQ(notices(), 1);
    EXPECT_TRUE(map->isMenuOpen());
    // While the notice holds the map, the bottom row is moved down out of view and the map counts
    // as having a menu open.
    EXPECT_EQ(map->getUILayer()->getBottomRow()->getPositionY(), -185.0f);
    EXPECT_FALSE(map->getUILayer()->isHudShown());
}

} // namespace
