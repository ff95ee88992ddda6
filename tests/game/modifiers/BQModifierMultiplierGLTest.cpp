// The kinds that scale or change one number of their target: each applied to a fixture and removed again
// must leave it exactly as it was; then the multipliers' own cases: re-levelling, the lists they reach, the
// clamped miss chance, the health in proportion and the refused factors of 0.
#include "game/modifiers/BQModifierDamageMultiplier.h"

#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/modifiers/BQModifier.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQHealthBar.h"
#include "game/modifiers/BQModifierHealthMultiplier.h"
#include "game/skills/BQSkill.h"
#include "tests/game/modifiers/ChangeBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// Relies on the bench's fixture unit and tower, and on its state text, which puts a target's
// numbers into one string to compare before and after.
class BQModifierMultiplierGLTest : public bqtest::ChangeBench {};

// The map is passed by value, so the key is added to a copy and the caller's settings stay as they
// were.
ValueMap entry(const char* key, ValueMap settings)
{
    settings["key"] = Value(key);
    return settings;
}

// One round for each row: note the state, apply, check the change, step a few frames, remove, and
// compare with the first state.
TEST_F(BQModifierMultiplierGLTest, EveryKindChangesItsTargetAndItsRemovalPutsItBackExactly)
{
    struct Case {
        ValueMap entry;
        bool onTower;
        // Pieces of the state text that must appear while the modifier is on; the rest of the text
        // is not judged.
        std::vector<std::string> during;
    };
    const ValueMap aimEffect{{"animations", Value(ValueMap{{"single_frame", Value("bench_crater.png")}})},
                             {"layer", Value("decals")}, {"position_type", Value(2)}};
    // Some rows also show what is left alone: the mammoth kind speeds up "blade" and "whirlwind"
    // but keeps "spell" at x1, and a "unit_skill_data" item without a "cooldown_multiplier" leaves
    // its skill at x1. Where a list is given, the level 1 call takes its first value, so
    // "whirlwind" gets 0.5.
    const std::vector<Case> cases{
        {entry("damage_multiplier", {{"multiplier", Value(1.5f)}}), false, {"damage x1.5 "}},
        {entry("damage_multiplier", {{"multiplier", Value(1.5f)}}), true, {"damage x1.5 "}},
        {entry("range_multiplier", {{"multiplier", Value(1.2f)}}), true,
         {"tower_aim level 1 range x1.2 ", "aide_aim level 1 range x1.2 "}},
        {entry("tower_improve_aim", {{"multiplier", Value(1.25f)}, {"effect", Value(aimEffect)}}), true,
         {"tower_aim level 1 range x1.25 "}},
        {entry("miss_chance", {{"miss_chance", Value(0.3f)}}), false,
         {"blade level 1 range x1 cooldown x1 miss 0.3", "spell level 1 range x1 cooldown x1 miss 0.3"}},
        {entry("hero_mammoth_attack_speed_multiplier", {{"multiplier", Value(0.5f)}}), false,
         {"blade level 1 range x1 cooldown x0.5 ", "whirlwind level 1 range x1 cooldown x0.5 ",
          "spell level 1 range x1 cooldown x1 "}},
        {entry("health_multiplier", {{"multiplier", Value(2.0f)}}), false, {"health 100/200 "}},
        {entry("receive_damage_multiplier", {{"damage_receive_multiplier", Value(2.0f)}}), false, {"received x2 "}},
        {entry("shield", {{"block_hits_amount", Value(3)}}), false, {"shield 1"}},
        {entry("unit_extra_data", {{"gain_armor", Value(20)}, {"speed_factor", Value(0.5f)},
                                   {"animation_walk_prefix", Value("mud")},
                                   {"change_skill_level", Value(ValueMap{{"id", Value("spell")}, {"level", Value(3)}})},
                                   {"immortal", Value(true)}}),
         false, {"speed x0.5 ", "armour 20/0 walk 'mud' immortal 1", "spell level 3 "}},
        {entry("eiskalt_frozen_throat_slow", {{"speed_factor", Value(0.7f)}, {"gain_armor", Value(5)},
                                              {"armor_type", Value(1)}}),
         false, {"speed x0.7 ", "armour 0/5 "}},
        {entry("unit_skill_data",
               {{"skills", Value(ValueVector{Value(ValueMap{{"skill_id", Value("whirlwind")},
                                                            {"cooldown_multiplier", Value(ValueVector{Value(0.5f), Value(0.25f)})}}),
                                             Value(ValueMap{{"skill_id", Value("spell")}})})}}),
         false, {"whirlwind level 1 range x1 cooldown x0.5 ", "spell level 1 range x1 cooldown x1 "}},
    };
    // Gives each tower row the next holder, so two towers are not put on the same one.
    int holder = 0;
    for (const Case& c : cases) {
        const std::string key = BQUtils::getValue(c.entry, "key").asString();
        SCOPED_TRACE(key + (c.onTower ? " on a tower" : " on a unit"));
        // The cast gives both branches of the conditional one common type.
        BQGameObject* target = c.onTower ? static_cast<BQGameObject*>(placeFixtureTower(holder++, true))
                                         : placeFixtureUnit();
        ASSERT_NE(target, nullptr);
        const std::string before = state(target);
        BQModifier* modifier = apply(target, c.entry);
        ASSERT_NE(modifier, nullptr);
        const std::string during = state(target);
        // Guards the final comparison: a modifier that did nothing would also leave the state as
        // it was.
        EXPECT_NE(during, before);
        for (const std::string& change : c.during) EXPECT_NE(during.find(change), std::string::npos) << change << "\n" << during;
        stepFrames(3);
        // A factor applied again on each step would pile up over these three frames, 1.5 becoming
        // 2.25 and more.
        EXPECT_EQ(state(target), during) << "the change is made once";
        modifier->remove();
        // The whole text must match, so a number left slightly off by the removal is noticed as
        // far as the text shows it.
        EXPECT_EQ(state(target), before);
        EXPECT_TRUE(target->getModifiers().empty());
    }
}

TEST_F(BQModifierMultiplierGLTest, ARaisedLevelTakesTheOldFactorOffBeforeTheNewGoesOnAndAFactorOf0DoesNothing)
{
    // One factor list applied at level 1 and again at level 2, with the damage factor expected
    // after each.
    struct Case {
        const char* name;
        ValueVector factors;
        float atLevel1, atLevel2;
    };
    // In the first row the result must be 2, not 1.5 x 2 = 3, because the old factor comes off
    // first. "1.5 then 0" goes back to 1 and stays attached. The one-value list serves level 2
    // with its last value.
    const std::vector<Case> cases{
        {"1.5 then 2", {Value(1.5f), Value(2.0f)}, 1.5f, 2.0f},
        {"0 then 2", {Value(0.0f), Value(2.0f)}, 1.0f, 2.0f},
        {"1.5 then 0", {Value(1.5f), Value(0.0f)}, 1.5f, 1.0f},
        {"0 throughout", {Value(0.0f)}, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BQUnit* unit = placeFixtureUnit();
        const ValueMap description = entry("damage_multiplier", {{"multiplier", Value(c.factors)}});
        auto* modifier = dynamic_cast<BQModifierDamageMultiplier*>(apply(unit, description, 1));
        ASSERT_NE(modifier, nullptr);
        EXPECT_FLOAT_EQ(unit->getDamageMultiplier(), c.atLevel1);
        // The entry has no id of its own, so this call finds the modifier attached under the
        // kind's key and raises its level instead of adding another.
        apply(unit, description, 2);
        EXPECT_EQ(modifier->getLevel(), 2);
        EXPECT_FLOAT_EQ(unit->getDamageMultiplier(), c.atLevel2);
        modifier->remove();
        // Also covers rows where a level had the factor 0: the removal must not take off a factor
        // that was not put on.
        EXPECT_FLOAT_EQ(unit->getDamageMultiplier(), 1.0f);
    }
}

TEST_F(BQModifierMultiplierGLTest, ADamageMultiplierUndoesExactlyTheTowersUnitsItChanged)
{
    // Without its soldiers: only the tower and its owned unit.
    BQTower* alone = placeFixtureTower(0, false);
    BQModifier* modifier = apply(alone, entry("damage_multiplier", {{"multiplier", Value(1.5f)}}));
    ASSERT_NE(modifier, nullptr);
    // These two assertions keep the loop below from passing on an empty list: the tower does have
    // soldiers, they are just left out of the change.
    ASSERT_EQ(alone->getUnits().size(), 1);
    ASSERT_EQ(alone->getSoldiersCount(), 2);
    EXPECT_FLOAT_EQ(alone->getDamageMultiplier(), 1.5f);
    EXPECT_FLOAT_EQ(alone->getUnits().at(0)->getDamageMultiplier(), 1.5f);
    for (BQUnit* soldier : alone->getSoldiers()) EXPECT_FLOAT_EQ(soldier->getDamageMultiplier(), 1.0f);
    modifier->remove();
    EXPECT_FLOAT_EQ(alone->getDamageMultiplier(), 1.0f);
    EXPECT_FLOAT_EQ(alone->getUnits().at(0)->getDamageMultiplier(), 1.0f);

    // With them: a soldier that dies and comes back, one that leaves the tower and one that joins it while the
    // multiplier is on all end at 1.
    BQTower* tower = placeFixtureTower(1, true);
    modifier = apply(tower, entry("damage_multiplier", {{"multiplier", Value(1.5f)}}));
    ASSERT_NE(modifier, nullptr);
    BQUnit* respawned = tower->getSoldiers().at(0);
    BQUnit* leaving = tower->getSoldiers().at(1);
    for (BQUnit* soldier : tower->getSoldiers()) EXPECT_FLOAT_EQ(soldier->getDamageMultiplier(), 1.5f);
    respawned->setAwaitingRespawn(true);
    // The 500 damage kills the soldier while it is marked as awaiting its return. Later respawn()
    // revives the same object, so this pointer can still be judged at the end.
    respawned->receiveDamage(500, 3, 0, nullptr);
    ASSERT_TRUE(respawned->isDead());
    stepFrames(5);
    respawned->respawn();
    ASSERT_FALSE(respawned->isDead());
    // From here on the tower no longer lists this soldier, so walking the tower's soldiers at
    // removal would miss it and leave it at 1.5.
    tower->removeSoldier(leaving);
    // Joins after the multiplier went on and so starts at 1. Dividing whatever soldiers the tower
    // has at removal would push it down to about 0.67.
    BQUnit* joined = tower->createSoldier("aide");
    ASSERT_NE(joined, nullptr);
    EXPECT_FLOAT_EQ(joined->getDamageMultiplier(), 1.0f);
    stepFrames(5);
    modifier->remove();
    EXPECT_FLOAT_EQ(tower->getDamageMultiplier(), 1.0f);
    EXPECT_FLOAT_EQ(respawned->getDamageMultiplier(), 1.0f);
    EXPECT_FLOAT_EQ(leaving->getDamageMultiplier(), 1.0f) << "it left the tower multiplied";
    EXPECT_FLOAT_EQ(joined->getDamageMultiplier(), 1.0f) << "it was never multiplied";
}

TEST_F(BQModifierMultiplierGLTest, TheAimEffectStaysWhereItWasPutAndPulsesWhileItLasts)
{
    // On a unit, whose layer effects would otherwise follow it every step.
    BQUnit* unit = placeFixtureUnit();
    // The entry carries both "effect" and "effects"; the count of one node below shows that this
    // kind takes the single one.
    const ValueMap aim = entry("tower_improve_aim",
                               {{"multiplier", Value(1.25f)},
                                {"effect", Value(effect({{"layer", Value("decals")}, {"position_type", Value(2)}}))},
                                {"effects", Value(ValueVector{Value(effect({}))})}});
    BQModifier* modifier = apply(unit, aim);
    ASSERT_NE(modifier, nullptr);
    ASSERT_EQ(modifier->getEffectNodes().size(), 1) << "one node, from \"effect\" alone";
    engine::Node* node = modifier->getEffectNodes().at(0);
    EXPECT_EQ(node->getParent(), BQUtils::getGameplayLayer("decals"));
    EXPECT_FLOAT_EQ(unit->getSkill("blade")->getRangeFactor(), 1.25f);
    // Noted before the unit moves 40 points, so a node that followed it would differ at the end.
    const engine::Vec2 placed = node->getPosition();
    unit->setPosition(unit->getPosition() + engine::Vec2(40, 0));
    // Start values outside the expected span, so the first frame replaces both.
    float smallest = 2.0f, largest = 0.0f;
    // Enough frames for the pulse to reach both ends of its span, a scale of 1 and of 1.03.
    for (int frame = 0; frame < 161; ++frame) {
        stepFrames(1);
        smallest = std::min(smallest, node->getScale());
        largest = std::max(largest, node->getScale());
    }
    EXPECT_EQ(node->getPosition(), placed);
    EXPECT_NEAR(largest, 1.03f, 0.001f);
    EXPECT_NEAR(smallest, 1.0f, 0.001f);
    // Holds the node past the removal, so that its missing parent can be read before the release
    // lets it go.
    node->retain();
    modifier->remove();
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_FLOAT_EQ(unit->getSkill("blade")->getRangeFactor(), 1.0f);
    node->release();
}

TEST_F(BQModifierMultiplierGLTest, AClampedMissChanceTakesOffOnlyTheChangeItMade)
{
    BQUnit* unit = placeFixtureUnit();
    BQSkill* blade = unit->getSkill("blade");
    BQSkill* spell = unit->getSkill("spell");
    // Leaves "blade" just 0.1 short of the ceiling of 1, so most of the coming change is cut off
    // there.
    blade->addMissChance(0.9f);
    BQModifier* modifier = apply(unit, entry("miss_chance", {{"miss_chance", Value(ValueVector{Value(0.3f), Value(0.05f)})}}));
    ASSERT_NE(modifier, nullptr);
    // 0.9 + 0.3 would be 1.2, and the clamp turns the actual change into 0.1. Taking off the full
    // 0.3 later would leave 0.7 instead of 0.9, so the modifier has to work from what it really
    // added.
    EXPECT_NEAR(blade->getMissChance(), 1.0f, 1e-5f);
    EXPECT_NEAR(spell->getMissChance(), 0.3f, 1e-5f);
    // Re-levelled: the old change off, the new one on.
    apply(unit, entry("miss_chance", {{"miss_chance", Value(ValueVector{Value(0.3f), Value(0.05f)})}}), 2);
    // The 0.1 comes off first, back to 0.9, and then 0.05 goes on, which stays under the ceiling.
    EXPECT_NEAR(blade->getMissChance(), 0.95f, 1e-5f);
    EXPECT_NEAR(spell->getMissChance(), 0.05f, 1e-5f);
    modifier->remove();
    EXPECT_NEAR(blade->getMissChance(), 0.9f, 1e-5f);
    EXPECT_NEAR(spell->getMissChance(), 0.0f, 1e-5f);
}

TEST_F(BQModifierMultiplierGLTest, AHealthMultiplierGivesBackEveryPointItTookWhateverTheMaximum)
{
    // 1.1, 1.2 and 1.3 are not exact floats: every maximum from 1 to 1000 must still come back whole, from full
    // health and from a third of it, and the raised maximum is the factor's exact product rounded up.
    BQUnit* unit = placeStandingUnit(100);
    std::string lost;
    // Whole tenths let the expected maximum be worked out in integers, free of the float error
    // under test.
    for (const int tenths : {11, 12, 13}) {
        const float factor = static_cast<float>(tenths) / 10.0f;
        for (int maximum = 1; maximum <= 1000; ++maximum) {
            // Full health and a third of it; the lower bound of 1 keeps the unit alive when the
            // maximum is 1 or 2.
            for (const int health : {maximum, std::max(1, maximum / 3)}) {
                unit->setMaxHealth(maximum);
                unit->setHealth(health);
                BQModifier* multiplier = apply(unit, entry("health_multiplier", {{"multiplier", Value(factor)}}));
                ASSERT_NE(multiplier, nullptr);
                // Rounds up in integers: x1.1 of 5 is 55 tenths, (55 + 9) / 10 = 6, while of 10 it
                // is 110 tenths and stays 11. A plain float product could land a hair above 11 and
                // be rounded up to 12.
                const int raised = (tenths * maximum + 9) / 10;
                const int during = unit->getMaxHealth();
                // Taken off within each round, so the next one attaches a new modifier to the
                // newly set numbers.
                multiplier->remove();
                if (during != raised || unit->getMaxHealth() != maximum || unit->getHealth() != health) {
                    // Caps the report once it reaches 400 characters, so a fault hitting thousands
                    // of rounds stays readable; a single failure already makes the text non-empty.
                    if (lost.size() < 400) {
                        lost += "x" + std::to_string(factor).substr(0, 3) + " " + std::to_string(health) + "/" +
                                std::to_string(maximum) + ": " + std::to_string(during) + " then " +
                                std::to_string(unit->getHealth()) + "/" + std::to_string(unit->getMaxHealth()) + "; ";
                    }
                }
            }
        }
    }
    EXPECT_EQ(lost, "");
}

TEST_F(BQModifierMultiplierGLTest, HealthAndReceivedDamageScaleTheUnitAndComeBackInProportion)
{
    BQUnit* unit = placeFixtureUnit();
    auto* health = dynamic_cast<BQModifierHealthMultiplier*>(apply(unit, entry("health_multiplier", {{"multiplier", Value(2.0f)}})));
    ASSERT_NE(health, nullptr);
    EXPECT_EQ(unit->getHealth(), 100);
    EXPECT_EQ(unit->getMaxHealth(), 200);
    ASSERT_NE(unit->getLifeBar(), nullptr);
    // The life bar has to follow the new maximum, or it would show the wrong share of health.
    EXPECT_FLOAT_EQ(unit->getLifeBar()->getMaxValue(), 200.0f);
    // Health changed while the multiplier is on comes back in proportion: 60 of 200 becomes 30 of
    // 100.
    unit->setHealth(60);
    health->remove();
    EXPECT_EQ(unit->getHealth(), 30);
    EXPECT_EQ(unit->getMaxHealth(), 100);
    EXPECT_FLOAT_EQ(unit->getLifeBar()->getMaxValue(), 100.0f);
    // Rounded up at apply: 1.5 of 33 is 49.5.
    BQUnit* odd = placeStandingUnit(33);
    odd->setHealth(11);
    BQModifier* rounded = apply(odd, entry("health_multiplier", {{"multiplier", Value(1.5f)}}));
    ASSERT_NE(rounded, nullptr);
    EXPECT_EQ(odd->getMaxHealth(), 50);
    // 1.5 x 11 is 16.5, rounded up to 17 like the maximum.
    EXPECT_EQ(odd->getHealth(), 17);
    rounded->remove();
    EXPECT_EQ(odd->getMaxHealth(), 33);
    // 17 / 1.5 is about 11.3, so the way back must not round up as well: that would give 12, one
    // point more than before.
    EXPECT_EQ(odd->getHealth(), 11);

    BQUnit* hit = placeStandingUnit(100);
    BQModifier* received = apply(hit, entry("receive_damage_multiplier", {{"damage_receive_multiplier", Value(2.0f)}}));
    ASSERT_NE(received, nullptr);
    hit->receiveDamage(10, 3, 0, nullptr);
    // The 10 damage counts double, which leaves 100 - 20 = 80.
    EXPECT_EQ(hit->getHealth(), 80);
    // Mixed with the stepping kind, removals in either order give 1 back.
    hit->addDamageReceivedSteps(0.5f);
    received->remove();
    hit->addDamageReceivedSteps(-0.5f);
    EXPECT_FLOAT_EQ(hit->getDamageReceivedFactor(), 1.0f);
    hit->receiveDamage(10, 3, 0, nullptr);
    // With the factor back at 1 the hit costs its plain 10 health, from 80 to 70.
    EXPECT_EQ(hit->getHealth(), 70);
}

TEST_F(BQModifierMultiplierGLTest, FactorsOf0AreRefusedWithAnErrorAndChangeNothing)
{
    // The second row is valid at level 1 and has its 0 at level 2, which its own "level" selects,
    // so the value in use is what gets judged. The third also asks for 10 armour, and that must
    // not be applied either once the speed factor is refused.
    const std::vector<ValueMap> cases{
        entry("health_multiplier", {{"multiplier", Value(0.0f)}}),
        entry("receive_damage_multiplier", {{"damage_receive_multiplier", Value(ValueVector{Value(2.0f), Value(0.0f)})}, {"level", Value(2)}}),
        entry("unit_extra_data", {{"speed_factor", Value(0.0f)}, {"gain_armor", Value(10)}}),
        entry("unit_skill_data", {{"skills", Value(ValueVector{Value(ValueMap{{"skill_id", Value("blade")},
                                                                              {"cooldown_multiplier", Value(0.0f)}})})}}),
    };
    for (const ValueMap& c : cases) {
        const std::string key = BQUtils::getValue(c, "key").asString();
        SCOPED_TRACE(key);
        BQUnit* unit = placeFixtureUnit();
        const std::string before = state(unit);
        bqtest::CaptureStdout out;
        // The refusal comes back as null, so nothing is attached that would need undoing.
        EXPECT_EQ(apply(unit, c), nullptr);
        const std::string log = out.finish();
        EXPECT_NE(log.find("ERROR: "), std::string::npos) << log;
        // The message has to name the kind, so that a faulty entry can be found from the log.
        EXPECT_NE(log.find(key), std::string::npos) << log;
        EXPECT_EQ(state(unit), before);
        EXPECT_TRUE(unit->getModifiers().empty());
    }
}

} // namespace
