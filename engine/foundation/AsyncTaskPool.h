// engine::AsyncTaskPool: runs work on three worker threads, one per task type, and brings each completion callback back to the main thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>

namespace engine {

class Scheduler;

class AsyncTaskPool {
public:
    // Index of a worker, 0 to 2. Types 1 and 2 have workers but no name: pass TaskType(1), TaskType(2).
    enum TaskType : int {
        TASK_IO = 0,
    };

    // A completion callback and the parameter it is called with; the pool never reads what it points to.
    struct TaskCallback {
        std::function<void(void*)> callback;
        void* callbackParam = nullptr;
    };

    // The one pool, built with its three threads on first use. Main thread only; null if allocation fails.
    static AsyncTaskPool* getInstance();
    // Discards every pending task, waits for the running ones and frees the pool. Main thread only.
    static void destroyInstance();

    // Queues the task behind the earlier ones of its type; once it returns, callback(callbackParam) runs in a
    // later scheduler update on the main thread. Any thread. An unknown type or an empty task is logged and
    // dropped; an empty callback means nothing is sent back.
    void enqueue(TaskType type, std::function<void(void*)> callback, void* callbackParam, std::function<void()> task);

    ~AsyncTaskPool();
    AsyncTaskPool(const AsyncTaskPool&) = delete;
    AsyncTaskPool& operator=(const AsyncTaskPool&) = delete;

private:
    // The tests watch a worker's stop flag to know when a destroy has begun.
    friend class AsyncTaskPoolTest;

    static constexpr int TASK_TYPE_COUNT = 3;

    // One worker: its thread and the paired task and callback queues (the n-th callback belongs to the n-th task).
    class ThreadTasks {
    public:
        explicit ThreadTasks(Scheduler* scheduler);
        ~ThreadTasks();
        ThreadTasks(const ThreadTasks&) = delete;
        ThreadTasks& operator=(const ThreadTasks&) = delete;

        // Dropped silently once the worker is stopping.
        void enqueue(TaskCallback&& callback, std::function<void()>&& task);
        // Sets the stop flag and discards what is pending; the running task still finishes.
        void stop();
        // Waits for the running task, if any, and the thread's end.
        void join();
        bool isStopping();

    private:
        void run();
        // False when the worker should end; otherwise the next task and its callback are moved out.
        bool takeNext(std::function<void()>& task, TaskCallback& callback);
        void sendBack(TaskCallback&& callback);

        std::thread _thread;
        std::queue<std::function<void()>> _taskQueue;
        std::queue<TaskCallback> _callbackQueue;
        std::mutex _queueMutex;
        std::condition_variable _condition;
        bool _stop = false;
        // Where callbacks go; fixed before the thread starts.
        Scheduler* _scheduler = nullptr;
    };

    AsyncTaskPool();
    // The director's scheduler, retained: taken on the main thread so that workers never touch the director.
    static Scheduler* retainMainScheduler();

    Scheduler* _scheduler = nullptr;
    ThreadTasks _threadTasks[TASK_TYPE_COUNT];
};

} // namespace engine
