#include "engine/foundation/AsyncTaskPool.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

// Every wait is for an event; this bound only makes a broken pool fail instead of hanging, so it is far
// beyond what any run takes, however loaded or instrumented the machine.
constexpr auto kPatience = std::chrono::seconds(30);

const AsyncTaskPool::TaskType kAllTypes[] = {AsyncTaskPool::TASK_IO, AsyncTaskPool::TaskType(1),
                                             AsyncTaskPool::TaskType(2)};

// Set only while the test is inside Scheduler::update.
std::atomic<bool> s_inSchedulerUpdate{false};

// A latch that worker and test threads wait on with a time limit.
class Gate {
public:
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _open = true;
        }
        _condition.notify_all();
    }
    bool waitOpen()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        return _condition.wait_for(lock, kPatience, [this] { return _open; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _condition;
    bool _open = false;
};

// Counts events from any thread and lets the test wait for a number of them.
class Counter {
public:
    void add()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            ++_count;
        }
        _condition.notify_all();
    }
    bool waitFor(int count)
    {
        std::unique_lock<std::mutex> lock(_mutex);
        return _condition.wait_for(lock, kPatience, [&] { return _count >= count; });
    }
    int value()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _count;
    }

private:
    std::mutex _mutex;
    std::condition_variable _condition;
    int _count = 0;
};

// Destroys the pool when it goes out of scope, joining its workers. Declared after the locals that tasks
// touch, it keeps them alive until no task can reach them, also when an assertion ends the test early.
class JoinWorkersAtExit {
public:
    JoinWorkersAtExit() = default;
    ~JoinWorkersAtExit() { AsyncTaskPool::destroyInstance(); }
    JoinWorkersAtExit(const JoinWorkersAtExit&) = delete;
    JoinWorkersAtExit& operator=(const JoinWorkersAtExit&) = delete;
};

// Where and when a callback ran.
struct CallbackRun {
    void* param = nullptr;
    std::thread::id thread;
    bool inSchedulerUpdate = false;
};

} // namespace

class AsyncTaskPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _mainThread = std::this_thread::get_id();
        // The pool comes first, so it is the pool that has to reach the director, on this thread.
        _pool = AsyncTaskPool::getInstance();
        ASSERT_NE(_pool, nullptr);
        _scheduler = Director::getInstance()->getScheduler();
        ASSERT_NE(_scheduler, nullptr);
    }

    void TearDown() override { AsyncTaskPool::destroyInstance(); }

    // One scheduler step, marked so callbacks can tell they run inside it.
    void runUpdate()
    {
        s_inSchedulerUpdate = true;
        _scheduler->update(0.0f);
        s_inSchedulerUpdate = false;
    }

    // Once every task has finished: joins the workers, so every callback has been handed over, then runs
    // them in one scheduler update.
    void joinWorkersAndRunCallbacks()
    {
        AsyncTaskPool::destroyInstance();
        runUpdate();
    }

    // A callback that records its parameter, thread and whether a scheduler update is running.
    std::function<void(void*)> recordingCallback()
    {
        return [this](void* param) {
            _callbackRuns.push_back({param, std::this_thread::get_id(), s_inSchedulerUpdate.load()});
        };
    }

    // Reads a worker's stop flag, which is set when a destroy begins.
    static bool isStopping(AsyncTaskPool* pool, AsyncTaskPool::TaskType type)
    {
        return pool->_threadTasks[type].isStopping();
    }

    std::thread::id _mainThread;
    AsyncTaskPool* _pool = nullptr;
    Scheduler* _scheduler = nullptr;
    // Written by callbacks, which run on this thread only.
    std::vector<CallbackRun> _callbackRuns;
};

TEST_F(AsyncTaskPoolTest, TasksOfOneTypeRunOneAtATimeInQueueOrderAndSoDoTheirCallbacks)
{
    constexpr int kTasksPerType = 25;
    struct TypeLog {
        std::mutex mutex;
        std::vector<int> started;
        std::atomic<int> running{0};
        std::atomic<bool> overlapped{false};
        std::array<int, kTasksPerType> params{};
    };
    std::array<TypeLog, 3> logs;
    Counter finished;
    const JoinWorkersAtExit joinWorkers;

    for (int i = 0; i < kTasksPerType; ++i) {
        for (AsyncTaskPool::TaskType type : kAllTypes) {
            TypeLog& typeLog = logs[type];
            typeLog.params[i] = i;
            _pool->enqueue(type, recordingCallback(), &typeLog.params[i], [&typeLog, &finished, i] {
                if (typeLog.running.fetch_add(1) != 0) typeLog.overlapped = true;
                {
                    std::lock_guard<std::mutex> lock(typeLog.mutex);
                    typeLog.started.push_back(i);
                }
                // Give way a few times, so a second task of the same type would be caught running.
                for (int turn = 0; turn < 5; ++turn) std::this_thread::yield();
                typeLog.running.fetch_sub(1);
                finished.add();
            });
        }
    }
    ASSERT_TRUE(finished.waitFor(3 * kTasksPerType));
    joinWorkersAndRunCallbacks();
    ASSERT_EQ(_callbackRuns.size(), 3u * kTasksPerType);

    std::array<std::vector<int>, 3> callbackOrder;
    for (const CallbackRun& run : _callbackRuns) {
        for (int type = 0; type < 3; ++type) {
            const int* first = logs[type].params.data();
            const int* param = static_cast<const int*>(run.param);
            if (param >= first && param < first + kTasksPerType) callbackOrder[type].push_back(*param);
        }
    }
    std::vector<int> queueOrder;
    for (int i = 0; i < kTasksPerType; ++i) queueOrder.push_back(i);
    for (int type = 0; type < 3; ++type) {
        SCOPED_TRACE("task type " + std::to_string(type));
        EXPECT_FALSE(logs[type].overlapped);
        std::lock_guard<std::mutex> lock(logs[type].mutex);
        EXPECT_EQ(logs[type].started, queueOrder);
        // Each callback got its own task's parameter, in the same order.
        EXPECT_EQ(callbackOrder[type], queueOrder);
    }
}

TEST_F(AsyncTaskPoolTest, TasksOfTheThreeTypesRunAtTheSameTime)
{
    // Each task waits until all three are running: only three threads at once can get through.
    std::mutex mutex;
    std::condition_variable allArrived;
    int arrived = 0;
    std::array<std::atomic<bool>, 3> metTheOthers{};
    Counter finished;
    const JoinWorkersAtExit joinWorkers;
    for (AsyncTaskPool::TaskType type : kAllTypes) {
        _pool->enqueue(type, recordingCallback(), nullptr, [&, type] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                ++arrived;
                allArrived.notify_all();
                metTheOthers[type] = allArrived.wait_for(lock, kPatience, [&] { return arrived == 3; });
            }
            finished.add();
        });
    }
    ASSERT_TRUE(finished.waitFor(3));
    joinWorkersAndRunCallbacks();
    EXPECT_EQ(_callbackRuns.size(), 3u);
    for (int type = 0; type < 3; ++type) EXPECT_TRUE(metTheOthers[type]) << "task type " << type;
}

TEST_F(AsyncTaskPoolTest, CallbacksRunOnlyInASchedulerUpdateOnTheMainThreadWithTheirParameter)
{
    Counter finished;
    int value = 7;
    void* params[] = {nullptr, &value, &_mainThread};
    const JoinWorkersAtExit joinWorkers;
    for (AsyncTaskPool::TaskType type : kAllTypes) {
        _pool->enqueue(type, recordingCallback(), params[type], [&finished] { finished.add(); });
    }
    ASSERT_TRUE(finished.waitFor(3));
    // Joining the workers makes sure every callback has been handed over by now.
    AsyncTaskPool::destroyInstance();
    EXPECT_TRUE(_callbackRuns.empty());

    runUpdate();
    ASSERT_EQ(_callbackRuns.size(), 3u);
    std::vector<void*> received;
    for (const CallbackRun& run : _callbackRuns) {
        EXPECT_EQ(run.thread, _mainThread);
        EXPECT_TRUE(run.inSchedulerUpdate);
        received.push_back(run.param);
    }
    for (void* param : params) EXPECT_EQ(std::count(received.begin(), received.end(), param), 1);
}

TEST_F(AsyncTaskPoolTest, DestroyDiscardsPendingTasksAndTheirCallbacksButFinishesRunningOnes)
{
    Gate release;
    Counter blockersStarted;
    std::atomic<int> blockersReleased{0};
    std::atomic<int> discardedTasksRun{0};
    int blockerTag = 0;
    int discardedTag = 0;
    AsyncTaskPool* pool = _pool;
    auto discarded = [&discardedTasksRun] { ++discardedTasksRun; };
    const JoinWorkersAtExit joinWorkers;

    // Types 0 and 1 each run a task that blocks until the destroy is under way; while finishing, it queues
    // more work on other types, which must be refused.
    auto blocker = [&](AsyncTaskPool::TaskType other, AsyncTaskPool::TaskType another) {
        return [&, other, another] {
            blockersStarted.add();
            if (release.waitOpen()) ++blockersReleased;
            pool->enqueue(other, recordingCallback(), &discardedTag, discarded);
            pool->enqueue(another, recordingCallback(), &discardedTag, discarded);
        };
    };
    _pool->enqueue(AsyncTaskPool::TASK_IO, recordingCallback(), &blockerTag,
                   blocker(AsyncTaskPool::TaskType(1), AsyncTaskPool::TaskType(2)));
    _pool->enqueue(AsyncTaskPool::TaskType(1), recordingCallback(), &blockerTag,
                   blocker(AsyncTaskPool::TASK_IO, AsyncTaskPool::TaskType(2)));
    ASSERT_TRUE(blockersStarted.waitFor(2));
    for (int i = 0; i < 3; ++i) {
        _pool->enqueue(AsyncTaskPool::TASK_IO, recordingCallback(), &discardedTag, discarded);
        _pool->enqueue(AsyncTaskPool::TaskType(1), recordingCallback(), &discardedTag, discarded);
    }

    // Type 0 is the last worker told to stop; once it is, every worker is.
    std::thread releaser([&] {
        const auto deadline = Clock::now() + kPatience;
        while (!isStopping(pool, AsyncTaskPool::TASK_IO) && Clock::now() < deadline) std::this_thread::yield();
        release.open();
    });
    AsyncTaskPool::destroyInstance();
    releaser.join();

    // Released by the gate, not by running out of patience: destroy stopped every worker before joining any.
    EXPECT_EQ(blockersReleased, 2);
    EXPECT_EQ(discardedTasksRun, 0);
    runUpdate();
    runUpdate();
    ASSERT_EQ(_callbackRuns.size(), 2u);
    for (const CallbackRun& run : _callbackRuns) EXPECT_EQ(run.param, &blockerTag);
}

TEST_F(AsyncTaskPoolTest, DestroyWithoutInstanceDoesNothingAndANewPoolWorks)
{
    AsyncTaskPool::destroyInstance();
    AsyncTaskPool::destroyInstance();

    AsyncTaskPool* fresh = AsyncTaskPool::getInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(AsyncTaskPool::getInstance(), fresh);
    Counter ran;
    const JoinWorkersAtExit joinWorkers;
    for (AsyncTaskPool::TaskType type : kAllTypes) fresh->enqueue(type, recordingCallback(), nullptr, [&] { ran.add(); });
    ASSERT_TRUE(ran.waitFor(3));
    joinWorkersAndRunCallbacks();
    EXPECT_EQ(_callbackRuns.size(), 3u);
}

TEST_F(AsyncTaskPoolTest, UnknownTypeOrEmptyTaskIsLoggedAndDropped)
{
    std::atomic<int> wrongTasksRun{0};
    auto wrongTask = [&wrongTasksRun] { ++wrongTasksRun; };
    int wrongTag = 0;
    Counter later;
    const JoinWorkersAtExit joinWorkers;
    bqtest::CaptureStdout capture;
    _pool->enqueue(AsyncTaskPool::TaskType(3), recordingCallback(), &wrongTag, wrongTask);
    _pool->enqueue(AsyncTaskPool::TaskType(-1), recordingCallback(), &wrongTag, wrongTask);
    _pool->enqueue(AsyncTaskPool::TASK_IO, recordingCallback(), &wrongTag, nullptr);
    const std::string logged = capture.finish();

    // A later task on every type completes, so anything wrongly queued would have run by then.
    for (AsyncTaskPool::TaskType type : kAllTypes) {
        _pool->enqueue(type, recordingCallback(), nullptr, [&later] { later.add(); });
    }
    ASSERT_TRUE(later.waitFor(3));
    joinWorkersAndRunCallbacks();

    EXPECT_EQ(wrongTasksRun, 0);
    EXPECT_EQ(_callbackRuns.size(), 3u);
    for (const CallbackRun& run : _callbackRuns) EXPECT_EQ(run.param, nullptr);
    EXPECT_EQ(logged,
              "AsyncTaskPool: unknown task type 3, task dropped\n"
              "AsyncTaskPool: unknown task type -1, task dropped\n"
              "AsyncTaskPool: empty task dropped\n");
}

TEST_F(AsyncTaskPoolTest, EmptyCallbackStillRunsTheTaskAndSendsNothingBack)
{
    Counter ran;
    const JoinWorkersAtExit joinWorkers;
    _pool->enqueue(AsyncTaskPool::TASK_IO, nullptr, nullptr, [&ran] { ran.add(); });
    ASSERT_TRUE(ran.waitFor(1));
    AsyncTaskPool::destroyInstance();
    // Calling an empty callback sent back would throw.
    EXPECT_NO_THROW(runUpdate());
    EXPECT_TRUE(_callbackRuns.empty());
}

} // namespace engine
