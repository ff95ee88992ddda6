/*
 * Puts timed modifiers on standing units and steps the scene by hand to check on which step
 * damage, healing, armour loss and the icy tint come and go. A test builds an entry map, hands it
 * to apply, steps a fixed number of frames, then reads health, armour, modifiers or the shader
 * program back from the unit. Expected step numbers follow from the fixed step of 0.016667 s: 30
 * steps make 0.50001 s and 60 make 1.00002 s, just past the round values. Tests that look at the
 * tint load the shaders first, because the freeze program is fetched by name from the shared
 * cache.
 */
#include "game/modifiers/BQModifierOverTime.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameResources.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/modifiers/BQModifierWinterLordDamageOvertime.h"
#include "tests/game/modifiers/ModifierBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

using Steps = std::vector<int>;

// Adds to the bench a per-step damage record, a base poison entry and a program lookup, so the
// tests can state their results as step numbers and pointer comparisons.
class BQModifierOverTimeGLTest : public bqtest::ModifierBench {
protected:
    // Steps the frames and answers those (from 1) after which the unit's health had dropped.
    Steps stepsWithDamage(BQUnit* unit, int frames)
    {
        Steps hits;
        for (int frame = 1; frame <= frames; ++frame) {
            // Health is read afresh before each single step, so a drop is credited to the frame
            // that caused it.
            const int before = unit->getHealth();
            stepFrames(1);
            if (unit->getHealth() < before) hits.push_back(frame);
        }
        return hits;
    }

    // The base deals 1 point a tick, so a unit of 1000 health outlives even the 200-step test.
    // With no duration or tick time in it, a test has to give those that matter to it.
    static ValueMap poison(const ValueMap& extra)
    {
        ValueMap entry{{"key", Value("damage_over_time")}, {"damage", Value(1)}, {"damage_type", Value(3)}};
        // Assignment lets extra replace a base value, as the killing test does with its damage of
        // 30; an insert would keep the old 1.
        for (const auto& item : extra) entry[item.first] = item.second;
        return entry;
    }

    static engine::GLProgram* program(const char* name)
    {
        return engine::GLProgramCache::getInstance()->getGLProgram(name);
    }
};

// The bench steps exactly the game's fixed step.
static_assert(BQGameplayScene::kFixedStep == 0.016667f, "the game's step");

// With a tick time of 0.5 the first tick falls on step 1 and the next 30 steps later, on step 31.
// The duration of 1 s runs out on step 60, so step 61 brings no third tick. Without a tick time,
// 0.1 s is used up on step 6 (6 x 0.016667 = 0.100002), and that last step does no damage, which
// leaves steps 1 to 5.
TEST_F(BQModifierOverTimeGLTest, TicksOnTheFirstStepAndEachTickTimeButNotOnTheStepTheTimeRunsOut)
{
    BQUnit* unit = placeStandingUnit(1000);
    ASSERT_NE(apply(unit, poison({{"duration", Value(1.0f)}, {"tick_time", Value(0.5f)}})), nullptr);
    EXPECT_EQ(stepsWithDamage(unit, 61), (Steps{1, 31}));
    EXPECT_TRUE(unit->getModifiers().empty());

    BQUnit* everyStep = placeStandingUnit(1000);
    apply(everyStep, poison({{"duration", Value(0.1f)}}));
    EXPECT_EQ(stepsWithDamage(everyStep, 10), (Steps{1, 2, 3, 4, 5})) << "no tick time: every step";
}

// The first step of 0.016667 s already exceeds 0.01 s, and the end of the time wins over the tick
// that would otherwise come on step 1.
TEST_F(BQModifierOverTimeGLTest, ADurationUnderOneStepEndsWithoutATick)
{
    BQUnit* unit = placeStandingUnit(1000);
    ASSERT_NE(apply(unit, poison({{"duration", Value(0.01f)}})), nullptr);
    EXPECT_TRUE(stepsWithDamage(unit, 3).empty());
    EXPECT_TRUE(unit->getModifiers().empty());
}

// Zero means no time limit, not an immediate end. Ticks come 60 steps apart, so 200 steps hold
// four of them and the modifier is still on the unit.
TEST_F(BQModifierOverTimeGLTest, ADurationOfZeroNeverEnds)
{
    BQUnit* unit = placeStandingUnit(1000);
    apply(unit, poison({{"duration", Value(0.0f)}, {"tick_time", Value(1.0f)}}));
    EXPECT_EQ(stepsWithDamage(unit, 200), (Steps{1, 61, 121, 181}));
    EXPECT_EQ(idsOn(unit), std::vector<std::string>{"damage_over_time"});
}

TEST_F(BQModifierOverTimeGLTest, ADummyKeepsItsEffectsAndStaysWithoutTicking)
{
    BQUnit* unit = placeStandingUnit(1000);
    BQModifier* dummy = apply(unit, poison({{"dummy", Value(true)}, {"duration", Value(0.1f)},
                                            {"effects", Value(ValueVector{Value(effect({{"animation_loop", Value("loop")}}))})}}));
    ASSERT_NE(dummy, nullptr);
    // 30 steps are about 0.5 s, five times the entry's duration, so neither a tick nor the end of
    // the time has been acted on.
    EXPECT_TRUE(stepsWithDamage(unit, 30).empty());
    EXPECT_EQ(unit->getModifiers().size(), 1);
    ASSERT_EQ(dummy->getEffectNodes().size(), 1);
    EXPECT_EQ(dummy->getEffectNodes().at(0)->getParent(), unit);
}

// Each kind applied to a fresh unit (health 50 of 100, armour 30), stepped to its end (1 s, ticks every
// 0.5 s) and a second longer.
TEST_F(BQModifierOverTimeGLTest, TheFourKindsChangeHealthArmourAndTint)
{
    BQGameResources::getInstance()->loadShaders();
    struct Case {
        ValueMap entry;
        int healthWhileOn;  // after the first step
        int healthAfter;
        int armorAfter;
        bool tinted;
    };
    const ValueMap timing{{"duration", Value(1.0f)}, {"tick_time", Value(0.5f)}};
    // Takes the entry by value, so the shared timing is written into a copy that becomes the row.
    auto with = [&timing](ValueMap entry) {
        for (const auto& item : timing) entry[item.first] = item.second;
        return entry;
    };
    // Ticks fall on steps 1 and 31, so a row's amount per tick counts twice by the end. Damage of
    // type 3 ignores the armour: 50, 45, 40. Without a type, armour 30 takes 30% off, so 10
    // becomes 7: 50, 43, 36. The first heal gives 10 at once and 3 a tick: 63, then 66. A quarter
    // of the maximum of 100 gives 75, and 40 x 0.5 gives 70, both once only. Armour loses 2 x 12
    // and ends at 6, but with armor_type 1 it stays at 30.
    const Case cases[] = {
        {with({{"key", Value("damage_over_time")}, {"damage", Value(5)}, {"damage_type", Value(3)}}), 45, 40, 30, false},
        {with({{"key", Value("damage_over_time")}, {"damage", Value(10)}}), 43, 36, 30, false},
        {with({{"key", Value("heal")}, {"healing_points", Value(10)}, {"healing_points_tick", Value(3)}}), 63, 66, 30,
         false},
        {with({{"key", Value("heal")}, {"healing_percentage", Value(0.25f)}}), 75, 75, 30, false},
        {with({{"key", Value("heal")}, {"healing_custom_points", Value(40)},
               {"healing_custom_points_percent", Value(ValueVector{Value(0.5f)})}}), 70, 70, 30, false},
        {with({{"key", Value("damage_armor_over_time")}, {"armor_damage", Value(12)}}), 50, 50, 6, false},
        {with({{"key", Value("damage_armor_over_time")}, {"armor_damage", Value(12)}, {"armor_type", Value(1)}}), 50,
         50, 30, false},
        {with({{"key", Value("winter_lord_damage_over_time")}, {"damage", Value(5)}, {"damage_type", Value(3)}}), 45,
         40, 30, true},
    };
    engine::GLProgram* freeze = program("bqShaderFreeze");
    // A null here would make the tint comparisons below meaningless, so the test stops first.
    ASSERT_NE(freeze, nullptr);
    for (const Case& c : cases) {
        const std::string key = c.entry.at("key").asString();
        BQUnit* unit = placeStandingUnit(100, {{"armor", Value(30)}});
        unit->setSpriteFrame(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("bench_spark.png"));
        // Half health leaves room for the heals to show without reaching the maximum.
        unit->setHealth(50);
        ASSERT_NE(apply(unit, c.entry), nullptr) << key;
        stepFrames(1);
        EXPECT_EQ(unit->getHealth(), c.healthWhileOn) << key;
        EXPECT_EQ(unit->getGLProgramState()->getGLProgram() == freeze, c.tinted) << key;
        // Together with the step above this makes 121, well past the end on step 60, so a late
        // tick or a tint left behind would show.
        stepFrames(120);
        EXPECT_TRUE(unit->getModifiers().empty()) << key;
        EXPECT_EQ(unit->getHealth(), c.healthAfter) << key;
        EXPECT_EQ(unit->getArmor(), c.armorAfter) << key << ": armour taken stays taken";
        EXPECT_NE(unit->getGLProgramState()->getGLProgram(), freeze) << key << ": the tint is gone";
    }
}

// Level 2 picks the second factor, 0.1. The 9.5 is cut to 9, giving 95 - 9 = 86; rounding up would
// give 85, and the first factor would take only 4.
TEST_F(BQModifierOverTimeGLTest, AHealthFactorHurtsByTheTruncatedShareOfTheMaximum)
{
    BQUnit* unit = placeStandingUnit(95);
    apply(unit, poison({{"hp_damage_factor", Value(ValueVector{Value(0.05f), Value(0.1f)})}, {"damage", Value(50)},
                        {"tick_time", Value(1.0f)}}), 2);
    stepFrames(1);
    EXPECT_EQ(unit->getHealth(), 86) << "0.1 x 95 = 9.5, the damage ignored";
}

TEST_F(BQModifierOverTimeGLTest, AHealAppliedTwiceHealsOnceAndRestartsItsTime)
{
    BQUnit* unit = placeStandingUnit(100);
    unit->setHealth(40);
    const ValueMap heal{{"key", Value("heal")}, {"healing_points", Value(ValueVector{Value(10), Value(20)})},
                        {"duration", Value(2.0f)}};
    BQModifier* first = apply(unit, heal);
    EXPECT_EQ(unit->getHealth(), 50);
    // Steps the modifier alone, leaving 0.5 s of its 2 s, so the full time read below can only
    // come from the second apply.
    first->step(1.5f);
    // The same pointer comes back: a repeated apply renews the modifier already on the unit
    // instead of adding another.
    EXPECT_EQ(apply(unit, heal), first);
    EXPECT_EQ(unit->getHealth(), 50);
    EXPECT_FLOAT_EQ(first->getRemainingTime(), 2.0f);
    // A raise of level gives new values, yet no new immediate heal either.
    apply(unit, heal, 2);
    EXPECT_EQ(first->getLevel(), 2);
    EXPECT_EQ(unit->getHealth(), 50);
    unit->setHealth(95);
    // Level 3 lies past the two listed values and still brings no new immediate heal.
    apply(unit, heal, 3);
    EXPECT_EQ(unit->getHealth(), 95);
}

// The ticks take 30 from 50 health: step 1 leaves 20 and step 31 kills. The stain from step 1 is
// then only 0.5 s old, so a count of one on the decals layer proves the killing tick added none.
TEST_F(BQModifierOverTimeGLTest, AKillingTickCountsItsAchievementOnceAndSpillsNoBlood)
{
    // The blood stays 1.5 s, long enough to be counted after the killing tick.
    ValueMap entry = poison({{"damage", Value(30)}, {"tick_time", Value(0.5f)},
                             {"blood", Value(ValueMap{{"type", Value("bench_stain")}})},
                             {"achievement_on_death", Value(kAchievementA)},
                             {"pop", Value(ValueMap{{"type", Value("bench_pop")}, {"chance", Value(1.0f)}})}});
    BQUnit* unit = placeStandingUnit(50);
    apply(unit, entry);
    // Progress is compared with this reading, so the test does not depend on the count starting at
    // zero.
    const int before = achievementProgress(kAchievementA);
    stepFrames(1);
    EXPECT_EQ(unit->getHealth(), 20);
    EXPECT_EQ(objectsOnLayer("decals"), 1) << "a survivor bleeds";
    EXPECT_EQ(objectsOnLayer("top"), 0);
    stepFrames(30);
    EXPECT_TRUE(unit->isDead());
    EXPECT_EQ(achievementProgress(kAchievementA), before + 1);
    EXPECT_EQ(objectsOnLayer("decals"), 1) << "no blood from the killing tick";
    EXPECT_EQ(objectsOnLayer("top"), 1) << "the pop at its chance of 1";
    EXPECT_TRUE(unit->getModifiers().empty());
    // Two more tick times pass, enough for a second count to show if the modifier still acted on
    // the dead unit.
    stepFrames(60);
    EXPECT_EQ(achievementProgress(kAchievementA), before + 1);
}

TEST_F(BQModifierOverTimeGLTest, TheIcyTintRisesToItsFullMixIn26StepsAndEndsWithTheModifier)
{
    BQGameResources::getInstance()->loadShaders();
    BQUnit* unit = placeStandingUnit(1000);
    unit->setSpriteFrame(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("bench_spark.png"));
    auto* icy = static_cast<BQModifierWinterLordDamageOvertime*>(
        apply(unit, {{"key", Value("winter_lord_damage_over_time")}, {"duration", Value(2.0f)}}));
    ASSERT_NE(icy, nullptr);
    // The program is swapped by apply itself, before any step; only the mix grows with time.
    EXPECT_EQ(unit->getGLProgramState()->getGLProgram(), program("bqShaderFreeze"));
    stepFrames(25);
    EXPECT_LT(icy->getFreezeMix(), 0.65f);
    stepFrames(1);
    EXPECT_FLOAT_EQ(icy->getFreezeMix(), 0.65f);
    // Drawn, the unit's red is mixed towards the icy colour by the mix.
    unit->retain();
    // The unit is moved to the spot where the pixel is read, then put back. The extra reference
    // taken above is held during the drawing and given up after it.
    const Vec2 position = unit->getPosition();
    unit->setPosition(Vec2(32, 32));
    drawNode(unit);
    unit->setPosition(position);
    unit->release();
    const std::uint32_t drawn = pixel(32, 32);
    // The top byte is red: 35% of the unit's own 255 plus 65% of the icy 0.44 gives about 162. The
    // unit has no blue of its own, so the blue byte below is the icy share alone, about 147.
    EXPECT_NEAR(static_cast<int>(drawn >> 24), static_cast<int>(255 * 0.35f + 0.44f * 255 * 0.65f), 2);
    EXPECT_NEAR(static_cast<int>((drawn >> 8) & 0xFF), static_cast<int>(0.89f * 255 * 0.65f), 2);
    // 126 steps in all, past the 120 that use up 2 s.
    stepFrames(100);
    EXPECT_TRUE(unit->getModifiers().empty());
    EXPECT_EQ(unit->getGLProgramState()->getGLProgram(),
              program(engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
}

TEST_F(BQModifierOverTimeGLTest, TwoIcyTintsShareTheProgramUntilTheLastEnds)
{
    BQGameResources::getInstance()->loadShaders();
    BQUnit* unit = placeStandingUnit(1000);
    const ValueMap icy{{"key", Value("winter_lord_damage_over_time")}, {"tick_time", Value(1.0f)}};
    ValueMap shortOne = icy;
    // Different ids keep the two as separate modifiers on one unit.
    shortOne["id"] = Value("short");
    shortOne["duration"] = Value(0.5f);
    ValueMap longOne = icy;
    longOne["id"] = Value("long");
    longOne["duration"] = Value(2.0f);
    apply(unit, shortOne);
    BQModifier* lasting = apply(unit, longOne);
    ASSERT_NE(lasting, nullptr);
    EXPECT_EQ(unit->getIcyTintCount(), 2);
    // 40 steps are about 0.67 s: the short one has ended and the long one, with 2 s, has not, so
    // the lasting pointer can still be used below.
    stepFrames(40);
    EXPECT_EQ(idsOn(unit), std::vector<std::string>{"long"});
    EXPECT_EQ(unit->getIcyTintCount(), 1);
    EXPECT_EQ(unit->getGLProgramState()->getGLProgram(), program("bqShaderFreeze")) << "the other still tints";
    // The count falls to zero only here, and with it the plain program returns; an early removal
    // restores it just as running out does.
    lasting->remove();
    EXPECT_EQ(unit->getIcyTintCount(), 0);
    EXPECT_EQ(unit->getGLProgramState()->getGLProgram(),
              program(engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
}

} // namespace
