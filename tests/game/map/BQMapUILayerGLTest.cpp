// The map's interface layer: the rows on the safe area, slides that wait for the tutorial, the badges' rules,
// buttons that act only while no menu is open, one title size for the whole row, and the re-labelling.
#include "game/map/BQMapUILayer.h"

#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/app/BQLocalization.h"
#include "game/gui/BQUITooltip.h"
#include "game/map/BQUIMapButtonAlert.h"
#include "game/map/BQUIMapHUD.h"
#include "game/rooms/upgrades/BQUIMapUpgrades.h"
#include "game/progress/BQGameAchievements.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"
#include "game/rooms/towers/BQUIMapTowerRoom.h"
#include "tests/game/map/MapGLTest.h"
#include "tests/game/progress/ProgressTestData.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

// SetUp puts both in the achievements table with kCollected first, so the badge test can show that
// an award waiting behind a collected one is still found.
const char* const kEarned = "BQ7_ACHIEVEMENT_SELL_TOWERS";
const char* const kCollected = "BQ7_ACHIEVEMENT_HEROIC";

// Writes the sheet and settings the interface layer reads, on top of the map fixture. Each test
// calls runMap() itself, so that it can first change the device, the save or the strings that the
// layer is built from.
class BQMapUILayerGLTest : public bqtest::MapGLTest {
protected:
    void SetUp() override
    {
        bqtest::MapGLTest::SetUp();
        // The sheet has to be written before the frame cache loads it below. The four numbered
        // button frames and the hero button are 140 by 100, so the badge spots checked later,
        // (105, 84) and (100, 77), fall inside the upper right part of a button.
        writeSheet("interface.plist", "interface.png",
                   {{"map_dizezuHUD.png", 260, 50}, {"map_mainbuttons_alert.png", 24, 24},
                    {"map_hero_button.png", 140, 100}, {"map_mainbuttons_0002.png", 140, 100},
                    {"map_mainbuttons_0003.png", 140, 100}, {"map_mainbuttons_0004.png", 140, 100},
                    {"map_mainbuttons_0005.png", 140, 100}, {"map_options_button.png", 80, 80},
                    {"map_newtower_alert.png", 64, 48}, {"map_newtower_alert_arrow.png", 20, 16}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("interface.plist");
        const ValueMap hero{{"type", Value("BQ7_HERO_VERUK")}, {"unit", Value("hero_unit")},
                            {"map_button", Value("map_hero_button.png")}, {"upgradable_skills", Value(ValueVector{})}};
        // The cheaper power-up stands second on purpose. A badge rule that looked at the first
        // entry would wait for 30 gems and fail the check at 15.
        const ValueVector powers{Value(ValueMap{{"type", Value("BQ7_POWER_UP_BOMB")}, {"cost", Value(30)}}),
                                 Value(ValueMap{{"type", Value("BQ7_POWER_UP_DRILL_MINE")}, {"cost", Value(15)}})};
        const ValueVector achievements{bqtest::achievement(kCollected, {{"reward", Value(5)}}),
                                       bqtest::achievement(kEarned, {{"reward", Value(5)}})};
        // All the sections go into one plist, which must be written before runMap().
        writeAssetPlist(
            "metagame_settings.plist",
            {{"heroes", Value(ValueMap{{"characters", Value(ValueVector{Value(hero)})},
                                       {"level_xp", bqtest::ints({0, 100})},
                                       {"level_reward", bqtest::ints({1})}})},
             {"power_ups", Value(ValueMap{{"powers", Value(powers)}})},
             {"achievements", Value(ValueMap{{"data", Value(achievements)}})},
             {"towers", Value(ValueMap{{"tower_groups", bqtest::defaultTowerGroups()}})},
             {"map", Value(ValueMap{{"flags", Value(ValueVector{bqtest::flag(0), bqtest::flag(1)})}})}});
    }

    // Counts exact matches of one sound name in the played list, so a test can tell a button that
    // bounced from one the tap did not reach.
    static int count(const std::vector<std::string>& played, const char* sound)
    {
        return static_cast<int>(std::count(played.begin(), played.end(), sound));
    }
};

// Checks where the rows rest, then drives them through hide, show without the tutorial, show with
// it, and hide again. Each part starts from the state the one before it left, so the order of the
// blocks matters.
TEST_F(BQMapUILayerGLTest, TheRowsStandOnTheSafeAreaAndTheBottomRowWaitsForTheTutorial)
{
    BQMapScene* map = runMap();
    BQMapUILayer* layer = map->getUILayer();
    ASSERT_NE(layer, nullptr);
    // Four buttons have fixed x values and the achievements button is measured from the right
    // edge, 1024 - 84 = 940. Positions are relative to the bottom row, so they stay the same while
    // the row itself slides.
    for (const auto& [button, x] : {std::make_pair(layer->getHeroesButton(), 330.0f),
                                    std::make_pair(layer->getTowersButton(), 455.0f),
                                    std::make_pair(layer->getUpgradesButton(), 579.0f),
                                    std::make_pair(layer->getShopButton(), 702.0f),
                                    std::make_pair(layer->getAchievementsButton(), 1024.0f - 84.0f)}) {
        ASSERT_NE(button, nullptr) << x;
        EXPECT_EQ(button->getPosition(), Vec2(x, 68.0f));
        EXPECT_EQ(button->getParent(), layer->getBottomRow());
    }
    ASSERT_NE(layer->getOptionsButton(), nullptr);
    // 45 points in from the top right corner, which is (979, 723) on this 1024 by 768 screen.
    EXPECT_EQ(layer->getOptionsButton()->getPosition(), Vec2(1024.0f - 45.0f, 768.0f - 45.0f));
    EXPECT_EQ(layer->getOptionsButton()->getParent(), layer->getTopRow());
    EXPECT_EQ(layer->getHud()->getParent(), layer);
    ASSERT_NE(layer->getUpgradesScreen(), nullptr);
    EXPECT_EQ(layer->getUpgradesScreen()->getMenuBackground()->getParent(), layer) << "kept hidden in the layer";

    // The instant versions give the slides below a known start: the bottom row 185 points down,
    // the top row 185 points up, with no time step needed.
    layer->hideButtonsInstantly();
    layer->hideHudInstantly();
    EXPECT_EQ(layer->getBottomRow()->getPosition(), Vec2(0.0f, -185.0f));
    EXPECT_EQ(layer->getTopRow()->getPosition(), Vec2(0.0f, 185.0f));
    // The HUD rests at (20, 736) and hides 100 points higher, at (20, 836). It is a child of the
    // layer and not of the top row, so it has a slide of its own.
    const Vec2 home(20.0f, 768.0f - 32.0f);
    EXPECT_EQ(layer->getHud()->getPosition(), home + Vec2(0.0f, 100.0f));

    // With the tutorial not yet viewed, the same call has to bring the top row and the HUD but
    // leave the bottom row where it is. 0.6 s is enough for the slides to finish, so the positions
    // can be compared exactly.
    BQGameSave::getInstance()->setTutorialViewed(false);
    map->showMapInterface();
    bqtest::stepSeconds(0.6f);
    EXPECT_EQ(layer->getTopRow()->getPosition(), Vec2(0.0f, 0.0f));
    EXPECT_EQ(layer->getBottomRow()->getPosition(), Vec2(0.0f, -185.0f)) << "not before the tutorial";
    EXPECT_FALSE(layer->areButtonsShown());
    EXPECT_EQ(layer->getHud()->getPosition(), home);
    EXPECT_TRUE(layer->isHudShown());

    // The flag is read again on each call of showMapInterface(), so viewing the tutorial takes
    // effect at the next call and the map need not be rebuilt.
    BQGameSave::getInstance()->setTutorialViewed(true);
    map->showMapInterface();
    // Stops partway: after 0.25 s the row must lie strictly between -185 and 0, which proves that
    // it slides and does not jump. The further 0.3 s makes 0.55 s in all, by which time it has
    // arrived.
    bqtest::stepSeconds(0.25f);
    EXPECT_GT(layer->getBottomRow()->getPositionY(), -185.0f);
    EXPECT_LT(layer->getBottomRow()->getPositionY(), 0.0f);
    bqtest::stepSeconds(0.3f);
    EXPECT_EQ(layer->getBottomRow()->getPosition(), Vec2(0.0f, 0.0f)) << "a later call brings it";
    EXPECT_TRUE(layer->areButtonsShown());

    map->hideMapInterface();
    // Hiding is quicker than showing: 0.21 s is enough to finish it, while the show was still
    // under way after 0.25 s.
    bqtest::stepSeconds(0.21f);
    EXPECT_EQ(layer->getBottomRow()->getPosition(), Vec2(0.0f, -185.0f));
    EXPECT_EQ(layer->getHud()->getPosition(), home + Vec2(0.0f, 100.0f));
}

// The device and the view have to be in place before runMap(), because the layer is laid out from
// them. The safe area starts at (44, 21) and is 936 by 726, so its right edge is at x = 980.
TEST_F(BQMapUILayerGLTest, OnAnIPhoneWithASafeAreaTheBottomRowStandsAt47)
{
    bqtest::ScopedDevice device("iPhone10,3", 458);
    bqtest::useView(new bqtest::DeviceView(engine::Size(1024, 768), engine::Size(1024, 768),
                                           engine::Rect(44.0f, 21.0f, 936.0f, 726.0f)));
    BQMapScene* map = runMap();
    BQMapUILayer* layer = map->getUILayer();
    // 47 + 21 comes to 68, the same height as in the test above, where the row stands 68 up from
    // the screen's bottom. The x check that follows gives 896 instead of 940 and so shows the
    // inset on its own.
    EXPECT_EQ(layer->getTowersButton()->getPositionY(), 47.0f + 21.0f) << "47 up from the safe area's bottom";
    EXPECT_EQ(layer->getAchievementsButton()->getPositionX(), 44.0f + 936.0f - 84.0f);
}

// Takes the three badges in turn. Each rule is checked on both sides of its limit, first hidden
// and then shown, and the badges are refreshed through events, not by looking at the progress
// every frame.
TEST_F(BQMapUILayerGLTest, TheBadgesFollowThePointsTheCheapestPowerUpAndAnUncollectedAchievement)
{
    BQMapScene* map = runMap();
    BQMapUILayer* layer = map->getUILayer();
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    ASSERT_NE(layer->getUpgradesBadge(), nullptr);
    EXPECT_EQ(layer->getUpgradesBadge()->getParent(), layer->getUpgradesButton());
    EXPECT_EQ(layer->getUpgradesBadge()->getPosition(), Vec2(105.0f, 84.0f));
    events->dispatchCustomEvent("refresh_upgrade_points_alert");
    EXPECT_FALSE(layer->getUpgradesBadge()->isVisible()) << "no free points";
    // The point is granted without the event, so the badge must stay hidden until the event is
    // dispatched by hand.
    BQGameProgress::getInstance()->applyLevelReward({{"upgrade_points", Value(1)}});
    EXPECT_FALSE(layer->getUpgradesBadge()->isVisible()) << "only the event refreshes it";
    events->dispatchCustomEvent("refresh_upgrade_points_alert");
    EXPECT_TRUE(layer->getUpgradesBadge()->isVisible());
    // Hides the badge directly although the point is still unspent, so visibility here does not
    // depend on the points alone.
    map->hideUpgradesButtonAlert();
    EXPECT_FALSE(layer->getUpgradesBadge()->isVisible());

    // Gems post the shop's event themselves.
    BQGameProgress::getInstance()->addGems(14 - BQGameProgress::getInstance()->getGems());
    EXPECT_FALSE(layer->getShopBadge()->isVisible()) << "one gem short of the cheapest";
    BQGameProgress::getInstance()->addGems(1);
    EXPECT_TRUE(layer->getShopBadge()->isVisible()) << "exactly the cheapest";

    BQGameAchievements* achievements = BQGameAchievements::getInstance();
    const int collected = achievements->getAchievementIndex(kCollected);
    // The achievement must be earned and then collected, in that order, to reach the state where
    // no award is waiting. The event afterwards must leave the badge hidden even though an earned
    // achievement exists.
    achievements->earn(collected, false);
    achievements->collectAward(collected);
    events->dispatchCustomEvent("refresh_achievement_alert");
    EXPECT_FALSE(layer->getAchievementsBadge()->isVisible()) << "its award was collected";
    // Now the first entry is collected and the second is earned with its award waiting. A search
    // that stopped at the first earned entry would keep the badge hidden.
    achievements->earn(kEarned, false);
    events->dispatchCustomEvent("refresh_achievement_alert");
    EXPECT_TRUE(layer->getAchievementsBadge()->isVisible()) << "second in the list, award waiting";
    EXPECT_EQ(layer->getAchievementsBadge()->getPosition(), Vec2(100.0f, 77.0f));
}

// Passes a null screen to openScreen() to stand for a failed creation. If the menu flag were set
// on that path, every later tap on the row would only bounce and the map would be stuck.
TEST_F(BQMapUILayerGLTest, AScreenThatCouldNotBeMadeLeavesTheMenuFlagAloneAndTheOtherButtonsAlive)
{
    BQGameSave::getInstance()->setTutorialViewed(true);
    // Marked as shown so that the tower room's first-visit help does not come into the tap at the
    // end.
    BQGameSave::getInstance()->setShowedTipTowerRoom(true);
    BQMapScene* map = runMap();
    BQMapUILayer* layer = map->getUILayer();
    map->showMapInterface();
    bqtest::stepSeconds(0.6f);
    // The capture has to start before openScreen(), as the error line is printed during that call.
    // finish() hands back what was printed.
    bqtest::CaptureStdout out;
    layer->openScreen(nullptr, "shop");
    EXPECT_NE(out.finish().find("ERROR: BQMapUILayer: the shop screen could not be opened"), std::string::npos);
    EXPECT_FALSE(map->isMenuOpen());
    EXPECT_EQ(map->getCurrentMenu(), nullptr);
    // The real proof that the flag was left alone: a button opens its room only while no menu is
    // open.
    bqtest::tapScreenPoint(middleOf(layer->getTowersButton()));
    EXPECT_NE(dynamic_cast<BQUIMapTowerRoom*>(map->getCurrentMenu()), nullptr) << "another button still opens its room";
}

// Follows one map through a blocked tap, the tower room, and two visits to the upgrades screen.
// The sound counts are running totals, so adding a tap early in the test changes the numbers
// expected later.
TEST_F(BQMapUILayerGLTest, AButtonOpensItsScreenOnlyWhileNoMenuIsOpenAndAlwaysBounces)
{
    BQGameSave::getInstance()->setTutorialViewed(true);
    BQMapScene* map = runMap();
    BQMapUILayer* layer = map->getUILayer();
    map->showMapInterface();
    bqtest::stepSeconds(0.6f);
    // Brings up the tooltip above the towers button, so that opening the room has something to
    // hide.
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("on_new_tower_unlocked");
    ASSERT_NE(layer->getNewTowerTooltip(), nullptr);
    EXPECT_TRUE(layer->getNewTowerTooltip()->isVisible());
    EXPECT_EQ(layer->getNewTowerTooltip()->getPosition().x, layer->getTowersButton()->getPositionX());

    // Another popup holds the map: the tap only bounces.
    map->setMenuOpen(true);
    bqtest::tapScreenPoint(middleOf(layer->getShopButton()));
    // The flag alone is set, with no current menu, so a null menu after the tap shows that the
    // shop did not open. The one sound shows that the button still got the tap.
    EXPECT_EQ(map->getCurrentMenu(), nullptr);
    EXPECT_EQ(count(sounds->played, "generic_button"), 1);
    map->setMenuOpen(false);

    // The tower room's first-visit help is not what this is about.
    BQGameSave::getInstance()->setShowedTipTowerRoom(true);
    bqtest::tapScreenPoint(middleOf(layer->getTowersButton()));
    EXPECT_TRUE(map->isMenuOpen());
    auto* room = dynamic_cast<BQUIMapTowerRoom*>(map->getCurrentMenu());
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->getParent(), layer);
    EXPECT_FALSE(layer->getNewTowerTooltip()->isVisible()) << "opening the room hides it";
    EXPECT_EQ(count(sounds->played, "generic_button"), 2);
    // The room's cover takes a tap on the row.
    bqtest::stepSeconds(0.2f);
    // Unlike the blocked tap above, this one must not even make a sound: the count stays at 2
    // because the room's cover takes the touch before the button can bounce.
    bqtest::tapScreenPoint(middleOf(layer->getShopButton()));
    EXPECT_EQ(map->getCurrentMenu(), room);
    EXPECT_EQ(count(sounds->played, "generic_button"), 2);

    map->onBackKey();
    // The menu flag and the current menu are checked after the closing has had time to run, not
    // right after the back key.
    bqtest::stepSeconds(0.5f);
    EXPECT_FALSE(map->isMenuOpen());
    EXPECT_EQ(map->getCurrentMenu(), nullptr);

    // The upgrades screen is the kept one, shown again on each visit.
    BQGameSave::getInstance()->setShowedTipUpgrades(true);
    bqtest::tapScreenPoint(middleOf(layer->getUpgradesButton()));
    EXPECT_EQ(map->getCurrentMenu(), layer->getUpgradesScreen());
    EXPECT_TRUE(layer->getUpgradesScreen()->isVisible());
    map->onBackKey();
    // It leaves once its backdrop has faded.
    bqtest::stepSeconds(0.6f);
    // The screen has left the layer but is still read through the layer's getter, so it must be
    // kept alive while it has no parent. The next tap has to put the same screen back into the
    // layer.
    EXPECT_EQ(layer->getUpgradesScreen()->getParent(), nullptr);
    bqtest::tapScreenPoint(middleOf(layer->getUpgradesButton()));
    EXPECT_EQ(map->getCurrentMenu(), layer->getUpgradesScreen());
    EXPECT_EQ(layer->getUpgradesScreen()->getParent(), layer);
}

// Builds the map with short titles, switches to strings with one wide title, then changes the
// saved language. The first switch tests the shared title size, the second the tooltip's
// replacement.
TEST_F(BQMapUILayerGLTest, ALanguageChangeRelabelsFitsOneTitleSizeAndOnlyTheNewTooltipsHearTheirEvent)
{
    std::string english;
    for (const char* key : {"MAP_BUTTON_HEROES", "MAP_BUTTON_TOWERS", "MAP_BUTTON_UPGRADES", "MAP_BUTTON_SHOP",
                            "MAP_BUTTON_ACHIEVEMENTS"}) {
        english += std::string("\"") + key + "\" = \"Room\";\n";
    }
    writeAsset("Localized_en", english);
    // The strings are loaded before runMap() because the titles are sized when the layer is built.
    BQLocalization::loadStrings("Localized_en");
    BQMapScene* map = runMap();
    BQMapUILayer* layer = map->getUILayer();
    for (engine::ui::Button* button : {layer->getHeroesButton(), layer->getShopButton()}) {
        EXPECT_EQ(button->getTitleRenderer()->getTTFConfig().fontSize, 17.0f) << "short titles keep 17";
    }
    BQUITooltip* oldHero = layer->getNewHeroTooltip();
    ASSERT_NE(oldHero, nullptr);
    // The language change takes this tooltip out of the layer, which could free it. The extra
    // reference keeps it valid for the checks at the end and is given back by release() there.
    oldHero->retain();
    EXPECT_EQ(oldHero->getMainLabel()->getDimensions().width, 77.0f);

    // A wider shop title in the same font.
    writeAsset("Localized_sp", "\"MAP_BUTTON_SHOP\" = \"A shop title far wider than the widest button can hold\";\n");
    // Clearing first keeps the short English titles from mixing with the new strings.
    BQLocalization::clearStrings();
    BQLocalization::loadStrings("Localized_sp");
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    events->dispatchCustomEvent("on_language_change");
    EXPECT_EQ(layer->getShopButton()->getTitleRenderer()->getString(),
              "A shop title far wider than the widest button can hold");
    for (engine::ui::Button* button : {layer->getHeroesButton(), layer->getTowersButton(), layer->getUpgradesButton(),
                                       layer->getShopButton(), layer->getAchievementsButton()}) {
        // Just one title is too wide at 17, yet all five must drop to 14, so the size is chosen
        // for the row as a whole.
        EXPECT_EQ(button->getTitleRenderer()->getTTFConfig().fontSize, 14.0f) << "one wide title switches all";
    }
    // The strings have changed but the saved language has not, and the tooltip's wrap width
    // follows the saved language, so it is still 77.
    EXPECT_EQ(layer->getNewHeroTooltip()->getMainLabel()->getDimensions().width, 77.0f);

    BQGameSave::getInstance()->setLanguage(8);
    events->dispatchCustomEvent("on_language_change");
    BQUITooltip* newHero = layer->getNewHeroTooltip();
    // This comparison is sound because the old tooltip is retained: its memory cannot have been
    // reused for the new one.
    ASSERT_NE(newHero, oldHero);
    EXPECT_EQ(oldHero->getParent(), nullptr);
    EXPECT_FALSE(newHero->isVisible());
    EXPECT_EQ(newHero->getMainLabel()->getDimensions().width, 95.0f) << "Japanese wraps wider";
    EXPECT_EQ(newHero->getMainLabel()->getTTFConfig().fontSize, 12.0f);
    // Both tooltips are alive here, so a listener left behind on the old one would make it visible
    // and show up in the check below.
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("on_new_hero_unlocked");
    EXPECT_TRUE(newHero->isVisible());
    EXPECT_FALSE(oldHero->isVisible()) << "the replaced tooltip no longer hears it";
    oldHero->release();
    // The loaded strings are shared by the whole program, so they are cleared for the tests that
    // follow.
    BQLocalization::clearStrings();
}

} // namespace
