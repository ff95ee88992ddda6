/*
 * Tests the modifiers that build up a step at a time: a damage and a health factor that grow while
 * the unit is in melee, and a factor on received damage that grows with time alone. Each test puts
 * them on through an entry, steps the scene by ticks and reads the unit's factors or its loss of
 * health. The first step comes on the first frame after the apply and the next ones a tick time
 * later, which explains the frame counts. Removal has to leave the unit's numbers as they were.
 */
#include "game/modifiers/BQModifierOverTimeDamageReceivedMultiplier.h"
#include "game/modifiers/BQModifierOverTimeFighting.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "tests/game/modifiers/ModifierBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

class BQModifierStackingGLTest : public bqtest::ModifierBench {
protected:
    // A player's unit in melee with an enemy beside it.
    BQUnit* placeFighter(int health = 100)
    {
        BQUnit* fighter = placeStandingUnit(health);
        // The enemy is kept in a member so that a test can start the melee again after breaking it
        // off; a second call replaces it.
        _enemy = placeStandingUnit(100, {{"army_type", Value(0)}}, Vec2(900, 600));
        fighter->startBlocking(_enemy);
        return fighter;
    }

    static ValueMap stacking(const char* key, float perTick, int ticks, const ValueMap& extra = {})
    {
        ValueMap entry{{"key", Value(key)}, {"multiplier_per_tick", Value(perTick)}, {"total_ticks", Value(ticks)},
                       {"tick_time", Value(1.0f)}};
        // The extras overwrite the defaults of the same name, which lets a test change the tick
        // time or give a list with a value for each level.
        for (const auto& item : extra) entry[item.first] = item.second;
        return entry;
    }

    // The damage a hit of 10 that ignores armour takes off the unit.
    static int hitOfTen(BQUnit* unit)
    {
        const int before = unit->getHealth();
        unit->receiveDamage(10, 3, 0, nullptr);
        return before - unit->getHealth();
    }

    BQUnit* _enemy = nullptr;
};

TEST_F(BQModifierStackingGLTest, TheDamageFactorGrowsATickWhileFightingUpToItsCapAndFallsBackWhenMeleeEnds)
{
    BQUnit* fighter = placeFighter();
    ASSERT_TRUE(fighter->isFighting(false));
    auto* rage = dynamic_cast<BQModifierOverTimeFighting*>(apply(
        fighter, stacking("overtime_damage_mult", 0.1f, 5,
                          {{"effects", Value(ValueVector{Value(effect({}))})}})));
    ASSERT_NE(rage, nullptr);
    ASSERT_EQ(rage->getEffectNodes().size(), 1u);
    engine::Node* node = rage->getEffectNodes().at(0);
    EXPECT_FLOAT_EQ(node->getScale(), 0.6f);
    EXPECT_EQ(node->getOpacity(), 125);
    std::vector<float> factors;
    for (int tick = 0; tick < 7; ++tick) {
        // One frame for the first stack, then a full tick of 60 for each further one: 1 + 0.1 x n
        // up to n = 5, and two ticks more to see it hold at 1.5.
        stepFrames(tick == 0 ? 1 : 60);
        factors.push_back(fighter->getDamageMultiplier());
    }
    const std::vector<float> expected{1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.5f, 1.5f};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(factors[i], expected[i], 1e-5f) << "tick " << i;
    EXPECT_EQ(rage->getStacks(), 5);
    EXPECT_FLOAT_EQ(node->getScale(), 1.0f) << "full at the cap";
    EXPECT_EQ(node->getOpacity(), 255);

    // Out of melee between two ticks: the stacks stay until the next tick, then all go at once.
    stepFrames(20);
    fighter->stopFighting();
    // 20 + 39 = 59 frames since the last tick, one short of the next.
    stepFrames(39);
    EXPECT_NEAR(fighter->getDamageMultiplier(), 1.5f, 1e-5f);
    stepFrames(1);
    EXPECT_NEAR(fighter->getDamageMultiplier(), 1.0f, 1e-5f);
    EXPECT_EQ(rage->getStacks(), 0);
    EXPECT_FLOAT_EQ(node->getScale(), 0.6f);
    EXPECT_EQ(node->getOpacity(), 125);

    // Back in melee, stacking starts on the next step; removal takes the stacks off.
    fighter->startBlocking(_enemy);
    stepFrames(1);
    EXPECT_NEAR(fighter->getDamageMultiplier(), 1.1f, 1e-5f);
    fighter->removeModifiersWithId("overtime_damage_mult");
    EXPECT_NEAR(fighter->getDamageMultiplier(), 1.0f, 1e-5f);
}

TEST_F(BQModifierStackingGLTest, TheHealthFactorScalesHealthAndMaximumAndGivesBothBack)
{
    BQUnit* fighter = placeFighter(100);
    fighter->setHealth(80);
    apply(fighter, stacking("overtime_health_mult", 0.5f, 2));
    stepFrames(1);
    // 80 x 1.5 = 120 and 100 x 1.5 = 150: health and maximum grow together, so the unit keeps its
    // share of health.
    EXPECT_EQ(fighter->getHealth(), 120);
    EXPECT_EQ(fighter->getMaxHealth(), 150);
    stepFrames(60);
    EXPECT_EQ(fighter->getHealth(), 160) << "two stacks: 80 x 2";
    EXPECT_EQ(fighter->getMaxHealth(), 200);
    fighter->stopFighting();
    stepFrames(60);
    EXPECT_EQ(fighter->getHealth(), 80);
    EXPECT_EQ(fighter->getMaxHealth(), 100);

    // A factor like 1.1 is not exact in floating point: a stack that comes and goes costs no point.
    BQUnit* other = placeFighter(100);
    apply(other, stacking("overtime_health_mult", 0.1f, 1));
    stepFrames(1);
    EXPECT_EQ(other->getHealth(), 110);
    EXPECT_EQ(other->getMaxHealth(), 110);
    other->removeModifiersWithId("overtime_health_mult");
    EXPECT_EQ(other->getHealth(), 100);
    EXPECT_EQ(other->getMaxHealth(), 100);
}

TEST_F(BQModifierStackingGLTest, ACapOfZeroBuildsNoStackAndDividesByNothing)
{
    BQUnit* fighter = placeFighter();
    auto* none = dynamic_cast<BQModifierOverTimeFighting*>(apply(
        fighter, stacking("overtime_damage_mult", 0.1f, 0,
                          {{"effects", Value(ValueVector{Value(effect({}))})}})));
    ASSERT_NE(none, nullptr);
    // 130 frames take in the ticks at 1, 61 and 121. The effect's size must not come from 0 / 0:
    // it stays at 0.6, the size for no stacks.
    stepFrames(130);
    EXPECT_EQ(none->getStacks(), 0);
    EXPECT_FLOAT_EQ(fighter->getDamageMultiplier(), 1.0f);
    EXPECT_FLOAT_EQ(none->getEffectNodes().at(0)->getScale(), 0.6f);

    BQUnit* target = placeStandingUnit(100);
    apply(target, stacking("overtime_damage_received_mult", 0.5f, 0));
    stepFrames(130);
    EXPECT_EQ(hitOfTen(target), 10);
}

TEST_F(BQModifierStackingGLTest, TheReceivedDamageStepsComeOffExactlyWhateverTheOrderOfRemoval)
{
    BQUnit* unit = placeStandingUnit(1000);
    auto* weakness = dynamic_cast<BQModifierOverTimeDamageReceivedMultiplier*>(
        apply(unit, stacking("overtime_damage_received_mult", 0.25f, 4, {{"tick_time", Value(0.5f)}})));
    ASSERT_NE(weakness, nullptr);
    // Ticks fall on frames 1, 31, 61 and 91, as the tick time is 0.5 s here; 1 + 4 x 0.25 = 2.
    stepFrames(1 + 3 * 30);
    EXPECT_EQ(weakness->getTicksDone(), 4);
    EXPECT_EQ(hitOfTen(unit), 20) << "double damage after four ticks";
    stepFrames(120);
    EXPECT_EQ(weakness->getTicksDone(), 4) << "nothing past the cap";
    EXPECT_EQ(hitOfTen(unit), 20);

    // A multiplying part put on meanwhile and taken off after: both orders give 1 back.
    unit->setDamageReceivedFactor(unit->getDamageReceivedMultiplier() * 3.0f);
    // 10 x 2 x 3 = 60; with the steps off, 10 x 3 = 30. The steps are added up and the other part
    // multiplies, so each comes off without touching the other.
    EXPECT_EQ(hitOfTen(unit), 60);
    unit->removeModifiersWithId("overtime_damage_received_mult");
    EXPECT_EQ(hitOfTen(unit), 30);
    unit->setDamageReceivedFactor(unit->getDamageReceivedMultiplier() / 3.0f);
    EXPECT_FLOAT_EQ(unit->getDamageReceivedFactor(), 1.0f);
    EXPECT_EQ(hitOfTen(unit), 10);
}

TEST_F(BQModifierStackingGLTest, TheLevelsValuesComeFromItsListsAndAGoneUnitLeavesItsObject)
{
    BQUnit* unit = placeStandingUnit(100, {}, Vec2(333, 222));
    apply(unit,
          stacking("overtime_damage_received_mult", 0.0f, 1,
                   {{"multiplier_per_tick", Value(ValueVector{Value(0.1f), Value(0.5f)})},
                    {"total_ticks", Value(ValueVector{Value(1), Value(2)})},
                    {"object_on_death", Value(ValueMap{{"type", Value("bench_burst")}})}}),
          2);
    // The ticks at frames 1 and 61 give 1 + 2 x 0.5 = 2. Level 1 would have stopped at one step of
    // 0.1.
    stepFrames(62);
    EXPECT_NEAR(unit->getDamageReceivedFactor(), 2.0f, 1e-5f) << "level 2: two steps of 0.5";
    EXPECT_EQ(objectsOnLayer("gameplay"), 0u);
    // The unit's death is what sets the object down, and it takes the modifier's steps off as
    // well.
    unit->receiveDamage(500, 3, 0, nullptr);
    ASSERT_TRUE(unit->isDead());
    const auto objects = objectsIn(BQUtils::getGameplayLayer("gameplay"));
    ASSERT_EQ(objects.size(), 1u) << "left where the unit stood";
    EXPECT_EQ(objects[0]->getPosition(), Vec2(333, 222));
    EXPECT_NEAR(unit->getDamageReceivedFactor(), 1.0f, 1e-5f);

    // A living unit's modifier leaves nothing.
    BQUnit* alive = placeStandingUnit(100);
    apply(alive, stacking("overtime_damage_received_mult", 0.1f, 1,
                          {{"object_on_death", Value(ValueMap{{"type", Value("bench_burst")}})}}));
    alive->removeModifiersWithId("overtime_damage_received_mult");
    // The one object is still the first unit's.
    EXPECT_EQ(objectsOnLayer("gameplay"), 1u);
}

} // namespace
