// Shields in a unit's one slot, the hit-watching modifier of a hero, and the kinds that change a unit's own
// data (armour, speed, walk, a skill's level, immortality, cooldowns, the icy tint) or deal one hit.
#include "game/modifiers/BQModifierUnitMainData.h"

#include "game/app/BQRandom.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/modifiers/BQModifierHeroEiskaltFrozenThroat.h"
#include "game/modifiers/BQModifierJackoAccumulateDamage.h"
#include "game/modifiers/BQModifierShield.h"
#include "game/skills/BQSkill.h"
#include "game/skills/BQSkillDamageAccumulator.h"
#include "game/skills/BQSkillFactory.h"
#include "tests/game/modifiers/ChangeBench.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// A melee skill that keeps the last hit handed to it, as the hero's reflecting skill does.
class ReflectingSkill : public BQSkill, public BQSkillDamageAccumulator {
public:
    // Keeps the newest hit instead of adding hits up, and counts the calls, so a test can tell one
    // hit handed over twice from two separate hits.
    void setAccumulatedDamage(int damage) override
    {
        last = damage;
        ++handed;
    }
    int last = 0;
    int handed = 0;
};

// Works on its own copy of the settings and writes the key last, so a key already among them is
// replaced.
ValueMap entry(const char* key, ValueMap settings)
{
    settings["key"] = Value(key);
    return settings;
}

// Fixture for modifiers that change a unit's own data. It makes the recording skill available to
// unit descriptions under the key "test_reflect".
class BQModifierUnitDataGLTest : public bqtest::ChangeBench {
protected:
    void SetUp() override
    {
        ChangeBench::SetUp();
        // Has to be done before a unit whose description names this key is placed, since the skill
        // is created through the factory.
        BQSkillFactory::getInstance()->registerCreator("test_reflect", &createBasicInstance<ReflectingSkill>);
    }
};

// Two rules of the slot are checked. A shield that ends may empty the slot only if it is the one
// held there, and a pool that reaches exactly zero ends the shield at that hit, not at the next
// one.
TEST_F(BQModifierUnitDataGLTest, TheNewerOfTwoShieldsKeepsTheSlotWhenTheOlderEndsAndAPoolEndsExactlyAtZero)
{
    BQUnit* unit = placeFixtureUnit();
    auto* older = dynamic_cast<BQModifierShield*>(apply(unit, entry("shield", {{"id", Value("older")}})));
    auto* newer = dynamic_cast<BQModifierShield*>(apply(unit, entry("shield", {{"id", Value("newer")}})));
    ASSERT_NE(older, nullptr);
    ASSERT_NE(newer, nullptr);
    EXPECT_EQ(unit->getShieldModifier(), newer);
    older->remove();
    EXPECT_EQ(unit->getShieldModifier(), newer) << "the older shield leaves the newer one in the slot";
    // A result of false means that nothing was taken. The newer shield was given no pool, and it
    // stops the hit of 30 in full after the older one has gone.
    EXPECT_FALSE(unit->receiveDamage(30, 3, 0, nullptr));
    EXPECT_EQ(unit->getHealth(), 50);
    newer->remove();
    EXPECT_EQ(unit->getShieldModifier(), nullptr);

    BQUnit* pooled = placeFixtureUnit();
    auto* pool = dynamic_cast<BQModifierShield*>(
        apply(pooled, entry("shield", {{"shield_type", Value(1)}, {"block_damage_total", Value(100)}})));
    ASSERT_NE(pool, nullptr);
    // The pool goes from 100 to 40, 10 and 0. The last hit is still blocked completely although it
    // uses the pool up; the hit of 10 that follows finds no shield and lowers the health from 50
    // to 40.
    for (int hit : {60, 30, 10}) EXPECT_FALSE(pooled->receiveDamage(hit, 3, 0, nullptr)) << hit;
    EXPECT_EQ(pooled->getHealth(), 50);
    EXPECT_EQ(pool->getDamagePool(), 0);
    EXPECT_TRUE(pool->isRemoved());
    EXPECT_EQ(pooled->getShieldModifier(), nullptr);
    EXPECT_TRUE(pooled->receiveDamage(10, 3, 0, nullptr));
    EXPECT_EQ(pooled->getHealth(), 40);
}

// This modifier sits in the shield slot to see the hits but blocks none of them. Nothing in its
// settings names the skill, so it has to find the melee skill on the hero by itself.
TEST_F(BQModifierUnitDataGLTest, TheWatchingModifierPassesEveryHitHandsItToTheMeleeSkillAndNeverLeaves)
{
    BQUnit* hero = placeFixtureUnit(
        {{"skills", Value(ValueVector{Value(ValueMap{{"key", Value("test_reflect")}, {"id", Value("hero_jacko_melee")}})})}});
    auto* skill = dynamic_cast<ReflectingSkill*>(hero->getSkill("hero_jacko_melee"));
    ASSERT_NE(skill, nullptr);
    auto* watcher = dynamic_cast<BQModifierJackoAccumulateDamage*>(
        apply(hero, entry("accumulate_damage_modifier", {{"duration", Value(0.1f)}})));
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(hero->getShieldModifier(), watcher);
    // Followed alongside the hero's health, so each hit is checked separately: 7, 12 and 3 must
    // lower it by 22 in the end.
    int health = hero->getHealth();
    for (int hit : {7, 12, 3}) {
        EXPECT_TRUE(hero->receiveDamage(hit, 3, 0, nullptr));
        health -= hit;
        EXPECT_EQ(hero->getHealth(), health) << "taken in full";
        EXPECT_EQ(skill->last, hit);
    }
    EXPECT_EQ(skill->handed, 3);
    EXPECT_EQ(watcher->getAccumulatorSkill(), skill);
    // Two ways of ending are tried together: the removal of all modifiers, and twenty frames, well
    // beyond the 0.1 seconds of its duration. The hit after them shows that it still works and is
    // not merely still listed.
    hero->removeAllModifiers();
    stepFrames(20);
    EXPECT_EQ(hero->getModifiers().size(), 1) << "neither its time nor a removal of all takes it off";
    EXPECT_EQ(hero->getShieldModifier(), watcher);
    hero->receiveDamage(4, 3, 0, nullptr);
    EXPECT_EQ(skill->last, 4);
}

// Every case ends with the armour it started with. That holds only if the modifier remembers the
// change it really made and not the gain it was asked for.
TEST_F(BQModifierUnitDataGLTest, ArmourKeepsTheChangeActuallyMadeAndTakesExactlyThatBack)
{
    struct Case {
        const char* name;
        int armor;
        ValueMap settings;
        bool modifiable;
        int during, change;
    };
    // In the first row 90 + 20 is held at 100, so the change is 10; taking back the full 20 would
    // leave 80. With "armor_diff" the gain is a level to reach: 20 rises by 10 to 30, while 50 is
    // already above it and stays. The row with a list uses level 2, hence its second entry: 10 +
    // 15 = 25.
    const std::vector<Case> cases{
        {"clamped at 100", 90, {{"gain_armor", Value(20)}}, true, 100, 10},
        {"raised to, already higher", 50, {{"gain_armor", Value(30)}, {"armor_diff", Value(true)}}, true, 50, 0},
        {"raised to", 20, {{"gain_armor", Value(30)}, {"armor_diff", Value(true)}}, true, 30, 10},
        {"per level", 10, {{"gain_armor", Value(ValueVector{Value(5), Value(15)})}, {"level", Value(2)}}, true, 25, 15},
        {"armour that may not change", 40, {{"gain_armor", Value(20)}}, false, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BQUnit* unit = placeFixtureUnit({{"armor", Value(c.armor)}});
        ASSERT_EQ(unit->getArmor(), c.armor);
        // Set before the modifier is attached, because the armour is changed at that moment and is
        // read back with no frame in between.
        unit->setCanBeModifiedArmor(c.modifiable);
        auto* data = dynamic_cast<BQModifierUnitMainData*>(apply(unit, entry("unit_extra_data", c.settings)));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(unit->getArmor(), c.during);
        EXPECT_EQ(data->getArmorChange(), c.change);
        data->remove();
        EXPECT_EQ(unit->getArmor(), c.armor);
    }
}

TEST_F(BQModifierUnitDataGLTest, SpeedWalkSkillLevelAndImmortalityHoldWhileAttached)
{
    BQUnit* unit = spawnWader();
    ASSERT_NE(unit, nullptr);
    stepFrames(4);
    EXPECT_EQ(shownAnimation(unit), "walk");
    const float start = unit->getPosition().x;
    // The distance covered in these 30 frames is the measure for the slowed walk, which is later
    // timed over the same number of frames and must come to half of it, within one point.
    stepFrames(30);
    const float plain = unit->getPosition().x - start;
    BQModifier* data = apply(unit, entry("unit_extra_data",
                                         {{"speed_factor", Value(0.5f)}, {"animation_walk_prefix", Value("mud")},
                                          {"change_skill_level", Value(ValueMap{{"id", Value("spell")}, {"level", Value(3)}})},
                                          {"immortal", Value(true)}}));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(unit->getFacing(), BQUnit::kFacingNone);
    // The walk switches at the next node, at most 7 points on.
    stepFrames(16);
    EXPECT_EQ(shownAnimation(unit), "mudWalk");
    const float slowed = unit->getPosition().x;
    stepFrames(30);
    EXPECT_NEAR(unit->getPosition().x - slowed, plain / 2, 1.0f);
    EXPECT_EQ(unit->getSkill("spell")->getLevel(), 3);
    unit->receiveDamage(500, 3, 0, nullptr);
    EXPECT_FALSE(unit->isDead()) << "immortal while attached";
    // Immortality keeps the unit from dying but need not keep its health up. The health is
    // restored before the modifier goes, so that the unit does not enter the rest of the test with
    // what the hit left it.
    unit->setHealth(50);
    data->remove();
    stepFrames(16);
    EXPECT_EQ(shownAnimation(unit), "walk");
    EXPECT_EQ(unit->getSkill("spell")->getLevel(), 1);
    EXPECT_FLOAT_EQ(unit->getSpeedFactor(), 1.0f);
    EXPECT_FALSE(unit->isImmortal());
}

// The multipliers are listed per level, 0.5 and then 0.25. Applying the same description at level
// 2 raises the level of the modifier already attached, but the factor stays at the 0.5 of the
// first level until the removal brings it back to 1.0.
TEST_F(BQModifierUnitDataGLTest, SkillDataKeepsTheMultiplierOfItsFirstLevel)
{
    BQUnit* unit = placeFixtureUnit();
    const ValueMap description = entry(
        "unit_skill_data",
        {{"skills", Value(ValueVector{Value(ValueMap{{"skill_id", Value("blade")},
                                                     {"cooldown_multiplier", Value(ValueVector{Value(0.5f), Value(0.25f)})}})})}});
    BQModifier* data = apply(unit, description, 1);
    ASSERT_NE(data, nullptr);
    EXPECT_FLOAT_EQ(unit->getSkill("blade")->getCooldownFactor(), 0.5f);
    apply(unit, description, 2);
    EXPECT_EQ(data->getLevel(), 2);
    EXPECT_FLOAT_EQ(unit->getSkill("blade")->getCooldownFactor(), 0.5f);
    data->remove();
    EXPECT_FLOAT_EQ(unit->getSkill("blade")->getCooldownFactor(), 1.0f);
}

// The mix starts at zero when the modifier is attached, is still rising after 13 frames and rests
// at exactly 0.65 after 33, so it is held at its top and does not run past it.
TEST_F(BQModifierUnitDataGLTest, TheFrozenThroatTintDeepensToItsTopAndSharesTheTintCount)
{
    BQUnit* unit = placeFixtureUnit();
    auto* throat = dynamic_cast<BQModifierHeroEiskaltFrozenThroat*>(
        apply(unit, entry("eiskalt_frozen_throat_slow", {{"speed_factor", Value(0.5f)}})));
    ASSERT_NE(throat, nullptr);
    EXPECT_EQ(unit->getIcyTintCount(), 1);
    EXPECT_FLOAT_EQ(throat->getFreezeMix(), 0.0f);
    stepFrames(13);
    EXPECT_GT(throat->getFreezeMix(), 0.3f);
    EXPECT_LT(throat->getFreezeMix(), 0.65f);
    stepFrames(20);
    EXPECT_FLOAT_EQ(throat->getFreezeMix(), 0.65f);
    // An id of its own makes this a second modifier beside the first. The tint is counted, so
    // removing one leaves the other's in place, and the speed returns to 1.0 at once because this
    // one was given no speed factor.
    BQModifier* second = apply(unit, entry("eiskalt_frozen_throat_slow", {{"id", Value("second")}}));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(unit->getIcyTintCount(), 2);
    throat->remove();
    EXPECT_EQ(unit->getIcyTintCount(), 1);
    EXPECT_FLOAT_EQ(unit->getSpeedFactor(), 1.0f);
    second->remove();
    EXPECT_EQ(unit->getIcyTintCount(), 0);
}

TEST_F(BQModifierUnitDataGLTest, InstantDamageHitsOnceForItsLevelOrADrawAndStaysNowhere)
{
    BQUnit* unit = placeFixtureUnit();
    const std::size_t children = unit->getChildren().size();
    const ValueMap fixed = entry("instant_damage", {{"damage", Value(ValueVector{Value(10), Value(20), Value(30)})},
                                                   {"damage_type", Value(3)},
                                                   {"effects", Value(ValueVector{Value(effect({}))})}});
    // Level 2 picks the second damage of the list, so 50 - 20 leaves 30. The description goes
    // straight to the factory, and the outcome is read from the unit, as no modifier stays on it
    // to be examined.
    BQModifierFactory::getInstance()->applyModifiers(unit, Value(fixed), 2, false, kNoArmy);
    EXPECT_EQ(unit->getHealth(), 30);
    EXPECT_TRUE(unit->getModifiers().empty());
    EXPECT_EQ(unit->getChildren().size(), children) << "no effect node left behind";

    // A fixed seed makes the draws the same on every run. Sixty draws among four values leave
    // hardly any chance of missing one, so the set shows that both bounds can come up and that
    // nothing outside them does.
    BQRandom::getInstance()->setSeed(11);
    std::set<int> dealt;
    // Even sixty hits of 8 take only 480 of the 10000, so the target survives them all and each
    // difference in health is the full hit.
    BQUnit* target = placeStandingUnit(10000);
    const ValueMap drawn = entry("instant_damage", {{"damage_min", Value(5)}, {"damage_max", Value(8)}, {"damage_type", Value(3)}});
    for (int draw = 0; draw < 60; ++draw) {
        const int before = target->getHealth();
        BQModifierFactory::getInstance()->applyModifiers(target, Value(drawn), 1, false, kNoArmy);
        dealt.insert(before - target->getHealth());
    }
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into separate macro arguments.
    EXPECT_EQ(dealt, (std::set<int>{5, 6, 7, 8}));
    EXPECT_TRUE(target->getModifiers().empty());
}

} // namespace
