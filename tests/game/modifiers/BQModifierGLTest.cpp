/*
 * Steps single modifiers by hand on a bare target to pin down how their time runs. The test
 * modifier writes its updates and its removal to a shared journal, which SetUp empties, so the
 * tests can compare the exact order of events. They cover durations picked by level, the step that
 * ends a modifier, modifiers without a time limit, and dummies.
 */
#include "game/modifiers/BQModifier.h"

#include "game/gameplay/BQGameObject.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/TestEntities.h"

#include <gtest/gtest.h>

using bqtest::journal;
using bqtest::Journal;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Length of one step in seconds, a sixtieth.
constexpr float kStep = 1.0f / 60;

class BQModifierGLTest : public bqtest::LevelGLTest {
protected:
    void SetUp() override
    {
        LevelGLTest::SetUp();
        // A plain game object will do, because the tests call step on the modifiers themselves.
        _target = BQGameObject::create({}, Vec2());
        journal().clear();
    }

    BQGameObject* _target = nullptr;
};

TEST_F(BQModifierGLTest, DurationForTheLevelFromThePristineSettings)
{
    BQModifier* modifier = bqtest::attachTestModifier(
        _target, {{"id", Value("burn")}, {"level", Value(2)}, {"duration", Value(ValueVector{Value(1), Value(3)})}});
    EXPECT_EQ(modifier->getLevel(), 2);
    EXPECT_FLOAT_EQ(modifier->getRemainingTime(), 3.0f);
    // The settings handed out hold the number resolved for the level, while setLevel below still
    // finds the whole list in the untouched original.
    EXPECT_FLOAT_EQ(modifier->getSettings().at("duration").asFloat(), 3.0f);
    modifier->step(1.0f);
    // A new level restarts the time from that level's duration.
    modifier->setLevel(1);
    EXPECT_FLOAT_EQ(modifier->getRemainingTime(), 1.0f);
    // A level past the end of the two-value list takes the last value, 3 seconds.
    modifier->setLevel(7);
    EXPECT_FLOAT_EQ(modifier->getRemainingTime(), 3.0f);

    BQModifier* unlimited = bqtest::attachTestModifier(_target, {{"id", Value("aura")}});
    EXPECT_EQ(unlimited->getLevel(), 1);
    // A missing duration is filled in as 0, which stands for no time limit.
    EXPECT_FLOAT_EQ(unlimited->getSettings().at("duration").asFloat(), 0.0f);
}

TEST_F(BQModifierGLTest, TimeRunsDownAndTheLastStepRemovesWithoutAnUpdate)
{
    bqtest::attachTestModifier(_target, {{"id", Value("burn")}, {"duration", Value(0.04f)}});
    // Two steps leave 0.04 - 0.0333 = about 0.0067 seconds, so both update; the third runs the
    // time out and removes. The modifier is fetched from the list each time, which would fail on a
    // fourth step because the list is empty by then.
    for (int step = 0; step < 3; ++step) _target->getModifiers().at(0)->step(kStep);
    EXPECT_EQ(journal(), (Journal{"burn.update", "burn.update", "burn.remove"}));
    EXPECT_TRUE(_target->getModifiers().empty());

    journal().clear();
    bqtest::attachTestModifier(_target, {{"id", Value("blink")}, {"duration", Value(0.001f)}});
    _target->getModifiers().at(0)->step(kStep);
    EXPECT_EQ(journal(), Journal{"blink.remove"}) << "shorter than one step";
}

TEST_F(BQModifierGLTest, WithoutATimeLimitEveryStepUpdates)
{
    BQModifier* aura = bqtest::attachTestModifier(_target, {{"id", Value("aura")}});
    // With no duration there is nothing to run out, so the journal gains one update per step and
    // the modifier stays attached.
    for (int step = 0; step < 100; ++step) aura->step(kStep);
    EXPECT_EQ(journal().size(), 100u);
    EXPECT_EQ(_target->getModifiers().size(), 1);
}

TEST_F(BQModifierGLTest, ADummyNeverStepsAndStaysUntilRemoved)
{
    // The duration is shorter than one step, so a normal modifier would be gone after the first;
    // the dummy ignores it.
    BQModifier* mark = bqtest::attachTestModifier(_target, {{"id", Value("mark")}, {"dummy", Value(true)}, {"duration", Value(0.01f)}});
    EXPECT_TRUE(mark->isHalted());
    for (int step = 0; step < 10; ++step) mark->step(kStep);
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(_target->getModifiers().size(), 1);
    // Without effect nodes the end removes it at once.
    mark->customRemove();
    EXPECT_TRUE(_target->getModifiers().empty());
}

} // namespace
