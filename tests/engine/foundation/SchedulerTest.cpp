/*
 * Drives a scheduler with hand-picked frame times and checks which callbacks run, in which update,
 * in what order and with what time. The fixture's step() hands one frame time to the scheduler and
 * then counts it, while callbacks from recorder() and logger() fill lists that the test compares
 * at the end. Many cases change the schedule from inside a running callback, because that is where
 * a walk over timers or updates can skip, repeat or free the wrong entry. A timer's first update
 * only starts its clock, so timer tests spend an initial step on that.
 */
#include "engine/foundation/Scheduler.h"

#include "engine/foundation/Ref.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using engine::Ref;
using engine::Scheduler;

namespace {

// A plain target: the scheduler never retains it, so it can live on the stack.
class Target : public Ref {
public:
    // The log is borrowed and may be null, in which case the target records into its own vectors
    // alone. Several targets can share one log, which then shows their relative order.
    explicit Target(std::vector<std::string>* log = nullptr, std::string name = "") : _log(log), _name(std::move(name))
    {}
    // Reached through a member-function selector, unlike update(), which scheduleUpdate() drives.
    // Separate vectors keep the two paths apart in the checks.
    void tick(float dt)
    {
        ticks.push_back(dt);
        if (_log != nullptr) _log->push_back(_name);
    }
    void update(float dt)
    {
        updates.push_back(dt);
        if (_log != nullptr) _log->push_back(_name);
    }

    std::vector<float> ticks;
    std::vector<float> updates;

private:
    std::vector<std::string>* _log;
    std::string _name;
};

// One run of a timer: the index of the update it happened in and the time it received.
struct TimerRun {
    // Counts from 0, so a run in the second call of step() has index 1.
    int frame;
    float dt;
};

// Drives a scheduler frame by frame and records the runs of keyed callbacks.
class SchedulerTest : public ::testing::Test {
protected:
    // The callback reads frame when it runs, not when it is made, so it stores the index of the
    // update in progress. It keeps the raw pointer to runs, so that vector must live as long as
    // the callback can still be called.
    std::function<void(float)> recorder(std::vector<TimerRun>* runs)
    {
        return [this, runs](float dt) { runs->push_back({frame, dt}); };
    }
    void step(float dt)
    {
        // The count goes up only after the update, so callbacks inside it still see this update's
        // own index.
        scheduler.update(dt);
        ++frame;
    }
    // The name is copied into the callback, so a temporary string is fine as the argument; the log
    // is reached through the fixture.
    std::function<void(float)> logger(const std::string& name)
    {
        return [this, name](float) { log.push_back(name); };
    }

    // Targets that are local to a test body die before this member does, often while still
    // registered, so destroying the scheduler must not touch them.
    Scheduler scheduler;
    int frame = 0;
    std::vector<std::string> log;
};

void expectRuns(const std::vector<TimerRun>& actual, const std::vector<TimerRun>& expected)
{
    // Stops this helper when the counts differ, so the loop below cannot index past the end of
    // actual. It does not end the calling test.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].frame, expected[i].frame) << "run " << i;
        // The tolerance absorbs float rounding: a remainder such as 0.7 - 0.5 is not exactly 0.2.
        EXPECT_NEAR(actual[i].dt, expected[i].dt, 1e-5f) << "run " << i;
    }
}

// Destroyed with the callback that captures it: shows when a timer is freed.
struct Tracker {};

} // namespace

// ---- Timer arithmetic ----

struct TimerCase {
    // One row of the timer table: how the timer is set up, the frame times fed to it and the runs
    // that must come out.
    const char* name;
    float interval;
    // Runs after the first one, so 2 gives three runs in total and 0 gives one.
    unsigned int repeat;
    // When above zero, the first run waits for this time instead of the interval and receives it
    // as its time.
    float delay;
    std::vector<float> frames;
    std::vector<TimerRun> runs;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TimerCase. A failing row is then shown by its name.
void PrintTo(const TimerCase& c, std::ostream* os)
{
    *os << c.name;
}

class TimerTable : public SchedulerTest, public ::testing::WithParamInterface<TimerCase> {};

// The timer is registered before the first frame, so index 0 in the expected runs means the update
// that starts the clock.
TEST_P(TimerTable, RunsAtTheExpectedUpdatesWithTheIntervalAsTime)
{
    const TimerCase& c = GetParam();
    Target target;
    std::vector<TimerRun> runs;
    scheduler.schedule(recorder(&runs), &target, c.interval, c.repeat, c.delay, false, "timer");
    for (float dt : c.frames) step(dt);
    expectRuns(runs, c.runs);
}

// In the catch-up row, 0.35 gives three runs of 0.1 and keeps 0.05; adding 0.04 makes 0.09, too
// little, and 0.02 more gives the fourth run. With repeat 0 and interval 0.2, a frame of 0.5 has
// time for two runs but yields one. An interval of zero means one run per update with the whole
// frame time, even 0.0. After a delay of 0.5 in a frame of 0.7, such a timer runs twice in that
// update, with 0.5 and then the remaining 0.2.
INSTANTIATE_TEST_SUITE_P(
    Timer, TimerTable,
    ::testing::Values(
        // The first update only starts the clock; the fourth has 1.2 s and keeps 0.2 s.
        TimerCase{"OneSecondOverShortFrames", 1.0f, engine::REPEAT_FOREVER, 0.0f,
                  {0.4f, 0.4f, 0.4f, 0.4f, 0.75f, 0.1f}, {{3, 1.0f}, {5, 1.0f}}},
        TimerCase{"CatchUpRunsGetTheInterval", 0.1f, engine::REPEAT_FOREVER, 0.0f, {0.0f, 0.35f, 0.04f, 0.02f},
                  {{1, 0.1f}, {1, 0.1f}, {1, 0.1f}, {3, 0.1f}}},
        TimerCase{"RepeatTwoWithDelay", 1.0f, 2, 0.5f, {0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f},
                  {{1, 0.5f}, {2, 1.0f}, {3, 1.0f}}},
        TimerCase{"RepeatZeroStopsCatchUp", 0.2f, 0, 0.0f, {0.0f, 0.5f, 0.5f}, {{1, 0.2f}}},
        TimerCase{"IntervalZeroRunsOncePerUpdate", 0.0f, engine::REPEAT_FOREVER, 0.0f, {0.2f, 0.3f, 0.0f, 0.25f},
                  {{1, 0.3f}, {2, 0.0f}, {3, 0.25f}}},
        TimerCase{"DelayThenRemainderInOneUpdate", 0.0f, 1, 0.5f, {0.0f, 0.7f, 0.3f}, {{1, 0.5f}, {1, 0.2f}}},
        TimerCase{"DelayThenZeroRemainder", 0.0f, 1, 0.5f, {0.0f, 0.5f, 0.3f}, {{1, 0.5f}, {1, 0.0f}}}),
    [](const ::testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, TimerSelectorCallsTheMemberFunctionAndCanBeSetUpAgain)
{
    Target target;
    // The same selector value together with the target identifies the timer, both for the second
    // schedule() and for unschedule().
    const auto selector = engine::scheduleSelector(&Target::tick);
    scheduler.schedule(selector, &target, 1.0f, false);
    step(0.0f);
    step(1.0f);
    // Scheduling the live selector again changes the interval to 0.25 and restarts the clock. The
    // next 0.5 is therefore swallowed, and the 0.5 after it gives two runs.
    scheduler.schedule(selector, &target, 0.25f, false);
    step(0.5f); // clock restarts
    step(0.5f);
    EXPECT_EQ(target.ticks, (std::vector<float>{1.0f, 0.25f, 0.25f}));

    scheduler.unschedule(selector, &target);
    step(1.0f);
    EXPECT_EQ(target.ticks.size(), 3u);
}

// The interval is measured in scaled time: at scale 2 a frame of 0.5 counts as 1.0, enough for the
// timer to run. The per-frame update gets the scaled value too, and unlike the timer it is already
// called in the first step.
TEST_F(SchedulerTest, TimerScaleMultipliesEveryFrameTime)
{
    Target target;
    std::vector<TimerRun> runs;
    scheduler.setTimeScale(2.0f);
    scheduler.scheduleUpdate(&target, 0, false);
    scheduler.schedule(recorder(&runs), &target, 1.0f, false, "k");
    step(0.0f);
    step(0.5f);
    EXPECT_EQ(target.updates, (std::vector<float>{0.0f, 1.0f}));
    expectRuns(runs, {{1, 1.0f}});
}

// ---- Rescheduling ----

TEST_F(SchedulerTest, TimerRescheduledKeyKeepsItsObjectPlaceAndCallback)
{
    Target target;
    scheduler.schedule(logger("a"), &target, 1.0f, false, "a");
    scheduler.schedule(logger("b"), &target, 1.0f, false, "b");
    step(0.0f);
    step(0.6f);
    // A new callback under a live key is not taken; the new interval is.
    scheduler.schedule(logger("new"), &target, 0.5f, false, "a");
    step(0.3f); // "a" restarts its clock here
    step(0.5f);
    // "a" has exactly 0.5 and "b" has 0.6 + 0.3 + 0.5 = 1.4, so both run in the last step. "a"
    // coming first shows that it kept its place, and logging "a" rather than "new" shows that it
    // kept its callback. Without the restart it would have run one step earlier.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

// With repeat 0 the running timer is already used up, so its key no longer counts as live and the
// new callback is taken. Compare the test above, where a live key keeps its old callback.
TEST_F(SchedulerTest, TimerScheduledAgainDuringItsFinalRunGetsASecondTimer)
{
    Target target;
    scheduler.schedule(
        [&](float) {
            log.push_back("old");
            scheduler.schedule(logger("new"), &target, 0.1f, false, "k");
        },
        &target, 0.1f, 0, 0.0f, false, "k");
    step(0.0f);
    step(0.1f); // old runs and removes only itself; the new one starts its clock in this walk
    step(0.1f);
    step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"old", "new", "new"}));
}

// A used-up timer must take out itself, not the first timer that happens to share its key.
TEST_F(SchedulerTest, TimerFinalRunThatUnschedulesAndReschedulesItsKeyKeepsTheNewTimer)
{
    Target target;
    scheduler.schedule(
        [&](float) {
            log.push_back("old");
            scheduler.unschedule("k", &target);
            scheduler.schedule(logger("new"), &target, 0.1f, false, "k");
        },
        &target, 0.1f, 0, 0.0f, false, "k");
    step(0.0f);
    step(0.1f);
    step(0.1f);
    // If the finished timer were removed by key, it would take the new one with it and the log
    // would hold just "old".
    EXPECT_EQ(log, (std::vector<std::string>{"old", "new"}));
}

TEST_F(SchedulerTest, TimerSetUpAgainByItsOwnRunRestartsAtTheNextUpdate)
{
    Target target;
    std::vector<TimerRun> runs;
    bool first = true;
    scheduler.schedule(
        [&](float dt) {
            runs.push_back({frame, dt});
            // The empty callback is thrown away because "k" is still live here; only the interval
            // of 0.5 is taken. That is why the run in update 3 is still recorded. The flag limits
            // this to the first run, as doing it every time would keep restarting the clock.
            if (first) scheduler.schedule([](float) {}, &target, 0.5f, false, "k");
            first = false;
        },
        &target, 1.0f, false, "k");
    step(0.0f);
    step(1.0f);
    step(0.3f); // clock restarts
    step(0.5f);
    expectRuns(runs, {{1, 1.0f}, {3, 0.5f}});
}

TEST_F(SchedulerTest, TimerWithEmptyKeyStillStopsWhenUsedUp)
{
    Target target;
    Target other;
    std::vector<TimerRun> runs;
    // Repeat 1 allows two runs, and both fit into the first 0.5. The end of a timer must therefore
    // not depend on looking it up by its key.
    scheduler.schedule(recorder(&runs), &target, 0.1f, 1, 0.0f, false, "");
    scheduler.schedule(logger("forever"), &other, 0.0f, false, "");
    step(0.0f);
    step(0.5f);
    step(0.5f);
    expectRuns(runs, {{1, 0.1f}, {1, 0.1f}});
    // Unscheduling by an empty key does nothing.
    scheduler.unschedule("", &other);
    step(0.1f);
    // One run in each of the three steps after the first, including the one after the unschedule
    // call.
    EXPECT_EQ(log.size(), 3u);
}

// ---- Removal and addition during the timer walk ----

TEST_F(SchedulerTest, TimerUnschedulingItselfGetsNoCatchUpAndIsFreedAfterTheUpdate)
{
    Target target;
    // The callback holds a copy of this pointer, so the weak pointer tells whether the callback
    // still exists without keeping it alive.
    auto tracker = std::make_shared<Tracker>();
    std::weak_ptr<Tracker> watch = tracker;
    int runs = 0;
    bool aliveDuringRun = false;
    scheduler.schedule(
        [&, tracker](float) {
            ++runs;
            scheduler.unschedule("self", &target);
            // The callback is still executing and using its captures after it has unscheduled
            // itself, so the scheduler may not destroy it before it returns.
            aliveDuringRun = !watch.expired();
        },
        &target, 0.1f, false, "self");
    // Leaves the copy inside the callback as the last owner.
    tracker.reset();
    step(0.0f);
    // Holds three intervals of 0.1, yet one run is expected because the timer is gone after it.
    step(0.35f);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(aliveDuringRun);
    EXPECT_TRUE(watch.expired());
}

TEST_F(SchedulerTest, TimerUnschedulingAnEarlierTimerDoesNotSkipTheNext)
{
    Target target;
    scheduler.schedule(logger("a"), &target, 0.0f, false, "a");
    scheduler.schedule(
        [&](float) {
            log.push_back("b");
            scheduler.unschedule("a", &target);
        },
        &target, 0.0f, false, "b");
    scheduler.schedule(logger("c"), &target, 0.0f, false, "c");
    step(0.0f);
    step(0.1f);
    step(0.1f);
    // The second step runs all three: "b" removes an entry that lies before it, and "c" must
    // neither be skipped nor run twice. The third step has only "b" and "c" left.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "b", "c"}));
}

TEST_F(SchedulerTest, TimerRemovingAllOfItsTargetAndSchedulingAnewKeepsTheRecord)
{
    Target target;
    std::vector<TimerRun> runs;
    scheduler.schedule(
        [&](float) {
            // Empties the target while its own timer is running, then adds to it again before the
            // walk gets control back. The target's record must outlive that empty moment.
            scheduler.unscheduleAllForTarget(&target);
            scheduler.schedule(recorder(&runs), &target, 0.1f, false, "n");
        },
        &target, 0.0f, false, "first");
    scheduler.schedule(logger("second"), &target, 0.0f, false, "second");
    step(0.0f);
    step(0.1f); // "first" replaces everything; "n" is not reached in this pass
    step(0.1f); // "n" starts its clock
    step(0.1f);
    // "second" had its clock started in the first step and stood behind "first", but it was
    // removed before its turn came.
    EXPECT_TRUE(log.empty());
    expectRuns(runs, {{3, 0.1f}});
}

TEST_F(SchedulerTest, TimerAddedDuringTheWalkStartsNowOnlyIfTheWalkHasNotPassedItsTarget)
{
    Target passed;
    Target walking;
    Target fresh;
    scheduler.schedule(logger("passed"), &passed, 0.0f, false, "p");
    // Repeat 0 makes this callback add the two timers just once, so the later steps can show when
    // each of them starts.
    scheduler.schedule(
        [&](float) {
            log.push_back("walking");
            scheduler.schedule(logger("late"), &passed, 0.0f, false, "late");
            scheduler.schedule(logger("fresh"), &fresh, 0.0f, false, "f");
        },
        &walking, 0.0f, 0, 0.0f, false, "w");
    step(0.0f);
    step(0.1f); // "late" and "fresh" added; only "fresh" starts its clock in this walk
    log.clear();
    step(0.1f);
    // "late" belongs to a target the previous walk had already left, so this step merely starts
    // its clock; "fresh" started one step earlier and runs now.
    EXPECT_EQ(log, (std::vector<std::string>{"passed", "fresh"}));
    log.clear();
    step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"passed", "late", "fresh"}));
}

TEST_F(SchedulerTest, TimerUnscheduleIgnoresNullAndUnknownArguments)
{
    Target target;
    Target other;
    scheduler.schedule(logger("k"), &target, 0.0f, false, "k");
    scheduler.schedule(engine::scheduleSelector(&Target::tick), &target, 0.0f, false);
    scheduler.unschedule("k", nullptr);
    scheduler.unschedule("k", &other);
    scheduler.unschedule("missing", &target);
    // A variable of the selector type makes it plain which form of unschedule() receives the null.
    const engine::SEL_SCHEDULE noSelector = nullptr;
    scheduler.unschedule(noSelector, &target);
    scheduler.unschedule(engine::scheduleSelector(&Target::tick), nullptr);
    scheduler.unscheduleAllForTarget(nullptr);
    step(0.0f);
    step(0.1f);
    // Both timers survived all the calls above: the first step started their clocks and the second
    // ran each once.
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(target.ticks.size(), 1u);
}

// ---- Per-frame updates ----

TEST_F(SchedulerTest, SchedulerUpdatesRunByPriorityThenRegistration)
{
    // Lower numbers run first and equal ones keep their registration order, as with n3a and n3b.
    // The two extreme values would break an ordering that compares by subtracting, since that
    // overflows.
    const std::vector<std::pair<std::string, int>> registrations = {
        {"p5", 5}, {"n3a", -3}, {"z0a", 0}, {"min", INT_MIN}, {"p2", 2}, {"z0b", 0}, {"n3b", -3}, {"max", INT_MAX}};
    // The targets are allocated one by one so that their addresses stay valid in the scheduler
    // while the vector grows.
    std::vector<std::unique_ptr<Target>> targets;
    for (const auto& [name, priority] : registrations) {
        targets.push_back(std::make_unique<Target>(&log, name));
        scheduler.scheduleUpdate(targets.back().get(), priority, false);
    }
    step(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"min", "n3a", "n3b", "z0a", "z0b", "p2", "p5", "max"}));
    EXPECT_EQ(targets[0]->updates, (std::vector<float>{0.25f}));
}

TEST_F(SchedulerTest, SchedulerUpdatesAddedDuringTheWalkRunOnlyBehindTheReadSuccessor)
{
    Target last;
    Target appended;
    Target positive;
    Target negative;
    scheduler.schedulePerFrame(
        [&](float) {
            log.push_back("last");
            // All three registrations happen again in the second step, but their targets then
            // already have an update of the same priority, so nothing changes.
            scheduler.schedulePerFrame(logger("appended"), &appended, 0, false);
            scheduler.schedulePerFrame(logger("positive"), &positive, 1, false);
            scheduler.schedulePerFrame(logger("negative"), &negative, -1, false);
        },
        &last, 0, false);
    step(0.1f);
    // The negative group has already been walked, and what follows "last" in its own group was
    // read before its callback ran, so "appended" is missed. The positive group is still ahead and
    // is picked up.
    EXPECT_EQ(log, (std::vector<std::string>{"last", "positive"}));
    log.clear();
    step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"negative", "last", "appended", "positive"}));
}

TEST_F(SchedulerTest, SchedulerUpdateRemovedDuringTheWalkIsNotCalledLater)
{
    Target first;
    Target second;
    Target third;
    auto tracker = std::make_shared<Tracker>();
    std::weak_ptr<Tracker> watch = tracker;
    scheduler.schedulePerFrame(
        [&](float) {
            log.push_back("first");
            // Removes the direct successor and then the running entry itself, the two nodes a walk
            // is most likely to be holding on to.
            scheduler.unscheduleUpdate(&second);
            scheduler.unscheduleUpdate(&first);
        },
        &first, 0, false);
    scheduler.schedulePerFrame([&, tracker](float) { log.push_back("second"); }, &second, 0, false);
    scheduler.schedulePerFrame(logger("third"), &third, 0, false);
    // From here on only the callback of "second" owns the tracker.
    tracker.reset();
    step(0.1f);
    // The removed callback never ran, but it must still be freed by the end of the update that
    // removed it.
    EXPECT_TRUE(watch.expired());
    step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third", "third"}));
}

TEST_F(SchedulerTest, SchedulerUpdateRegisteredAgainKeepsOrReplacesByPriority)
{
    Target target;
    scheduler.schedulePerFrame(logger("first"), &target, 0, false);
    // Ignored as a whole, including its paused flag: the next step still logs "first".
    scheduler.schedulePerFrame(logger("same priority"), &target, 0, true);
    step(0.1f);
    // A different priority replaces the registration, callback included, so "first" is not logged
    // again.
    scheduler.schedulePerFrame(logger("other priority"), &target, 3, false);
    step(0.1f);
    scheduler.unscheduleUpdate(&target);
    step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "other priority"}));
}

// ---- Pausing and bulk removal ----

TEST_F(SchedulerTest, SchedulerPauseStopsTimersAndUpdateOfTheTargetOnly)
{
    Target target(&log, "update");
    Target other(&log, "other");
    std::vector<TimerRun> runs;
    scheduler.scheduleUpdate(&target, 0, false);
    scheduler.scheduleUpdate(&other, 0, false);
    scheduler.schedule(recorder(&runs), &target, 1.0f, false, "k");
    step(0.0f);
    scheduler.pauseTarget(&target);
    step(5.0f); // paused timers do not accumulate time
    scheduler.resumeTarget(&target);
    step(0.6f);
    step(0.6f);
    // The 5.0 passed while paused is not made up for: after resuming, 0.6 + 0.6 = 1.2 gives a
    // single run in update 3.
    expectRuns(runs, {{3, 1.0f}});
    // Updates 0, 2 and 3; the other target was also called in update 1.
    EXPECT_EQ(target.updates.size(), 3u);
    EXPECT_EQ(other.updates.size(), 4u);
}

TEST_F(SchedulerTest, SchedulerPauseOfAnUnknownTargetIsNotRemembered)
{
    Target target;
    // Nothing is registered for this target yet, so the call has no effect on what is scheduled
    // afterwards.
    scheduler.pauseTarget(&target);
    scheduler.scheduleUpdate(&target, 0, false);
    scheduler.schedule(logger("k"), &target, 0.0f, false, "k");
    // An existing record keeps its paused flag.
    scheduler.schedule(logger("j"), &target, 0.0f, true, "j");
    step(0.0f);
    step(0.1f);
    EXPECT_EQ(target.updates.size(), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"k", "j"}));
}

// Updates with a priority at or above the minimum are removed, and so is everything of a target
// that has timers. That is why withTimers0 is missing for minimum 1 although its priority is 0.
TEST_F(SchedulerTest, SchedulerUnscheduleAllWithMinPriorityKeepsOnlyLowerUpdates)
{
    Target withTimers(&log, "withTimers0");
    Target negative(&log, "negative-5");
    Target zero(&log, "zero0");
    Target one(&log, "one1");
    Target three(&log, "three3");
    Target system(&log, "system");
    scheduler.scheduleUpdate(&system, INT_MIN, false);
    scheduler.scheduleUpdate(&negative, -5, false);
    scheduler.scheduleUpdate(&withTimers, 0, false);
    scheduler.scheduleUpdate(&zero, 0, false);
    scheduler.scheduleUpdate(&one, 1, false);
    scheduler.scheduleUpdate(&three, 3, false);
    scheduler.schedule(logger("timer"), &withTimers, 0.0f, false, "t");
    // A keyed callback may be registered without a target; the bulk removal has to find this timer
    // as well.
    scheduler.schedule(logger("nullTarget"), nullptr, 0.0f, false, "n");
    step(0.0f);

    // The cases build on each other, since nothing is registered again in between, so the minimum
    // has to go down from row to row. -5 is itself removed by minimum -5.
    const std::vector<std::pair<int, std::vector<std::string>>> cases = {
        {1, {"system", "negative-5", "zero0"}},
        {-5, {"system"}},
        {INT_MIN, {}},
    };
    for (const auto& [minimum, survivors] : cases) {
        scheduler.unscheduleAllWithMinPriority(minimum);
        log.clear();
        step(0.1f);
        EXPECT_EQ(log, survivors) << "minimum " << minimum;
    }
}

TEST_F(SchedulerTest, SchedulerUnscheduleAllDuringTheWalkIsSafe)
{
    Target a;
    Target b;
    scheduler.schedulePerFrame([&](float) { log.push_back("update a"); }, &a, 0, false);
    scheduler.schedulePerFrame(logger("update b"), &b, 0, false);
    scheduler.schedule(
        [&](float) {
            log.push_back("timer a");
            scheduler.unscheduleAll();
        },
        &a, 0.0f, false, "a");
    scheduler.schedule(logger("timer b"), &b, 0.0f, false, "b");
    step(0.0f);
    step(0.1f);
    step(0.1f);
    // Per-frame updates come before timers within one update. In the second step "timer a" clears
    // everything, so "timer b" does not get its turn and the third step adds nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"update a", "update b", "update a", "update b", "timer a"}));
}

// Uses a scheduler of its own in an inner block, so that its destruction happens before the last
// check.
TEST(SchedulerLifetime, DestructorFreesEveryTimerAndUpdate)
{
    Target target;
    auto tracker = std::make_shared<Tracker>();
    std::weak_ptr<Tracker> watch = tracker;
    {
        Scheduler scheduler;
        scheduler.schedule([tracker](float) {}, &target, 1.0f, false, "k");
        scheduler.schedulePerFrame([tracker](float) {}, &target, 2, false);
        // No update follows, so this function is still queued when the scheduler dies and has to
        // be freed without being run.
        scheduler.performFunctionInMainThread([tracker] {});
        tracker.reset();
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

// ---- The main-thread queue ----

TEST_F(SchedulerTest, SchedulerQueuedFunctionsRunInOrderAfterTimersAtTheNextUpdate)
{
    Target target;
    scheduler.schedule(logger("timer"), &target, 0.0f, false, "t");
    step(0.0f);
    scheduler.performFunctionInMainThread([&] { log.push_back("f1"); });
    scheduler.performFunctionInMainThread([&] {
        // A function queued while the queue is being worked off waits for the next update.
        // Otherwise one that queues itself again would keep a single update from ending.
        log.push_back("f2");
        scheduler.performFunctionInMainThread([&] { log.push_back("nested"); });
    });
    scheduler.performFunctionInMainThread([&] { log.push_back("f3"); });
    // Queueing runs nothing at once, even when the caller is already on the thread that updates.
    EXPECT_TRUE(log.empty());
    step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"timer", "f1", "f2", "f3"}));
    log.clear();
    step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"timer", "nested"}));
}

// TimerRun under ThreadSanitizer (-DSANITIZE=thread) this proves the queue is the only shared state.
TEST(SchedulerQueue, FunctionsFromManyThreadsRunOnTheMainThreadInPerThreadOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    Scheduler scheduler;
    Target target;
    int timerRuns = 0;
    scheduler.schedule([&](float) { ++timerRuns; }, &target, 0.0f, false, "main");

    const std::thread::id mainThread = std::this_thread::get_id();
    // One list per worker, written only by queued functions. As these run on the main thread, the
    // lists and the plain counters need no lock; only finished is touched by the workers.
    std::vector<std::vector<int>> received(kThreads);
    int offMainThread = 0;
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // The worker number is captured by value because the loop variable changes while the
        // threads run.
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                scheduler.performFunctionInMainThread([&, t, i] {
                    if (std::this_thread::get_id() != mainThread) ++offMainThread;
                    received[t].push_back(i);
                });
            }
            // Counted after the last function has been queued, so once the loop below sees all
            // workers, nothing more will arrive.
            ++finished;
        });
    }
    // The main thread keeps stepping for as long as the workers are queueing.
    int updates = 0;
    while (finished.load() < kThreads) {
        scheduler.update(0.016f);
        ++updates;
    }
    for (auto& worker : workers) worker.join();
    // Runs whatever was queued after the last update of the loop. The functions refer to locals of
    // this test, so they must run before it returns.
    scheduler.update(0.016f);

    EXPECT_EQ(offMainThread, 0);
    // With n loop updates there are n + 1 in all and one of them only starts the clock. This holds
    // for n = 0 too.
    EXPECT_EQ(timerRuns, updates); // every update but the first starts-the-clock one, plus the last
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(received[t].size(), static_cast<std::size_t>(kPerThread)) << "thread " << t;
        // Order is promised within each thread; how the threads interleave is left open.
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(received[t][i], i) << "thread " << t;
    }
}
