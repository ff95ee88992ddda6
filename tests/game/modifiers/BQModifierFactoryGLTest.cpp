/*
 * Feeds entry maps to BQModifierFactory and checks which of them become modifiers on a unit or
 * tower, which are refused or passed over, and which refresh a modifier that is already there. A
 * test places a target, sends entries through apply or applyList, then reads the attached ids back
 * with idsOn or examines the returned pointer, which is null when nothing was attached. The
 * factory is one shared instance, so a creator has to be registered under its key before an entry
 * names that key. The last test rebuilds that instance, which drops what was registered for tests,
 * and checks the built-in keys and the classes behind some of them.
 */
#include "game/modifiers/BQModifierFactory.h"

#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/modifiers/BQModifier.h"
#include "game/modifiers/BQModifierCannonDarurBrea.h"
#include "game/modifiers/BQModifierIntimidation.h"
#include "game/modifiers/BQModifierLevitate.h"
#include "game/modifiers/BQModifierPolymorph.h"
#include "game/modifiers/BQModifierStunDemonDizezu.h"
#include "game/modifiers/BQModifierSwapArmy.h"
#include "game/modifiers/BQModifierTowerBlock.h"
#include "game/modifiers/BQModifierTowerHalloweenRoots.h"
#include "game/modifiers/BQModifierUnitChangeNode.h"
#include "tests/game/modifiers/ModifierBench.h"
#include "tests/game/support/TestEntities.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using bqtest::journal;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

using Ids = std::vector<std::string>;

// Items in extra overwrite the defaults because they are assigned by key: passing a "duration"
// list replaces the 3 seconds, and other keys are simply added to the entry.
ValueMap testEntry(const std::string& id, const ValueMap& extra = {})
{
    ValueMap entry{{"key", Value("test")}, {"id", Value(id)}, {"duration", Value(3.0f)}};
    for (const auto& item : extra) entry[item.first] = item.second;
    return entry;
}

class BQModifierFactoryGLTest : public bqtest::ModifierBench {
protected:
    // Applies the entries in one call at level 1, which the list tests need because a refusal has
    // to be able to end the rest of the list. The factory takes skip before the source army, the
    // reverse of this helper's own order.
    void applyList(BQGameObject* target, const ValueVector& entries, int sourceArmy = kNoArmy, bool skip = false)
    {
        BQModifierFactory::getInstance()->applyModifiers(target, Value(entries), 1, skip, sourceArmy);
    }
};

// A list of three whose middle entry is either refused by the target (the rest of the list is not applied) or
// skipped by a condition of its own (the third entry still is).
TEST_F(BQModifierFactoryGLTest, TargetRefusalsStopAListAndEntryConditionsSkipOneEntry)
{
    // The plain test kind goes under "stun" so that the boss rows judge the rule tied to that key
    // and not what a stun does.
    BQModifierFactory::getInstance()->registerCreator("stun", &createBasicInstance<bqtest::TestModifier>);
    struct Case {
        const char* name;
        ValueMap unit;
        ValueMap second;
        // Army the modifiers are said to come from; kNoArmy names none, and then a "target_army"
        // in the entry holds nothing back.
        int sourceArmy;
        // Runs on the placed unit before the list is applied; null where the row needs no
        // preparation.
        std::function<void(BQUnit*)> prepare;
        // Ids expected on the unit, in the order they were attached. An entry without an "id"
        // shows up under its key, hence "stun".
        Ids expected;
    };
    const ValueMap boss{{"is_boss", Value(true)}};
    // The army rows differ in the source as well as the entry: "target_army" 0 ends the list when
    // the source is army 1 but passes with kNoArmy, and 2 passes with source 0. In the "same id"
    // row the second "a" finds the first one already attached, so no new modifier appears and "c"
    // still follows.
    const Case cases[] = {
        {"inactive target", {}, testEntry("b"), kNoArmy, [](BQUnit* u) { u->setEnabled(false); }, {"a"}},
        {"inactive, forced", {}, testEntry("b", {{"force_on_inactive", Value(true)}}), kNoArmy,
         [](BQUnit* u) { u->setEnabled(false); }, {"a", "b", "c"}},
        {"boss excluded", boss, testEntry("b", {{"exclude_boss", Value(true)}}), kNoArmy, nullptr, {"a"}},
        {"wrong army", {}, testEntry("b", {{"target_army", Value(0)}}), 1, nullptr, {"a"}},
        {"own army", {}, testEntry("b", {{"target_army", Value(1)}}), 1, nullptr, {"a", "b", "c"}},
        {"no source army", {}, testEntry("b", {{"target_army", Value(0)}}), kNoArmy, nullptr, {"a", "b", "c"}},
        {"both armies, named source", {}, testEntry("b", {{"target_army", Value(2)}}), 0, nullptr, {"a", "b", "c"}},
        {"chance 0", {}, testEntry("b", {{"chance", Value(0.0f)}}), kNoArmy, nullptr, {"a", "c"}},
        {"excluded id", {{"modifiers_excludes", Value(ValueVector{Value("b")})}}, testEntry("b"), kNoArmy, nullptr,
         {"a", "c"}},
        {"custom fill missing", {}, testEntry("b", {{"custom_fills", Value(ValueMap{{"isHolder", Value(true)}})}}),
         kNoArmy, nullptr, {"a", "c"}},
        {"custom fill held", {}, testEntry("b", {{"custom_fills", Value(ValueMap{{"canBleed", Value(true)}})}}),
         kNoArmy, nullptr, {"a", "b", "c"}},
        {"boss stun", boss, ValueMap{{"key", Value("stun")}}, kNoArmy, nullptr, {"a", "c"}},
        {"boss stun allowed", boss, ValueMap{{"key", Value("stun")}, {"stun_boss", Value(true)}}, kNoArmy, nullptr,
         {"a", "stun", "c"}},
        {"same id", {}, testEntry("a"), kNoArmy, nullptr, {"a", "c"}},
        {"unknown key", {}, ValueMap{{"key", Value("no_such_kind")}}, kNoArmy, nullptr, {"a", "c"}},
    };
    for (const Case& c : cases) {
        // A new unit per row keeps ids attached by an earlier row out of the comparison.
        BQUnit* unit = placeStandingUnit(100, c.unit);
        ASSERT_NE(unit, nullptr) << c.name;
        if (c.prepare) c.prepare(unit);
        // The outer entries carry "force_on_inactive" so that the inactive rows turn on the middle
        // entry alone. Without it "a" would be refused first, and a missing "c" could not show
        // that the refusal of "b" had ended the list.
        applyList(unit, {Value(testEntry("a", {{"force_on_inactive", Value(true)}})), Value(c.second),
                         Value(testEntry("c", {{"force_on_inactive", Value(true)}}))},
                  c.sourceArmy);
        EXPECT_EQ(idsOn(unit), c.expected) << c.name;
    }
}

TEST_F(BQModifierFactoryGLTest, ImmuneAndDeadTargetsTakeNothingUnlessTheChecksAreSkipped)
{
    BQUnit* immune = placeStandingUnit(100, {{"is_modifier_immune", Value(true)}});
    BQUnit* dead = placeStandingUnit(100);
    // The damage of 500 is far above the unit's 100 health, so this one blow is enough; the
    // assertion below guards the premise.
    dead->receiveDamage(500, 3, 0, nullptr);
    ASSERT_TRUE(dead->isDead());
    BQUnit* inactive = placeStandingUnit(100);
    inactive->setEnabled(false);
    // The three units fail for different reasons, yet they must give the same answers: null with
    // the checks on, a modifier with them skipped.
    for (BQUnit* unit : {immune, dead, inactive}) {
        EXPECT_EQ(apply(unit, testEntry("a")), nullptr);
        EXPECT_NE(apply(unit, testEntry("b"), 1, true), nullptr) << "skipChecks lets it on";
        // The entry's own conditions still hold.
        EXPECT_EQ(apply(unit, testEntry("c", {{"chance", Value(0.0f)}}), 1, true), nullptr);
        // A plain unit does not hold "isHolder", so this condition fails on its own even with the
        // target checks skipped.
        EXPECT_EQ(apply(unit, testEntry("d", {{"custom_fills", Value(ValueMap{{"isHolder", Value(true)}})}}), 1, true),
                  nullptr);
    }
    // A tower is no unit: only its own exclusions count.
    BQTower* tower = placeTower({}, 0);
    ASSERT_NE(tower, nullptr);
    // The same "exclude_boss" flag ends a list on a boss unit, but a tower takes the entry.
    EXPECT_NE(apply(tower, testEntry("a", {{"exclude_boss", Value(true)}})), nullptr);
}

TEST_F(BQModifierFactoryGLTest, ChanceZeroNeverAppliesAndChanceOneAlways)
{
    BQUnit* unit = placeStandingUnit(100);
    int never = 0;
    int always = 0;
    // A roll of 0.00 comes once in a hundred: three hundred rolls meet it.
    for (int roll = 0; roll < 300; ++roll) {
        // The roll number in the id makes each success a new attachment. With one fixed id, later
        // rolls would meet the modifier already on the unit and return that one, hiding whether
        // the roll itself passed.
        never += apply(unit, testEntry("never" + std::to_string(roll), {{"chance", Value(0.0f)}})) != nullptr;
        always += apply(unit, testEntry("always" + std::to_string(roll), {{"chance", Value(1.0f)}})) != nullptr;
    }
    EXPECT_EQ(never, 0);
    EXPECT_EQ(always, 300);
    // Per level: the call's level picks the chance.
    EXPECT_EQ(apply(unit, testEntry("leveled", {{"chance", Value(ValueVector{Value(1.0f), Value(0.0f)})}}), 2),
              nullptr);
    // The level 2 call above read 0.0 from the list and attached nothing, so this level 1 call
    // reads 1.0 and creates the modifier afresh under the same id.
    EXPECT_NE(apply(unit, testEntry("leveled", {{"chance", Value(ValueVector{Value(1.0f), Value(0.0f)})}}), 1),
              nullptr);
}

// Applying an id that is already attached returns the existing modifier. Whether its level and
// time change depends on how the new level compares with the one it has.
TEST_F(BQModifierFactoryGLTest, TheSameIdAgainRefreshesByLevelAndCreatesNothing)
{
    struct Case {
        int level;
        // Level the modifier should have after the second apply: the higher of the two.
        int expectedLevel;
        float expectedTime;
    };
    // Attached at level 2 (2 s), 1 s later applied again.
    const Case cases[] = {{1, 2, 1.0f}, {2, 2, 2.0f}, {3, 3, 3.0f}};
    const ValueMap entry = testEntry("burn", {{"duration", Value(ValueVector{Value(1.0f), Value(2.0f), Value(3.0f)})}});
    for (const Case& c : cases) {
        BQUnit* unit = placeStandingUnit(100);
        BQModifier* first = apply(unit, entry, 2);
        ASSERT_NE(first, nullptr);
        // Stepping the modifier directly lets exactly one second pass, so the time left before the
        // second apply is known to be 1.
        first->step(1.0f);
        // Comparing pointers shows that the same object was refreshed; an equal id alone would not
        // rule out a replacement.
        EXPECT_EQ(apply(unit, entry, c.level), first) << "at level " << c.level;
        EXPECT_EQ(unit->getModifiers().size(), 1) << "at level " << c.level;
        EXPECT_EQ(first->getLevel(), c.expectedLevel) << "at level " << c.level;
        EXPECT_FLOAT_EQ(first->getRemainingTime(), c.expectedTime) << "at level " << c.level;
    }
    BQUnit* unit = placeStandingUnit(100);
    // With "allow_duplicates" the id lookup does not stand in the way, so two separate modifiers
    // share one id.
    apply(unit, testEntry("twin", {{"allow_duplicates", Value(true)}}));
    apply(unit, testEntry("twin", {{"allow_duplicates", Value(true)}}));
    EXPECT_EQ(idsOn(unit), (Ids{"twin", "twin"})) << "duplicates allowed";
}

TEST_F(BQModifierFactoryGLTest, AnEntrysOwnLevelWinsWithoutTypeAndIsWhatARefreshComparesWith)
{
    BQUnit* unit = placeStandingUnit(100);
    // With "type" the common template's own "level" 3 and the entry's give way to the call's.
    BQModifier* typed = apply(unit, ValueMap{{"type", Value("bench_marked")}, {"id", Value("typed")}, {"level", Value(3)}});
    ASSERT_NE(typed, nullptr);
    // The level 1 here is the call's, although the entry says 3: naming a "type" takes away the
    // say of the entry's own level.
    EXPECT_EQ(typed->getLevel(), 1);
    EXPECT_FLOAT_EQ(typed->getRemainingTime(), 5.0f) << "the template's duration";

    // The own level also picks from the duration list: level 3 takes the third value, 4 seconds,
    // although the call below asks for level 1.
    const ValueMap own = testEntry("own", {{"level", Value(3)}, {"duration", Value(ValueVector{Value(1.0f), Value(2.0f), Value(4.0f)})}});
    BQModifier* leveled = apply(unit, own, 1);
    ASSERT_NE(leveled, nullptr);
    EXPECT_EQ(leveled->getLevel(), 3);
    EXPECT_FLOAT_EQ(leveled->getRemainingTime(), 4.0f);
    // Leaves 2.5 of the 4 seconds. Were the refresh to compare the caller's level 1 with the
    // attached level 3, it would count as lower and leave those 2.5 seconds; compared at the
    // entry's own level 3 it is equal and restarts at 4.
    leveled->step(1.5f);
    // The same entry from the same level-1 caller (an aura's tick) refreshes it at its own level.
    EXPECT_EQ(apply(unit, own, 1), leveled);
    EXPECT_EQ(leveled->getLevel(), 3);
    EXPECT_FLOAT_EQ(leveled->getRemainingTime(), 4.0f);
}

// The bounds apply to the kind of armour that the entry's "armor_type" names, so a unit carrying
// the other kind fails even with a number inside the band.
TEST_F(BQModifierFactoryGLTest, UnitConditionsBoundTheArmourOrTheMagicArmour)
{
    struct Case {
        int armor;
        int armorType;
        ValueMap bounds;
        // Which kind of armour the entry asks about. The unit's 40 of type 1 passes for entry type
        // 1 and fails for entry type 0.
        int entryArmorType;
        bool applied;
    };
    // "greater" is strict and "less" includes its bound, so this band takes 21 to 60 and turns
    // down 20 and 61.
    const ValueMap band{{"greater", Value(20)}, {"less", Value(60)}};
    // The last two rows show "equal" deciding by itself: 35 passes although "greater" 50 would
    // turn it down, and 36 fails against 35.
    const Case cases[] = {
        {20, 0, band, 0, false}, {21, 0, band, 0, true},  {60, 0, band, 0, true},   {61, 0, band, 0, false},
        {40, 1, band, 0, false}, {40, 1, band, 1, true},  {40, 0, band, 1, false},
        {35, 0, {{"equal", Value(35)}, {"greater", Value(50)}}, 0, true},
        {36, 0, {{"equal", Value(35)}}, 0, false},
    };
    for (const Case& c : cases) {
        BQUnit* unit = placeStandingUnit(100, {{"armor", Value(c.armor)}, {"armor_type", Value(c.armorType)}});
        const ValueMap entry = testEntry("armored", {{"unit_conditions", Value(ValueMap{{"armor", Value(c.bounds)}})},
                                                     {"armor_type", Value(c.entryArmorType)}});
        EXPECT_EQ(apply(unit, entry) != nullptr, c.applied)
            << "armour " << c.armor << " of type " << c.armorType << ", entry type " << c.entryArmorType;
    }
}

TEST_F(BQModifierFactoryGLTest, BossesRefuseOnlyPlainStunAndFreeze)
{
    // Test kinds under these keys leave the key as the one thing that can make the boss refuse.
    for (const char* key : {"stun", "freeze", "stun_red_spin"}) {
        BQModifierFactory::getInstance()->registerCreator(key, &createBasicInstance<bqtest::TestModifier>);
    }
    BQUnit* boss = placeStandingUnit(100, {{"is_boss", Value(true)}});
    BQUnit* grunt = placeStandingUnit(100);
    EXPECT_EQ(apply(boss, {{"key", Value("stun")}}), nullptr);
    EXPECT_EQ(apply(boss, {{"key", Value("freeze")}}), nullptr);
    // The rule matches the whole key, so a longer key that merely begins with "stun" gets through.
    EXPECT_NE(apply(boss, {{"key", Value("stun_red_spin")}}), nullptr);
    // "stun_boss" lifts the refusal for "freeze" as well, not just for the stun its name mentions.
    EXPECT_NE(apply(boss, {{"key", Value("freeze")}, {"stun_boss", Value(true)}}), nullptr);
    EXPECT_NE(apply(grunt, {{"key", Value("stun")}}), nullptr);
}

TEST_F(BQModifierFactoryGLTest, AKindThatRefusesItsTargetAttachesNothingAndTheListGoesOn)
{
    BQTower* tower = placeTower({}, 0);
    ASSERT_NE(tower, nullptr);
    // The refusal is reported on standard output, so capturing has to begin before the list is
    // applied.
    bqtest::CaptureStdout out;
    // The kind itself turns the tower down here, unlike a refusal by the target: "after" must
    // still be attached.
    applyList(tower, {Value(ValueMap{{"key", Value("damage_over_time")}, {"damage", Value(3)}}), Value(testEntry("after"))});
    const std::string log = out.finish();
    EXPECT_NE(log.find("ERROR: BQModifierOverTime: damage_over_time works on units only"), std::string::npos) << log;
    EXPECT_EQ(idsOn(tower), Ids{"after"});
}

TEST_F(BQModifierFactoryGLTest, TheRegistryHoldsTheBuiltKindsUnderTheirKeys)
{
    // Dropping the instance makes the next getInstance build a new registry, so creators
    // registered for tests cannot pass for built-in ones. The absence of "test" below confirms it.
    BQModifierFactory::destroyInstance();
    BQModifierFactory* factory = BQModifierFactory::getInstance();
    for (const char* key : {"damage_over_time", "heal", "damage_armor_over_time", "winter_lord_damage_over_time",
                            "stun", "freeze", "stun_red_spin", "stun_demon_dizezu", "overtime_damage_mult", "overtime_health_mult",
                            "overtime_damage_received_mult", "add_modifier_overtime", "add_modifier_overtime_heal",
                            "silence", "inactive", "invisible", "hide_shadow", "modifier_show_affected",
                            "modifier_layer", "unit_extra_data", "receive_damage_multiplier", "swap_army", "polymorph",
                            "intimidation", "levitate", "shield", "instant_damage", "unit_skill_data", "change_node",
                            "eiskalt_frozen_throat_slow", "accumulate_damage_modifier", "health_multiplier",
                            "tower_block", "tower_improve_aim", "tower_block_brea", "tower_block_halloween_roots",
                            "range_multiplier", "damage_multiplier", "miss_chance",
                            "hero_mammoth_attack_speed_multiplier"}) {
        EXPECT_TRUE(factory->hasCreator(key)) << key;
    }
    EXPECT_FALSE(factory->hasCreator("test"));

    // The last kinds filled in, each made under its key as its own class.
    BQUnit* unit = placeStandingUnit(100);
    // The roots kind gets a quick menu with no items in it, enough for it to be made.
    const ValueMap rootsMenu{{"items", Value(ValueVector())}};
    const ValueMap aim{{"key", Value("test_aim")}, {"main", Value(true)}, {"range", Value(100)}};
    // Comes before the tower is placed, since the tower's settings list a skill under this key.
    bqtest::registerTestSkill({"test_aim"});
    BQTower* tower = placeTower({{"skills", Value(ValueVector{Value(aim)})}}, 0);
    ASSERT_NE(tower, nullptr);
    struct Case {
        const char* key;
        BQGameObject* target;
        ValueMap settings;
        // Tests the runtime class with a dynamic_cast, because the factory hands back a base
        // pointer that looks alike for each kind.
        std::function<bool(BQModifier*)> isItsClass;
    };
    const Case cases[] = {
        {"swap_army", unit, {}, [](BQModifier* m) { return dynamic_cast<BQModifierSwapArmy*>(m) != nullptr; }},
        {"polymorph", unit, {{"new_unit", Value("grunt")}, {"duration", Value(5.0f)}},
         [](BQModifier* m) { return dynamic_cast<BQModifierPolymorph*>(m) != nullptr; }},
        {"intimidation", unit, {}, [](BQModifier* m) { return dynamic_cast<BQModifierIntimidation*>(m) != nullptr; }},
        {"change_node", unit, {{"datapath", Value(ValueMap{{"path", Value(0)}, {"subpath", Value(0)}, {"node", Value(5)}})}},
         [](BQModifier* m) { return dynamic_cast<BQModifierUnitChangeNode*>(m) != nullptr; }},
        {"stun_demon_dizezu", unit, {}, [](BQModifier* m) { return dynamic_cast<BQModifierStunDemonDizezu*>(m) != nullptr; }},
        // Afloat until it lands, the unit is out of play for the cases after it.
        {"levitate", unit, {}, [](BQModifier* m) { return dynamic_cast<BQModifierLevitate*>(m) != nullptr; }},
        {"tower_block_halloween_roots", tower, {{"quickmenu", Value(rootsMenu)}},
         [](BQModifier* m) { return dynamic_cast<BQModifierTowerHalloweenRoots*>(m) != nullptr; }},
        {"tower_block_brea", tower, {}, [](BQModifier* m) { return dynamic_cast<BQModifierCannonDarurBrea*>(m) != nullptr; }},
        {"tower_block", tower, {}, [](BQModifier* m) {
             // A cast to BQModifierTowerBlock alone would also accept a class derived from it, so
             // the second cast rules out BQModifierCannonDarurBrea.
             return dynamic_cast<BQModifierTowerBlock*>(m) != nullptr && dynamic_cast<BQModifierCannonDarurBrea*>(m) == nullptr;
         }},
    };
    for (const Case& c : cases) {
        // The rows are const, so the lambda works on a copy of the settings and adds the key
        // there.
        BQModifier* made = apply(c.target, [&] {
            ValueMap settings = c.settings;
            settings["key"] = Value(c.key);
            return settings;
        }());
        ASSERT_NE(made, nullptr) << c.key;
        EXPECT_TRUE(c.isItsClass(made)) << c.key;
        // Taken off again so that the next row meets the shared unit or tower without this
        // modifier on it.
        made->remove();
    }
}

} // namespace
