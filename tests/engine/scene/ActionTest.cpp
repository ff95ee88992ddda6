/*
 * Checks actions on their own, without a manager: the tests start, step and stop them by hand and
 * look at targets, done flags, elapsed time and the progress passed to update. Small subclasses
 * record that progress or expose protected state. A table of durations and time steps covers how
 * an interval turns dt into progress between 0 and 1, with the first dt after a start discarded.
 * Actions and nodes belong to the autorelease pool, which each fixture clears after the test, so
 * no test releases them itself.
 */
#include "engine/scene/Action.h"
#include "engine/scene/ActionInterval.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace engine {

namespace {

class ActionTest : public ::testing::Test {
protected:
    // Destroys the actions and nodes of the test. Until then the pool keeps them alive, so the
    // tests can use plain pointers.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// The base action as such; exposes the script type for inspection.
class PlainAction : public Action {
public:
    static PlainAction* create() { return createAutoreleased<PlainAction>(); }
    int scriptType() const { return _scriptType; }
};

// Records every progress its update receives.
class RecordingInterval : public ActionInterval {
public:
    static RecordingInterval* create(float duration) { return createAndInit<RecordingInterval>(duration); }
    bool init(float duration) { return initWithDuration(duration); }
    // Stores the value without calling the base, so one entry is added per call and the size of
    // the list tells how often update ran.
    void update(float t) override { progress.push_back(t); }
    // True from a start or initWithDuration until the first step, which clears it and discards its
    // dt.
    bool firstTickPending() const { return _firstTick; }

    std::vector<float> progress;
};

// Counts its updates; like every concrete instant action it marks itself done in update.
class RecordingInstant : public ActionInstant {
public:
    static RecordingInstant* create() { return createAutoreleased<RecordingInstant>(); }
    void update(float t) override
    {
        _done = true;
        progress.push_back(t);
    }

    std::vector<float> progress;
};

} // namespace

TEST_F(ActionTest, NewActionHasNoTagNoFlagsNoTargetsAndItsDescription)
{
    PlainAction* action = PlainAction::create();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getTag(), -1);
    EXPECT_EQ(action->getFlags(), 0u);
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(action->getOriginalTarget(), nullptr);
    EXPECT_EQ(action->scriptType(), 0);
    EXPECT_EQ(action->getDescription(), "<Action | Tag = -1");
    action->setTag(42);
    // Sets the highest and the lowest of 32 bits, so a detour through a signed or narrower type
    // could change the value.
    action->setFlags(0x80000001u);
    EXPECT_EQ(action->getTag(), 42);
    EXPECT_EQ(action->getFlags(), 0x80000001u);
    EXPECT_EQ(action->getDescription(), "<Action | Tag = 42");
}

// The base action counts as done from the beginning, and clone and reverse give null rather than a
// copy, so callers have to check the result.
TEST_F(ActionTest, BaseActionIsDoneAndCannotBeCopiedOrReversed)
{
    PlainAction* action = PlainAction::create();
    EXPECT_TRUE(action->isDone());
    EXPECT_EQ(action->clone(), nullptr);
    EXPECT_EQ(action->reverse(), nullptr);
}

TEST_F(ActionTest, StopClearsTheTargetButKeepsTheOriginalTarget)
{
    Node* node = Node::create();
    Node* other = Node::create();
    PlainAction* action = PlainAction::create();
    action->startWithTarget(node);
    EXPECT_EQ(action->getTarget(), node);
    EXPECT_EQ(action->getOriginalTarget(), node);
    // The original target outlasts the stop, so the action can still be traced to the node it ran
    // on. The next start replaces both targets.
    action->stop();
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(action->getOriginalTarget(), node);
    action->startWithTarget(other);
    EXPECT_EQ(action->getTarget(), other);
    EXPECT_EQ(action->getOriginalTarget(), other);
}

TEST_F(ActionTest, FiniteTimeActionStartsWithZeroDuration)
{
    RecordingInstant* instant = RecordingInstant::create();
    EXPECT_EQ(instant->getDuration(), 0.0f);
    instant->setDuration(2.5f);
    EXPECT_EQ(instant->getDuration(), 2.5f);
}

// One row of the time table. dts[i] goes into step i, and progress and done hold what is expected
// from that same step, so the three lists have equal length.
struct TimeCase {
    const char* name;
    float duration;
    std::vector<float> dts;
    // Progress handed to update by each step, and the done flag after it.
    std::vector<float> progress;
    std::vector<bool> done;
};

std::ostream& operator<<(std::ostream& out, const TimeCase& c)
{
    return out << c.name;
}

// Repeats the clean-up of ActionTest, because a parameterised test needs a fixture that carries
// its case type.
class ActionIntervalTimeTest : public ::testing::TestWithParam<TimeCase> {
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_P(ActionIntervalTimeTest, StepsGiveTheExpectedProgressAndDoneFlag)
{
    const TimeCase& c = GetParam();
    RecordingInterval* action = RecordingInterval::create(c.duration);
    ASSERT_NE(action, nullptr);
    action->startWithTarget(Node::create());
    // Guards the index into done below: a row with too few flags ends the test here instead of
    // reading past the end.
    ASSERT_EQ(c.dts.size(), c.done.size());
    for (size_t i = 0; i < c.dts.size(); ++i) {
        action->step(c.dts[i]);
        EXPECT_EQ(action->isDone(), c.done[i]) << "after step " << i;
    }
    // Requires exactly one update per step, also for zero durations and negative dt, and keeps the
    // loop below within both lists.
    ASSERT_EQ(action->progress.size(), c.progress.size());
    for (size_t i = 0; i < c.progress.size(); ++i) {
        EXPECT_FLOAT_EQ(action->progress[i], c.progress[i]) << "step " << i;
        EXPECT_GE(action->progress[i], 0.0f);
        EXPECT_LE(action->progress[i], 1.0f);
    }
}

// HalfSteps discards its first 0.5, then reaches 0.5 / 1 and 1.0 / 1. FirstDtDiscarded ignores the
// 10 and shows 1 / 2 = 0.5. In LargeDtJumpsToOne an elapsed time of 5 is cut to progress 1, and a
// negative dt is held at 0. A duration of zero or less gives 1 and done in the very first step.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionIntervalTimeTest,
    ::testing::Values(
        TimeCase{"HalfSteps", 1.0f, {0.5f, 0.5f, 0.5f}, {0.0f, 0.5f, 1.0f}, {false, false, true}},
        TimeCase{"FirstDtDiscarded", 2.0f, {10.0f, 1.0f}, {0.0f, 0.5f}, {false, false}},
        TimeCase{"LargeDtJumpsToOne", 1.0f, {0.1f, 5.0f}, {0.0f, 1.0f}, {false, true}},
        TimeCase{"QuarterSteps", 1.0f, {0.3f, 0.25f, 0.25f, 0.25f, 0.25f}, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f},
                 {false, false, false, false, true}},
        TimeCase{"ZeroDuration", 0.0f, {0.5f}, {1.0f}, {true}},
        TimeCase{"ZeroDurationZeroDt", 0.0f, {0.0f}, {1.0f}, {true}},
        // A finished action must have shown its end state, whatever its duration.
        TimeCase{"NegativeDuration", -1.0f, {0.1f}, {1.0f}, {true}},
        TimeCase{"NegativeDtClampsToZero", 1.0f, {0.0f, -0.5f}, {0.0f, 0.0f}, {false, false}}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return info.param.name; });

// The 0.7 of the first step is not counted, so the clock stays at 0. The next two steps add 0.25 +
// 0.5 = 0.75.
TEST_F(ActionTest, IntervalElapsedFollowsTheStepsAfterTheFirst)
{
    RecordingInterval* action = RecordingInterval::create(1.0f);
    action->startWithTarget(Node::create());
    action->step(0.7f);
    EXPECT_FLOAT_EQ(action->getElapsed(), 0.0f);
    action->step(0.25f);
    action->step(0.5f);
    EXPECT_FLOAT_EQ(action->getElapsed(), 0.75f);
}

TEST_F(ActionTest, StartingAgainRestartsTheClock)
{
    RecordingInterval* action = RecordingInterval::create(1.0f);
    Node* node = Node::create();
    action->startWithTarget(node);
    action->step(0.0f);
    action->step(2.0f);
    ASSERT_TRUE(action->isDone());
    // The clock stands at 2.0 of 1.0 here. Starting again sets it back to 0 and makes the next
    // step a first one, so the 0.9 below is discarded and progress is 0, not 0.9.
    action->startWithTarget(node);
    EXPECT_FALSE(action->isDone());
    EXPECT_TRUE(action->firstTickPending());
    EXPECT_FLOAT_EQ(action->getElapsed(), 0.0f);
    action->step(0.9f);
    EXPECT_FLOAT_EQ(action->progress.back(), 0.0f);
    EXPECT_FALSE(action->isDone());
}

TEST_F(ActionTest, StopDoesNotResetTheClock)
{
    RecordingInterval* action = RecordingInterval::create(1.0f);
    Node* node = Node::create();
    action->startWithTarget(node);
    action->step(0.0f);
    action->step(0.5f);
    // Clears the target but leaves the clock at 0.5 and the first tick as used. Resetting them is
    // the work of the next start.
    action->stop();
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(action->getOriginalTarget(), node);
    EXPECT_FLOAT_EQ(action->getElapsed(), 0.5f);
    EXPECT_FALSE(action->firstTickPending());
}

TEST_F(ActionTest, InitWithDurationResetsTheClock)
{
    RecordingInterval* action = RecordingInterval::create(1.0f);
    action->startWithTarget(Node::create());
    action->step(0.0f);
    action->step(3.0f);
    // Resets the clock without another start: elapsed time goes from 3.0 to 0 and the next step
    // again discards its dt.
    EXPECT_TRUE(action->initWithDuration(4.0f));
    EXPECT_EQ(action->getDuration(), 4.0f);
    EXPECT_FLOAT_EQ(action->getElapsed(), 0.0f);
    EXPECT_TRUE(action->firstTickPending());
    EXPECT_FALSE(action->isDone());
}

TEST_F(ActionTest, IntervalWithoutOverridesCannotBeCopiedOrReversed)
{
    RecordingInterval* action = RecordingInterval::create(1.0f);
    EXPECT_EQ(action->clone(), nullptr);
    EXPECT_EQ(action->reverse(), nullptr);
    // The calls through the base pointer must give null as well, not just those made through the
    // derived type.
    Action* asAction = action;
    EXPECT_EQ(asAction->clone(), nullptr);
    EXPECT_EQ(asAction->reverse(), nullptr);
}

TEST_F(ActionTest, InstantIgnoresDtAndIsDoneAfterItsUpdate)
{
    RecordingInstant* instant = RecordingInstant::create();
    instant->startWithTarget(Node::create());
    EXPECT_FALSE(instant->isDone());
    // The dt has no influence: update runs once and receives the end value 1.0. The done flag is
    // set by that update, not by the step.
    instant->step(123.0f);
    ASSERT_EQ(instant->progress.size(), 1u);
    EXPECT_EQ(instant->progress[0], 1.0f);
    EXPECT_TRUE(instant->isDone());
    // Starting again clears the done flag, so the same instant action can run a second time.
    instant->startWithTarget(Node::create());
    EXPECT_FALSE(instant->isDone());
    EXPECT_EQ(instant->clone(), nullptr);
    EXPECT_EQ(instant->reverse(), nullptr);
}

} // namespace engine
