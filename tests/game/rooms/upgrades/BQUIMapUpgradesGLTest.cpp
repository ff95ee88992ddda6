// The upgrades screen and its items: the purchase rule (points, parents, either of two dependencies, excluding
// pairs), the two taps that buy, the tooltip's side and band, the lit branch lines, Reset's looks, the busy
// entrance and the tooltip rebuilt after a language change.
#include "game/rooms/upgrades/BQUIMapUpgrades.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQLocalization.h"
#include "game/gui/BQUITooltip.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"
#include "game/rooms/upgrades/BQUIMapUpgradesItem.h"
#include "game/rooms/upgrades/BQUIMapUpgradesItemCost.h"
#include "tests/game/rooms/RoomsGLTest.h"
#include "tests/game/support/ScreenTouches.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

const char* const kBlitz = "BQ7_UPGRADE_TACTICIAN_BLITZ_TACTICS";
const char* const kGoblin = "BQ7_UPGRADE_TACTICIAN_GOBLIN_TARGETING";
const char* const kImpacts = "BQ7_UPGRADE_POWER_EXTRA_IMPACTS";
const char* const kDamned = "BQ7_UPGRADE_POWER_CALL_OF_THE_DAMNED";
const char* const kShockwave = "BQ7_UPGRADE_POWER_SOUL_SHOCKWAVE";
const char* const kBackToBattle = "BQ7_UPGRADE_HEROES_BACK_TO_BATTLE";
const char* const kIronWill = "BQ7_UPGRADE_HEROES_IRON_WILL";
const char* const kOneManArmy = "BQ7_UPGRADE_HEROES_ONE_MAN_ARMY";
const char* const kTraining = "BQ7_UPGRADE_HEROES_SPECIAL_TRAINING";

// Positions in the table are maps with x and y, for groups, items and branch lines alike.
ValueMap at(float x, float y)
{
    return {{"x", Value(x)}, {"y", Value(y)}};
}

// Group roots and their children share this shape, and more carries the keys that differ. It is
// taken by value and the common keys are written last, so they replace any of the same name in it.
ValueMap entry(const char* upgrade, int cost, float x, float y, ValueMap more = {})
{
    more["upgrade_type"] = Value(upgrade);
    more["cost"] = Value(cost);
    more["position"] = Value(at(x, y));
    more["sprite"] = Value("upgrade_picture.png");
    return more;
}

ValueVector ids(std::initializer_list<const char*> names)
{
    ValueVector list;
    for (const char* name : names) list.emplace_back(name);
    return list;
}

// The table is the same for each test. What varies is the points given, so a test picks a sum that
// leaves just one reason for an item to be locked.
class BQUIMapUpgradesGLTest : public bqtest::RoomsGLTest {
protected:
    void SetUp() override
    {
        bqtest::RoomsGLTest::SetUp();
        // Several icons are fully transparent, which does no harm here: the tests ask for
        // visibility and shader state and read no pixels.
        writeSheet("upgrades.plist", "upgrades.png",
                   {{"upgrade_souls_box.png", 200, 64},
                    {"upgrade_price_box.png", 40, 26},
                    {"upgrade_price_box_container.png", 44, 30},
                    {"upgrade_picture.png", 64, 64, 0x3080D0FF},
                    {"icon_disabled.png", 64, 64, 0x00000040},
                    {"icon_border.png", 64, 64, 0x00000000},
                    {"icon_bought.png", 64, 64, 0x00000000},
                    {"icon_selected.png", 64, 64, 0x00000000},
                    {"icon_purchasable.png", 64, 64, 0x00000000},
                    {"buy_white.png", 84, 84},
                    {"buy_glow.png", 84, 84},
                    {"branch.png", 8, 30},
                    {"branch_on.png", 8, 30}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("upgrades.plist");
        writeUpgrades();
    }

    // Four groups: blitz (2) over goblin (1, lit lines: one waiting for extra impacts, one flipped); extra
    // impacts (1) over the excluding pair call of the damned and soul shockwave (1 each); back to battle (3)
    // over iron will (either it or special training) and one man army (both); special training (1) high up.
    void writeUpgrades()
    {
        const ValueVector branches{
            Value(ValueMap{{"sprite", Value("branch.png")}, {"sprite_on", Value("branch_on.png")},
                           {"position", Value(at(200.0f, 350.0f))}, {"dependency", Value(kImpacts)}}),
            Value(ValueMap{{"sprite_on", Value("branch_on.png")}, {"position", Value(at(220.0f, 350.0f))},
                           {"flipX", Value(true)}})};
        ValueVector groups;
        // The root sits at (0, 0) in its group, and a child's position is an offset in that group
        // too. Goblin has no dependency key: being nested under blitz is what makes blitz its
        // parent.
        groups.emplace_back(entry(kBlitz, 2, 0, 0,
                                  {{"group_position", Value(at(200.0f, 300.0f))},
                                   {"upgrades", Value(ValueVector{Value(entry(kGoblin, 1, 0, 100,
                                                                              {{"branch", Value(branches)}}))})}}));
        // Each of the pair names the other in its conditionals, so whichever is bought first locks
        // the second.
        groups.emplace_back(entry(
            kImpacts, 1, 0, 0,
            {{"group_position", Value(at(700.0f, 300.0f))},
             {"upgrades", Value(ValueVector{Value(entry(kDamned, 1, -60, 100, {{"conditionals", Value(ids({kShockwave}))}})),
                                            Value(entry(kShockwave, 1, 60, 100,
                                                        {{"conditionals", Value(ids({kDamned}))}}))})}}));
        // Both children have the same two dependencies, back to battle by nesting and special
        // training by key. They differ in the one flag, so any difference in the test comes from
        // it.
        groups.emplace_back(entry(
            kBackToBattle, 3, 0, 0,
            {{"group_position", Value(at(450.0f, 500.0f))},
             {"upgrades", Value(ValueVector{Value(entry(kIronWill, 1, -60, 100,
                                                        {{"extra_dependencies", Value(ids({kTraining}))},
                                                         {"only_dependencie_is_enough", Value(true)}})),
                                            Value(entry(kOneManArmy, 1, 60, 100,
                                                        {{"extra_dependencies", Value(ids({kTraining}))}}))})}}));
        // A group of one item without children. Its height of 640 is there for the tooltip test,
        // where a tooltip centred on it would pass the top of the band.
        groups.emplace_back(entry(kTraining, 1, 0, 0, {{"group_position", Value(at(850.0f, 640.0f))}}));
        const ValueMap ui{{"icon_disabled", Value("icon_disabled.png")},
                          {"icon_border", Value("icon_border.png")},
                          {"icon_bought", Value("icon_bought.png")},
                          {"icon_selected", Value("icon_selected.png")},
                          {"icon_purchasable", Value("icon_purchasable.png")},
                          {"icon_effect_buy_white", Value("buy_white.png")},
                          {"icon_effect_buy_glow", Value("buy_glow.png")},
                          {"fx_buy", Value(ValueMap{})}};
        writeAssetPlist("metagame_settings.plist",
                        {{"upgrades", Value(ValueMap{{"upgrades", Value(groups)}, {"ui", Value(ui)}})}});
    }

    // The map with the points earned, its upgrades screen opened from its button and its entrance over.
    BQUIMapUpgrades* open(int points)
    {
        // The points are earned through a level reward, so they are free points the screen can
        // count when it opens.
        BQGameProgress::getInstance()->applyLevelReward({{"upgrade_points", Value(points)}});
        // Marks the first visit's help as already shown, before the screen opens, so that it does
        // not get in the way of the taps.
        BQGameSave::getInstance()->setShowedTipUpgrades(true);
        map = runMap();
        BQUIMapUpgrades* screen = show();
        // The screen is busy while its entrance runs, so a second passes before a test taps
        // anything.
        bqtest::stepSeconds(1.0f);
        return screen;
    }

    // What the map's upgrades button does.
    BQUIMapUpgrades* show()
    {
        // Needs map to be set already. A missing screen is returned as null for the caller's
        // ASSERT_NE to report.
        BQUIMapUpgrades* screen = map->getUILayer()->getUpgradesScreen();
        if (screen == nullptr) return nullptr;
        map->setMenuOpen(true);
        // The menu state is set and the screen attached before show starts the entrance. The
        // closing test later checks that both parts of that state are undone.
        map->setCurrentMenu(screen);
        map->getUILayer()->addChild(screen, 4);
        screen->show();
        return screen;
    }

    // Searches by upgrade identifier and returns null when the screen has no such item.
    BQUIMapUpgradesItem* item(BQUIMapUpgrades* screen, const char* upgrade) const
    {
        for (BQUIMapUpgradesItem* found : screen->getItems()) {
            if (found->getUpgradeType() == upgrade) return found;
        }
        return nullptr;
    }

    // One call on an item selects it, a second one on the same item buys it if it can be bought.
    // The 0.3 s between them lets the first take effect.
    void tap(engine::Node* node)
    {
        bqtest::tapScreenPoint(middleOf(node));
        bqtest::stepSeconds(0.3f);
    }

    // Compares pointers: the state is shared by program name, so a sprite counts as grey when it
    // holds that very state.
    static bool grey(engine::Sprite* sprite)
    {
        return sprite->getGLProgramState() ==
               engine::GLProgramState::getOrCreateWithGLProgramName(engine::GLProgram::SHADER_NAME_UI_GRAY_SCALE);
    }

    BQMapScene* map = nullptr;
};

// With one point, extra impacts and special training at cost 1 are just affordable, while blitz at
// 2 is one point short.
TEST_F(BQUIMapUpgradesGLTest, ACostEqualToTheFreePointsCanBeBoughtAndOneMoreIsLocked)
{
    BQUIMapUpgrades* screen = open(1);
    ASSERT_NE(screen, nullptr);
    // The groups hold 2, 3, 3 and 1 items. Depth first puts goblin at position 1, right after its
    // parent blitz and before the next group's root.
    ASSERT_EQ(screen->getItems().size(), 9u) << "depth first through every group";
    EXPECT_EQ(screen->getGroups().size(), 4u);
    EXPECT_EQ(screen->getItems().at(1)->getUpgradeType(), kGoblin);
    EXPECT_EQ(screen->getPointsLabel()->getString(), "1");

    struct Case {
        const char* upgrade;
        bool purchasable;
    };
    // Extra impacts costs the one point; blitz costs 2; the pair sits under extra impacts, not yet bought.
    const Case cases[] = {{kImpacts, true}, {kTraining, true}, {kBlitz, false}, {kDamned, false}};
    for (const Case& c : cases) {
        BQUIMapUpgradesItem* found = item(screen, c.upgrade);
        ASSERT_NE(found, nullptr) << c.upgrade;
        EXPECT_EQ(found->isPurchasable(), c.purchasable) << c.upgrade;
        // The picture's shader, the cost box's shader and the disabled icon must agree with
        // isPurchasable, so each is checked against the same flag.
        EXPECT_EQ(grey(found), !c.purchasable) << c.upgrade;
        EXPECT_EQ(grey(found->getCostBox()), !c.purchasable) << c.upgrade;
        EXPECT_EQ(found->getDisabledIcon()->isVisible(), !c.purchasable) << c.upgrade;
        EXPECT_FALSE(found->getBoughtIcon()->isVisible());
        EXPECT_EQ(found->getCostBox()->getCostLabel()->getString(), std::to_string(found->getCost()));
    }
    EXPECT_FALSE(grey(item(screen, kBlitz)->getBorderIcon())) << "only the item's own picture greys";
}

TEST_F(BQUIMapUpgradesGLTest, TwoTapsBuyTheFirstSelectingWithItsTooltipAndTheChildOpensInTheSameRefresh)
{
    // Three points pay for blitz at 2 and leave 1, exactly what goblin costs.
    BQUIMapUpgrades* screen = open(3);
    ASSERT_NE(screen, nullptr);
    BQUIMapUpgradesItem* blitz = item(screen, kBlitz);
    BQUIMapUpgradesItem* goblin = item(screen, kGoblin);
    // Goblin is affordable at this stage, so the parent alone keeps it locked.
    EXPECT_FALSE(goblin->isPurchasable()) << "its parent is not bought";

    tap(blitz);
    EXPECT_TRUE(blitz->isSelected());
    EXPECT_EQ(screen->getSelectedItem(), blitz);
    ASSERT_NE(blitz->getTooltip(), nullptr);
    EXPECT_TRUE(blitz->getTooltip()->isVisible());
    // The tooltip hangs on the screen and not on the item, so its position is in the screen's
    // coordinates.
    EXPECT_EQ(blitz->getTooltip()->getParent(), screen);
    EXPECT_TRUE(blitz->getSelectedFrame()->isVisible());
    EXPECT_TRUE(blitz->getPurchasableFrame()->isVisible());
    // The first tap must not spend anything. Index 0 is blitz.
    EXPECT_FALSE(BQGameUpgrades::getInstance()->isUpgradeActive(0));
    EXPECT_EQ(countPlayed("hero_skill_select"), 1);

    tap(blitz);
    EXPECT_TRUE(BQGameUpgrades::getInstance()->isUpgradeActive(0));
    EXPECT_EQ(countPlayed("hero_skill_confirm"), 1);
    EXPECT_FALSE(blitz->isSelected());
    EXPECT_FALSE(blitz->getTooltip()->isVisible());
    EXPECT_TRUE(blitz->getBoughtIcon()->isVisible());
    EXPECT_FALSE(blitz->getCostBox()->isVisible());
    EXPECT_EQ(screen->getPointsLabel()->getString(), "1") << "3 less the cost of 2";
    // Goblin itself was not tapped: the purchase has to refresh the other items as well.
    EXPECT_TRUE(goblin->isPurchasable()) << "parent bought, one point left for its cost of 1";
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
}

TEST_F(BQUIMapUpgradesGLTest, ASecondTapOnALockedItemReplaysItsTooltipAndBuysNothing)
{
    // With no points everything is locked, yet locked items can still be selected and show their
    // tooltips.
    BQUIMapUpgrades* screen = open(0);
    ASSERT_NE(screen, nullptr);
    BQUIMapUpgradesItem* blitz = item(screen, kBlitz);
    tap(blitz);
    // Kept to compare with the pointer after the second tap, which tells a replay from a rebuild.
    BQUITooltip* tooltip = blitz->getTooltip();
    ASSERT_NE(tooltip, nullptr);
    EXPECT_FALSE(blitz->getPurchasableFrame()->isVisible());
    tap(blitz);
    EXPECT_EQ(blitz->getTooltip(), tooltip) << "shown again, not rebuilt";
    EXPECT_TRUE(tooltip->isVisible());
    EXPECT_TRUE(blitz->isSelected());
    EXPECT_FALSE(BQGameUpgrades::getInstance()->isUpgradeActive(0));
    EXPECT_EQ(countPlayed("hero_skill_confirm"), 0);
    // Each of the two taps plays the select sound, as the second one counts as another showing and
    // not as a purchase.
    EXPECT_EQ(countPlayed("hero_skill_select"), 2);

    // Another item takes the selection; a tap on the cover then clears it.
    BQUIMapUpgradesItem* impacts = item(screen, kImpacts);
    tap(impacts);
    EXPECT_FALSE(blitz->isSelected());
    EXPECT_FALSE(tooltip->isVisible());
    EXPECT_EQ(screen->getSelectedItem(), impacts);
    // A point clear of the items, so the touch reaches the cover.
    bqtest::tapScreenPoint(Vec2(40.0f, 740.0f));
    bqtest::stepSeconds(0.5f);
    EXPECT_EQ(screen->getSelectedItem(), nullptr);
    EXPECT_FALSE(impacts->isSelected());
}

TEST_F(BQUIMapUpgradesGLTest, EitherOfTwoDependenciesIsEnoughOnlyWhereTheEntrySaysSo)
{
    // Special training costs 1 of the five points. The 4 left cover either child, so points play
    // no part in the checks below.
    BQUIMapUpgrades* screen = open(5);
    ASSERT_NE(screen, nullptr);
    BQUIMapUpgradesItem* ironWill = item(screen, kIronWill);
    BQUIMapUpgradesItem* oneManArmy = item(screen, kOneManArmy);
    ASSERT_EQ(ironWill->getDependencies().size(), 2u) << "the parent first, then the extra one";
    // Back to battle comes first although no key names it, since the parent is added ahead of the
    // extra dependencies.
    EXPECT_EQ(ironWill->getDependencies()[0], BQGameUpgrades::getInstance()->getUpgradeIndex(kBackToBattle));
    EXPECT_FALSE(ironWill->isPurchasable());
    EXPECT_FALSE(oneManArmy->isPurchasable());

    // Only the second dependency bought.
    tap(item(screen, kTraining));
    tap(item(screen, kTraining));
    ASSERT_TRUE(BQGameUpgrades::getInstance()->isUpgradeActive(BQGameUpgrades::getInstance()->getUpgradeIndex(kTraining)));
    EXPECT_TRUE(ironWill->isPurchasable());
    // Back to battle is still not bought, which is enough to keep this one locked while its
    // neighbour with the flag is open.
    EXPECT_FALSE(oneManArmy->isPurchasable()) << "needs both";
}

TEST_F(BQUIMapUpgradesGLTest, AnExcludingPairLocksTheOtherUntilReset)
{
    // Three points buy extra impacts and one of the pair and still leave 1, so the other of the
    // pair stays affordable and is locked by the exclusion alone.
    BQUIMapUpgrades* screen = open(3);
    ASSERT_NE(screen, nullptr);
    engine::ui::Button* reset = screen->getResetButton();
    EXPECT_FALSE(reset->isEnabled());
    // Nothing is bought yet, so there is nothing to give back: Reset is disabled, dimmed to 140
    // and given a darker title outline. The first purchase below brings back 255 and the lighter
    // outline.
    EXPECT_EQ(reset->getOpacity(), 140);
    EXPECT_TRUE(reset->getTitleRenderer()->getEffectColor() == engine::RGBAByteColor(118, 95, 155, 255));
    EXPECT_EQ(reset->getTitleRenderer()->getOutlineSize(), 3.0f);

    tap(item(screen, kImpacts));
    tap(item(screen, kImpacts));
    BQUIMapUpgradesItem* damned = item(screen, kDamned);
    BQUIMapUpgradesItem* shockwave = item(screen, kShockwave);
    EXPECT_TRUE(damned->isPurchasable());
    EXPECT_TRUE(shockwave->isPurchasable());
    EXPECT_TRUE(reset->isEnabled());
    EXPECT_EQ(reset->getOpacity(), 255);
    EXPECT_TRUE(reset->getTitleRenderer()->getEffectColor() == engine::RGBAByteColor(205, 164, 255, 255));

    tap(damned);
    tap(damned);
    EXPECT_EQ(screen->getPointsLabel()->getString(), "1");
    EXPECT_FALSE(shockwave->isPurchasable()) << "points and parent allow it; its pair does not";
    EXPECT_TRUE(shockwave->getDisabledIcon()->isVisible());

    // Reset: everything given back at once, no question asked.
    BQGameSave::getInstance()->setSaveRequested(false);
    // Two points were spent and one was free, so the label must return to 3. The save flag was
    // cleared just before, so finding it set afterwards is the work of Reset and not of the
    // purchases.
    tap(reset);
    EXPECT_FALSE(BQGameUpgrades::getInstance()->hasActiveUpgrades());
    EXPECT_EQ(screen->getPointsLabel()->getString(), "3");
    EXPECT_FALSE(reset->isEnabled());
    EXPECT_EQ(reset->getOpacity(), 140);
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
    tap(item(screen, kImpacts));
    tap(item(screen, kImpacts));
    // With extra impacts bought again, both of the pair are open, so no trace of the earlier
    // exclusion is left.
    EXPECT_TRUE(damned->isPurchasable());
    EXPECT_TRUE(shockwave->isPurchasable());
}

TEST_F(BQUIMapUpgradesGLTest, ALitBranchWithADependencyShowsOnlyWhenBothAreBought)
{
    // The sum is exact: blitz 2, goblin 1 and extra impacts 1 use up all four points.
    BQUIMapUpgrades* screen = open(4);
    ASSERT_NE(screen, nullptr);
    BQUIMapUpgradesItem* goblin = item(screen, kGoblin);
    ASSERT_EQ(goblin->getLitBranches().size(), 2u);
    engine::Sprite* waiting = goblin->getLitBranches()[0];
    engine::Sprite* plain = goblin->getLitBranches()[1];
    // The line is a child of the group, not of the item, and z order -1 puts it behind the items
    // there. Its place is the table's position less the group's: (200 - 200, 350 - 300).
    EXPECT_EQ(waiting->getParent(), screen->getGroups()[0]);
    EXPECT_EQ(waiting->getLocalZOrder(), -1);
    // Screen (200, 350) in the group moved to (180, 300): on the screen 20 to the left, as the group.
    EXPECT_EQ(waiting->getPosition(), Vec2(0.0f, 50.0f));
    EXPECT_TRUE(plain->isFlippedX());
    EXPECT_FALSE(waiting->isFlippedX());

    tap(item(screen, kBlitz));
    tap(item(screen, kBlitz));
    // Buying goblin lights its plain line, but the other also waits for extra impacts.
    tap(goblin);
    tap(goblin);
    EXPECT_TRUE(plain->isVisible()) << "no dependency: lit with the item";
    EXPECT_FALSE(waiting->isVisible()) << "extra impacts not bought";
    tap(item(screen, kImpacts));
    tap(item(screen, kImpacts));
    // The purchase was made in another group, so the refresh has to reach goblin's lines as well.
    EXPECT_TRUE(waiting->isVisible());
}

TEST_F(BQUIMapUpgradesGLTest, TooltipsSitOnTheSideAwayFromTheMiddleInsideTheBand)
{
    BQUIMapUpgrades* screen = open(0);
    ASSERT_NE(screen, nullptr);
    // x is where the tooltip's middle should be, 195 to one side of the item. The items stand 20
    // left of the table's values: shockwave is at 700 + 60 - 20 = 740, so its tooltip belongs at
    // 545.
    struct Case {
        const char* upgrade;
        float x;
    };
    // Screen x: blitz 180 (tooltip on its right), shockwave 740 and special training 830 (on their left).
    const Case cases[] = {{kBlitz, 180.0f + 195.0f}, {kShockwave, 740.0f - 195.0f}, {kTraining, 830.0f - 195.0f}};
    for (const Case& c : cases) {
        BQUIMapUpgradesItem* found = item(screen, c.upgrade);
        tap(found);
        ASSERT_NE(found->getTooltip(), nullptr) << c.upgrade;
        EXPECT_FLOAT_EQ(found->getTooltip()->getPositionX(), c.x) << c.upgrade;
        // The position is the tooltip's middle, so half the height is added for its top edge and
        // taken away for its bottom edge. The 0.01 allows for float rounding.
        const float half = found->getTooltip()->getBackgroundSize().height / 2.0f;
        EXPECT_LE(found->getTooltip()->getPositionY() + half, BQUIMapUpgradesItem::kTooltipTop + 0.01f) << c.upgrade;
        EXPECT_GE(found->getTooltip()->getPositionY() - half, BQUIMapUpgradesItem::kTooltipBottom - 0.01f) << c.upgrade;
    }
    // Special training at y 640 would reach above 655: moved down to touch the band's top.
    BQUITooltip* high = item(screen, kTraining)->getTooltip();
    EXPECT_FLOAT_EQ(high->getPositionY() + high->getBackgroundSize().height / 2.0f, BQUIMapUpgradesItem::kTooltipTop);
    // Blitz lost the selection two taps ago, but its tooltip is kept, so its position can still be
    // read. 300 is the item's own height on the screen.
    EXPECT_FLOAT_EQ(item(screen, kBlitz)->getTooltip()->getPositionY(), 300.0f) << "inside the band: left alone";
}

TEST_F(BQUIMapUpgradesGLTest, DoneIsDeafDuringTheEntranceAndClosingKeepsTheScreenForTheNextVisit)
{
    // open is not used here: it would mark the help as shown and step past the entrance, and both
    // are looked at below.
    BQGameProgress::getInstance()->applyLevelReward({{"upgrade_points", Value(1)}});
    map = runMap();
    BQMapUILayer* layer = map->getUILayer();
    BQUIMapUpgrades* screen = show();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isBusy());
    EXPECT_TRUE(BQGameSave::getInstance()->getShowedTipUpgrades()) << "the first visit's help";
    EXPECT_EQ(tooltipsOf(map->getUILayer()).size(), 0u);
    bqtest::stepSeconds(0.5f);
    bqtest::tapScreenPoint(Vec2(20.0f, 20.0f));
    // By now 1.5 s have passed since show, so the entrance is over and the Done button answers.
    bqtest::stepSeconds(1.0f);

    // The screen leaves its parent below and is used again afterwards, so the test holds a
    // reference of its own until the end.
    screen->retain();
    bqtest::EventLog events({"bq_menu_hide"});
    bqtest::tapScreenPoint(middleOf(screen->getDoneButton()));
    // No time has been stepped since the tap, so the event, the busy state and the cleared current
    // menu all come from the touch itself. The menu stays open until the fade ends.
    EXPECT_EQ(events.posted().size(), 1u);
    EXPECT_TRUE(screen->isBusy());
    EXPECT_EQ(map->getCurrentMenu(), nullptr);
    EXPECT_TRUE(map->isMenuOpen()) << "until the backdrop has faded";
    bqtest::stepSeconds(0.6f);
    EXPECT_FALSE(map->isMenuOpen());
    EXPECT_EQ(screen->getParent(), nullptr);

    // The next visit: the same screen, deaf to Done while it comes in (0.2656 s and 0.033 s per group).
    show();
    // The checks use the pointer from the first visit. Finding it under the layer again shows that
    // closing kept the screen and did not make a new one.
    EXPECT_EQ(screen->getParent(), layer);
    // With four groups the entrance takes about 0.2656 + 4 * 0.033 = 0.3976 s. The tap at 0.1 s
    // falls inside it, and the further 0.3 s ends just past it.
    bqtest::stepSeconds(0.1f);
    bqtest::tapScreenPoint(middleOf(screen->getDoneButton()));
    EXPECT_EQ(map->getCurrentMenu(), screen);
    EXPECT_FALSE(screen->isClosing());
    // Still the one event from the first closing, so the early tap on Done was ignored and not put
    // off.
    EXPECT_EQ(events.posted().size(), 1u);
    bqtest::stepSeconds(0.3f);
    EXPECT_FALSE(screen->isBusy());
    bqtest::tapScreenPoint(middleOf(screen->getDoneButton()));
    EXPECT_EQ(events.posted().size(), 2u);
    screen->release();
}

TEST_F(BQUIMapUpgradesGLTest, ALanguageChangeRebuildsTheNextTooltipAndRetitlesTheButtons)
{
    // A tooltip's title is looked up under the upgrade's identifier with _TITLE added. The strings
    // are loaded before the screen opens, so its first texts are the English ones.
    writeAsset("Localized_en", std::string("\"") + kBlitz + "_TITLE\" = \"Blitz\";\n\"BUTTON_RESET\" = \"Reset\";\n");
    BQLocalization::loadStrings("Localized_en");
    BQUIMapUpgrades* screen = open(0);
    ASSERT_NE(screen, nullptr);
    BQUIMapUpgradesItem* blitz = item(screen, kBlitz);
    tap(blitz);
    BQUITooltip* old = blitz->getTooltip();
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->getTitleLabel()->getString(), "Blitz");

    writeAsset("Localized_fr", std::string("\"") + kBlitz + "_TITLE\" = \"Eclair\";\n\"BUTTON_RESET\" = \"Remise\";\n");
    // The English strings are cleared before the French ones load, so a text found afterwards
    // comes from the new file.
    BQLocalization::clearStrings();
    BQLocalization::loadStrings("Localized_fr");
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("on_language_change");
    // The event drops the tooltip at once, and the next selection builds a new one with the new
    // strings. The old pointer must not be used from here on.
    EXPECT_EQ(blitz->getTooltip(), nullptr);
    EXPECT_EQ(screen->getResetButton()->getTitleText(), "Remise");
    // Blitz was selected before the change. Selecting another item first makes the next tap on
    // blitz a fresh selection.
    tap(item(screen, kImpacts));
    tap(blitz);
    ASSERT_NE(blitz->getTooltip(), nullptr);
    EXPECT_EQ(blitz->getTooltip()->getTitleLabel()->getString(), "Eclair");
}

} // namespace
