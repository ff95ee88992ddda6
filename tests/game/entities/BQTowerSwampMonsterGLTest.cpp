// The swamp-monster tower on the skill bench: the monster's states In, Out, Returning and Entering with their
// transitions, pictures, sounds and menu availability, and the hand-over to the tower of an upgrade.
#include "game/entities/BQTowerSwampMonster.h"

#include "engine/foundation/AutoreleasePool.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// 0.533 s in steps, and one more.
constexpr int kEnteringFrames = 33;

// Builds the settings for both levels. swap is set for the level 2 entry alone, as that tower
// receives a monster from its predecessor, while level 1 creates its own.
ValueMap swampTower(const char* name, bool swap)
{
    // The violet and green pictures are the two faces of this item: "to_holder.png" while the
    // monster is outside, "to_road.png" once it is back in. The plain image is neither, so a check
    // can tell whether the tower has set the picture.
    const ValueMap power{{"action_type", Value("change_power")}, {"image", Value("monster.png")},
                         {"image_green", Value("to_road.png")}, {"image_violet", Value("to_holder.png")},
                         {"tooltip_key", Value("MONSTER")}};
    const ValueMap upgrade{{"action_type", Value("upgrade_tower")}, {"action_key", Value("swamp_monster_level2")}};
    ValueMap soldiers{{"type", Value("bench_monster")}, {"max", Value(1)}};
    if (swap) soldiers["swap"] = Value(true);
    return ValueMap{
        {"type", Value(name)},
        {"soldiers", Value(soldiers)},
        {"units", Value(ValueMap{{"units", Value(ValueVector{Value(ValueMap{{"key", Value("bench_lurker")},
                                                                            {"position", bqtest::point(0, 10)}})})}})},
        {"decos", Value(ValueMap{{"reeds", Value(ValueMap{{"key", Value("reeds"), }, {"position", bqtest::point(-20, 0)}})},
                                 {"bubbles", Value(ValueMap{{"key", Value("bubbles")}, {"position", bqtest::point(20, 0)},
                                                            {"z", Value(3)}})}})},
        {"quickmenu", Value(ValueMap{{"items", Value(ValueVector{Value(power), Value(upgrade)})}})},
    };
}

// Drives the tower through its menu orders and reads the result from the monster, the lurker, the
// decorations, the menu item and the recorded sounds.
class BQTowerSwampMonsterGLTest : public bqtest::SkillBench {
protected:
    // Level 2 alone is written to the towers file because an upgrade looks its target up by key;
    // level 1 is placed straight from settings in memory.
    void writeLevelFiles() override
    {
        const ValueMap monster{{"health", Value(100)}, {"speed", Value(60)}, {"walk_type", Value(0)}};
        const ValueMap lurker{{"health", Value(10)}, {"walk_type", Value(2)}};
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"bench_monster", Value(monster)}, {"bench_lurker", Value(lurker)}})}});
        writeAssetPlist("towers_settings.plist",
                        {{"towers", Value(ValueMap{{"swamp_monster_level2", Value(swampTower("swamp_monster_level2", true))}})}});
    }

    // Uses EXPECT and not ASSERT because GoogleTest's fatal assertions need a function returning
    // void. The tower can therefore come back as nullptr, and each test has to assert it first.
    BQTowerSwampMonster* place()
    {
        auto* tower = dynamic_cast<BQTowerSwampMonster*>(placeTower(swampTower("swamp_monster_level1", false), 0));
        EXPECT_NE(tower, nullptr);
        if (tower != nullptr) {
            EXPECT_NE(tower->getMonster(), nullptr);
            EXPECT_NE(tower->getLurker(), nullptr);
        }
        return tower;
    }

    // Reads the picture from the tower's own settings, where a change of state has to store it.
    // Index 0 is the change_power item, so swampTower must keep that item first.
    static std::string itemImage(BQTower* tower)
    {
        const ValueMap& menu = BQUtils::getValue(tower->getSettings(), "quickmenu").asValueMap();
        return BQUtils::getValue(BQUtils::getValue(menu, "items").asValueVector().at(0).asValueMap(), "image").asString();
    }
    // The tower fills a local item, so asking for the tooltip leaves the stored menu entry
    // untouched.
    static std::string tooltipTitle(BQTower* tower)
    {
        ValueMap item{{"tooltip_key", Value("MONSTER")}};
        tower->fillQuickMenuTooltip("change_power", "", nullptr, item);
        return BQUtils::getValue(BQUtils::getValue(item, "title_text").asValueMap(), "text").asString();
    }
    // The emptiness test is needed because all_of is true for an empty list. The size is checked
    // here even if the caller expects false.
    static bool decosShown(BQTowerSwampMonster* tower)
    {
        const auto& decos = tower->getDecoNodes();
        EXPECT_EQ(decos.size(), 2u);
        return std::all_of(decos.begin(), decos.end(), [](engine::Node* node) { return node->isVisible(); }) &&
               !decos.empty();
    }
    // none_of is also true for an empty list, so this alone does not prove that the decorations
    // exist; the test of the In state checks their number separately.
    static bool decosHidden(BQTowerSwampMonster* tower)
    {
        const auto& decos = tower->getDecoNodes();
        return std::none_of(decos.begin(), decos.end(), [](engine::Node* node) { return node->isVisible(); });
    }
    // Counts from the start of the test, so expected values grow with each further playing of the
    // same sound.
    int soundCount(const std::string& name) const
    {
        return static_cast<int>(std::count(sounds().played.begin(), sounds().played.end(), name));
    }
    // The swamp-monster tower of the level that is not the old one.
    BQTowerSwampMonster* replacementOf(BQTower* old) const
    {
        // Returns the first match, so a live swamp tower left over from an earlier upgrade could
        // be mistaken for the replacement. A test that upgrades repeatedly has to remove each one.
        for (BQTower* tower : scene()->getTowers()) {
            auto* swamp = dynamic_cast<BQTowerSwampMonster*>(tower);
            if (swamp != nullptr && swamp != old && !swamp->isRemoved()) return swamp;
        }
        return nullptr;
    }
    // The state as the table names it.
    static std::string state(BQTowerSwampMonster* tower)
    {
        // The two passing states are asked first, so a monster that also counts as out while it
        // walks back is still named "returning".
        if (tower->isMonsterEntering()) return "entering";
        if (tower->isMonsterReturning()) return "returning";
        return tower->isMonsterOut() ? "out" : "in";
    }
    // Walks the monster back and lets it arrive at the holder.
    static void bringBack(BQTowerSwampMonster* tower)
    {
        // Needs the monster to be Out: from Returning the same order would send it to the road
        // again. The arrival is reported by hand, which spares the walk, and must be accepted
        // because the monster is returning.
        tower->onQuickMenuAction("change_power", "", 0);
        EXPECT_TRUE(tower->onMonsterArrived());
    }
};

// The starting state, checked before any order or frame. The monster already stands on the rally
// point though nobody can see or select it, the lurker is shown in its place, and the upgrade is
// on offer.
TEST_F(BQTowerSwampMonsterGLTest, InTheMonsterWaitsHiddenInactiveAndUnselectableAtTheRallyPoint)
{
    BQTowerSwampMonster* tower = place();
    ASSERT_NE(tower, nullptr);
    BQUnit* monster = tower->getMonster();
    EXPECT_EQ(state(tower), "in");
    EXPECT_FALSE(monster->isVisible());
    EXPECT_TRUE(monster->isInactive());
    EXPECT_FALSE(monster->canBeSelected());
    EXPECT_EQ(monster->getPosition(), tower->getRallyPoint());
    EXPECT_TRUE(tower->getLurker()->isVisible());
    EXPECT_TRUE(decosHidden(tower));
    EXPECT_EQ(tower->getDecoNodes().size(), 2u);
    EXPECT_EQ(tower->getSoldierHealthBonus(1000), 0);
    EXPECT_EQ(tooltipTitle(tower), "MONSTER_TO_ROAD_TITLE");
    EXPECT_TRUE(tower->isQuickMenuActionAvailable("upgrade_tower", "swamp_monster_level2"));
    EXPECT_FALSE(tower->onMonsterArrived()) << "an arrival while not returning is the monster's own";
}

// One tower runs through the whole cycle, so each step depends on the state the previous one left.
// The monster and lurker pointers are fetched once because both units last through the cycle and
// are just shown, hidden, activated or deactivated.
TEST_F(BQTowerSwampMonsterGLTest, TheMonsterGoesOutReturnsTurnsRoundAndSinksBackInAsTheTableSays)
{
    BQTowerSwampMonster* tower = place();
    ASSERT_NE(tower, nullptr);
    BQUnit* monster = tower->getMonster();
    BQUnit* lurker = tower->getLurker();

    // In -> Out: the burst, the lurker gone, the monster walking to the rally point, the decorations shown.
    tower->onQuickMenuAction("change_power", "", 0);
    EXPECT_EQ(state(tower), "out");
    EXPECT_EQ(soundCount("swamp_monster_out"), 1);
    EXPECT_EQ(soundCount("swamp_monster_build_taunt_change"), 1);
    EXPECT_TRUE(monster->isVisible());
    EXPECT_FALSE(monster->isInactive());
    EXPECT_TRUE(monster->canBeSelected());
    EXPECT_FALSE(monster->isEffectsHidden());
    // No frame has passed since the order, so what is checked is the target of the walk and not a
    // position reached.
    EXPECT_EQ(monster->getMoveTarget(), tower->getRallyPoint());
    EXPECT_FALSE(lurker->isVisible());
    EXPECT_TRUE(lurker->isInactive());
    EXPECT_TRUE(decosShown(tower));
    EXPECT_EQ(itemImage(tower), "to_holder.png");
    EXPECT_EQ(tooltipTitle(tower), "MONSTER_TO_HOLDER_TITLE");

    // Out -> Returning: towards the holder; the picture stays until it is back in.
    tower->onQuickMenuAction("change_power", "", 0);
    EXPECT_EQ(state(tower), "returning");
    EXPECT_EQ(monster->getMoveTarget(), tower->getBasePosition());
    // The picture does not follow the walking direction: Out and Returning both show
    // "to_holder.png", and only the state In brings back "to_road.png".
    EXPECT_EQ(itemImage(tower), "to_holder.png");
    EXPECT_EQ(tooltipTitle(tower), "MONSTER_TO_HOLDER_TITLE");
    EXPECT_EQ(soundCount("swamp_monster_build_taunt_change"), 2);

    // Returning -> Out by another order, without a sound; then by a new rally point.
    tower->onQuickMenuAction("change_power", "", 0);
    EXPECT_EQ(state(tower), "out");
    EXPECT_EQ(monster->getMoveTarget(), tower->getRallyPoint());
    // Still 2: turning round on the way back plays no change sound, while the orders In to Out and
    // Out to Returning each played one.
    EXPECT_EQ(soundCount("swamp_monster_build_taunt_change"), 2);
    tower->onQuickMenuAction("change_power", "", 0);
    // The order just above put the monster back to Returning, so the accepted tap is what changes
    // the state this time. A refused tap would leave it returning, hence the fatal assertion.
    const Vec2 rally = tower->getRallyPoint() + Vec2(30, 0);
    ASSERT_TRUE(tower->onTouchTargetPosition(1, rally, ValueMap{{"range", Value(400)}}));
    EXPECT_EQ(state(tower), "out");

    // Returning -> Entering on arrival: nothing on the menu is available while it sinks in.
    bringBack(tower);
    EXPECT_EQ(state(tower), "entering");
    EXPECT_TRUE(monster->isInactive());
    EXPECT_FALSE(monster->canBeSelected());
    EXPECT_TRUE(monster->isEffectsHidden());
    EXPECT_FALSE(tower->isQuickMenuActionAvailable("change_power", ""));
    EXPECT_FALSE(tower->isQuickMenuActionAvailable("upgrade_tower", "swamp_monster_level2"));
    // 30 steps are 0.5 s, short of 0.533 s, so the monster must still be sinking in and its sound
    // not yet played. The three steps further down bring the total to 33, one past the end.
    stepFrames(kEnteringFrames - 3);
    EXPECT_EQ(state(tower), "entering");
    EXPECT_EQ(soundCount("swamp_monster_in"), 0);

    // Entering -> In 0.533 s later.
    stepFrames(3);
    EXPECT_EQ(state(tower), "in");
    // Played once, at the end of the sinking and not on arrival, where the count was still 0.
    EXPECT_EQ(soundCount("swamp_monster_in"), 1);
    EXPECT_FALSE(monster->isVisible());
    EXPECT_TRUE(lurker->isVisible());
    EXPECT_FALSE(lurker->isInactive());
    EXPECT_TRUE(decosHidden(tower));
    EXPECT_EQ(itemImage(tower), "to_road.png");
    EXPECT_TRUE(tower->isQuickMenuActionAvailable("change_power", ""));
}

// A monster's death matters only while it is out. Inside, the menu stays available with health 0;
// outside, both the power and the upgrade are blocked.
TEST_F(BQTowerSwampMonsterGLTest, ADeadMonsterOutsideMakesTheWholeMenuUnavailableAndItsUpgradeSpawnsTheNextOne)
{
    BQTowerSwampMonster* tower = place();
    ASSERT_NE(tower, nullptr);
    tower->getMonster()->setHealth(0);
    EXPECT_TRUE(tower->isQuickMenuActionAvailable("change_power", "")) << "dead inside counts for nothing";
    tower->onQuickMenuAction("change_power", "", 0);
    // Set again after the order so that the death outside does not rest on what going out does to
    // the health.
    tower->getMonster()->setHealth(0);
    ASSERT_TRUE(tower->getMonster()->isDead());
    EXPECT_FALSE(tower->isQuickMenuActionAvailable("change_power", ""));
    EXPECT_FALSE(tower->isQuickMenuActionAvailable("upgrade_tower", "swamp_monster_level2"));

    // The order is given directly although the menu reports it unavailable: availability is a
    // separate question to the tower, and onQuickMenuAction() does not refuse the upgrade here.
    tower->onQuickMenuAction("upgrade_tower", "swamp_monster_level2", 0);
    BQTowerSwampMonster* next = replacementOf(tower);
    ASSERT_NE(next, nullptr);
    // swampTower() writes no run_spawn, so the flag can only have been added to the new tower's
    // settings during the upgrade.
    EXPECT_TRUE(BQUtils::getValue(BQUtils::getValue(next->getSettings(), "soldiers").asValueMap(), "run_spawn").asBool());
}

// The new tower knows just two outcomes. In stays In with a hidden monster on the rally point,
// while Out and Returning both become Out; a return that was under way is not continued.
TEST_F(BQTowerSwampMonsterGLTest, AnUpgradeCarriesTheStateOverReturningSendsTheNewMonsterToTheRoadInKeepsItHidden)
{
    struct Row {
        const char* name;
        // Each order moves the state on by one: 0 leaves it In, 1 makes it Out and 2 makes it
        // Returning.
        int orders;  // change_power orders before the upgrade
        bool out;
    };
    const Row rows[] = {{"in", 0, false}, {"out", 1, true}, {"returning", 2, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BQTowerSwampMonster* tower = place();
        ASSERT_NE(tower, nullptr);
        for (int i = 0; i < row.orders; ++i) tower->onQuickMenuAction("change_power", "", 0);
        // Read before the upgrade, so the new monster is compared with the old tower's rally point
        // and a replacement that chose another one would fail.
        const Vec2 rally = tower->getRallyPoint();
        tower->onQuickMenuAction("upgrade_tower", "swamp_monster_level2", 0);
        BQTowerSwampMonster* next = replacementOf(tower);
        ASSERT_NE(next, nullptr);
        BQUnit* monster = next->getMonster();
        ASSERT_NE(monster, nullptr);
        EXPECT_EQ(next->isMonsterOut(), row.out);
        EXPECT_FALSE(next->isMonsterReturning());
        EXPECT_EQ(next->getLurker()->isVisible(), !row.out);
        EXPECT_EQ(decosShown(next), row.out);
        EXPECT_EQ(monster->canBeSelected(), row.out);
        EXPECT_EQ(itemImage(next), row.out ? "to_holder.png" : "to_road.png");
        if (row.out) {
            // Only the returning monster was heading for the holder, so this row shows that the
            // upgrade turns its walk back to the rally point.
            if (row.orders == 2) {
                EXPECT_EQ(monster->getMoveTarget(), rally) << "back to the road";
            }
        } else {
            EXPECT_FALSE(monster->isVisible());
            EXPECT_TRUE(monster->isInactive());
            EXPECT_EQ(monster->getPosition(), rally);
        }
        // The next round places a tower on the same holder, and replacementOf() would otherwise
        // still find this one. Clearing the pool releases the autoreleased objects now, as no
        // engine frame does it between rounds.
        next->removeFromGame();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

} // namespace
