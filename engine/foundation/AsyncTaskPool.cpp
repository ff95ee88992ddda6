#include "engine/foundation/AsyncTaskPool.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"

#include <new>
#include <utility>

namespace engine {

namespace {

AsyncTaskPool* s_asyncTaskPool = nullptr;

} // namespace

// ---- Pool ----

AsyncTaskPool* AsyncTaskPool::getInstance()
{
    if (s_asyncTaskPool == nullptr) s_asyncTaskPool = new (std::nothrow) AsyncTaskPool();
    return s_asyncTaskPool;
}

void AsyncTaskPool::destroyInstance()
{
    delete s_asyncTaskPool;
    s_asyncTaskPool = nullptr;
}

Scheduler* AsyncTaskPool::retainMainScheduler()
{
    Director* director = Director::getInstance();
    Scheduler* scheduler = director != nullptr ? director->getScheduler() : nullptr;
    if (scheduler != nullptr) scheduler->retain();
    return scheduler;
}

AsyncTaskPool::AsyncTaskPool()
    : _scheduler(retainMainScheduler()),
      _threadTasks{ThreadTasks(_scheduler), ThreadTasks(_scheduler), ThreadTasks(_scheduler)}
{
}

AsyncTaskPool::~AsyncTaskPool()
{
    // Every worker stops before any is joined: pending work of all types is dropped at once, and a task
    // still running may enqueue on any type without reaching a worker that is already gone.
    for (int type = TASK_TYPE_COUNT - 1; type >= 0; --type) _threadTasks[type].stop();
    for (int type = TASK_TYPE_COUNT - 1; type >= 0; --type) _threadTasks[type].join();
    if (_scheduler != nullptr) _scheduler->release();
}

void AsyncTaskPool::enqueue(TaskType type, std::function<void(void*)> callback, void* callbackParam,
                            std::function<void()> task)
{
    if (type < 0 || type >= TASK_TYPE_COUNT) {
        log("AsyncTaskPool: unknown task type %d, task dropped", static_cast<int>(type));
        return;
    }
    if (!task) {
        log("AsyncTaskPool: empty task dropped");
        return;
    }
    _threadTasks[type].enqueue(TaskCallback{std::move(callback), callbackParam}, std::move(task));
}

// ---- Worker ----

AsyncTaskPool::ThreadTasks::ThreadTasks(Scheduler* scheduler) : _scheduler(scheduler)
{
    // Started here rather than in the initialiser list, so the thread never sees half-built queues.
    _thread = std::thread(&ThreadTasks::run, this);
}

AsyncTaskPool::ThreadTasks::~ThreadTasks()
{
    stop();
    join();
}

void AsyncTaskPool::ThreadTasks::enqueue(TaskCallback&& callback, std::function<void()>&& task)
{
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        if (_stop) return;
        _taskQueue.push(std::move(task));
        _callbackQueue.push(std::move(callback));
    }
    _condition.notify_one();
}

void AsyncTaskPool::ThreadTasks::stop()
{
    std::queue<std::function<void()>> discardedTasks;
    std::queue<TaskCallback> discardedCallbacks;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _stop = true;
        discardedTasks.swap(_taskQueue);
        discardedCallbacks.swap(_callbackQueue);
    }
    _condition.notify_all();
    // Freed here, unlocked, in case what a task captured calls back into the pool as it goes.
}

void AsyncTaskPool::ThreadTasks::join()
{
    if (_thread.joinable()) _thread.join();
}

bool AsyncTaskPool::ThreadTasks::isStopping()
{
    std::lock_guard<std::mutex> lock(_queueMutex);
    return _stop;
}

void AsyncTaskPool::ThreadTasks::run()
{
    for (;;) {
        // Fresh each turn, so a finished task's captures are not kept alive while the worker waits.
        std::function<void()> task;
        TaskCallback callback;
        if (!takeNext(task, callback)) return;
        task();
        sendBack(std::move(callback));
    }
}

bool AsyncTaskPool::ThreadTasks::takeNext(std::function<void()>& task, TaskCallback& callback)
{
    std::unique_lock<std::mutex> lock(_queueMutex);
    _condition.wait(lock, [this] { return _stop || !_taskQueue.empty(); });
    if (_taskQueue.empty()) return false;
    task = std::move(_taskQueue.front());
    callback = std::move(_callbackQueue.front());
    _taskQueue.pop();
    _callbackQueue.pop();
    return true;
}

void AsyncTaskPool::ThreadTasks::sendBack(TaskCallback&& callback)
{
    if (!callback.callback || _scheduler == nullptr) return;
    _scheduler->performFunctionInMainThread(
        [function = std::move(callback.callback), param = callback.callbackParam] { function(param); });
}

} // namespace engine
