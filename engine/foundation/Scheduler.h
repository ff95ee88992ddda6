// engine::Scheduler: per-frame updates and interval timers on the main thread, plus the queue other threads use to reach it.
#pragma once

#include "engine/foundation/Ref.h"

#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Scheduler;
struct RefArray;

// A member function of a target, called with the time it is given.
using SEL_SCHEDULE = void (Ref::*)(float);

// Turns a member function of a class derived from Ref into a selector.
template <typename T>
SEL_SCHEDULE scheduleSelector(void (T::*method)(float))
{
    return static_cast<SEL_SCHEDULE>(method);
}

// Repeat count of a timer that never runs out (-2 as a signed 32-bit value).
constexpr unsigned int REPEAT_FOREVER = 0xFFFFFFFEu;

// An interval timer with repeat count and start delay; the scheduler owns it through its target's array.
class Timer : public Ref {
public:
    // Restarts the clock at the next update with the new settings.
    void setupTimerWithInterval(float interval, unsigned int repeat, float delay);
    // Advances by dt; runs trigger once per whole interval that fits (interval 0: once with all time since the last run).
    void update(float dt);
    // Calls the target; dt is the delay or the interval, never the frame time.
    virtual void trigger(float dt) = 0;
    // Removes this timer from its scheduler.
    virtual void cancel() = 0;

    bool isExhausted() const { return !_runForever && _timesExecuted > _repeat; }
    bool isAborted() const { return _aborted; }
    void setAborted() { _aborted = true; }

protected:
    Timer() = default;
    // Runs the timer once more; false when it used up its repeats and removed itself.
    bool runOnce(float dt);

    Scheduler* _scheduler = nullptr;
    float _elapsed = -1.0f;
    bool _runForever = false;
    bool _useDelay = false;
    unsigned int _timesExecuted = 0;
    unsigned int _repeat = 0;
    float _delay = 0.0f;
    float _interval = 0.0f;
    bool _aborted = false;
};

// A timer that calls a member function of a Ref target.
class TimerTargetSelector : public Timer {
public:
    bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat,
                          float delay);
    void trigger(float dt) override;
    void cancel() override;

    SEL_SCHEDULE getSelector() const { return _selector; }

private:
    Ref* _target = nullptr;
    SEL_SCHEDULE _selector = nullptr;
};

// A timer that calls a std::function, found again by its key.
class TimerTargetCallback : public Timer {
public:
    bool initWithCallback(Scheduler* scheduler, const std::function<void(float)>& callback, void* target,
                          const std::string& key, float interval, unsigned int repeat, float delay);
    void trigger(float dt) override;
    void cancel() override;

    const std::string& getKey() const { return _key; }

private:
    void* _target = nullptr;
    std::function<void(float)> _callback;
    std::string _key;
};

// One per-frame update registration; an intrusive list node, so a walk standing on it survives its removal.
struct UpdateEntry {
    UpdateEntry* prev = nullptr;
    UpdateEntry* next = nullptr;
    std::function<void(float)> callback;
    void* target = nullptr;
    int priority = 0;
    bool paused = false;
    bool markedForDeletion = false;
};

// Doubly linked list of update entries, ordered by priority.
struct UpdateList {
    UpdateEntry* head = nullptr;
    UpdateEntry* tail = nullptr;
};

// Where a target's per-frame update lives.
struct UpdateTargetEntry {
    UpdateList* list = nullptr;
    UpdateEntry* entry = nullptr;
    void* target = nullptr;
};

// A target's timers; exists while the target has a timer (or is being walked).
struct TimerTargetEntry {
    RefArray* timers = nullptr;
    void* target = nullptr;
    int timerIndex = 0;
    Timer* currentTimer = nullptr;
    bool paused = false;
};

// Drives per-frame updates and timers by priority and target. Targets are never retained and are keyed by
// address, so owners pass the same pointer (a Ref-first class's `this`) everywhere and unschedule before dying.
class Scheduler : public Ref {
public:
    Scheduler();
    ~Scheduler() override;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Factor applied to every frame time (1.0 by default).
    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float timeScale) { _timeScale = timeScale; }

    // One step: per-frame updates by priority, then timers in target creation order, then queued functions.
    void update(float dt);

    // Selector timer; an existing, unexhausted timer of the same selector is set up again instead.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay, bool paused);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    // Keyed callback timer; an existing, unexhausted timer of the same key keeps its callback and is set up again.
    void schedule(const std::function<void(float)>& callback, void* target, float interval, unsigned int repeat,
                  float delay, bool paused, const std::string& key);
    void schedule(const std::function<void(float)>& callback, void* target, float interval, bool paused,
                  const std::string& key);
    void unschedule(SEL_SCHEDULE selector, Ref* target);
    void unschedule(const std::string& key, void* target);

    // Per-frame call of target->update(dt); lower priorities run first.
    template <typename T>
    void scheduleUpdate(T* target, int priority, bool paused)
    {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    // One per-frame callback per target; the same priority again changes nothing, another replaces it.
    void schedulePerFrame(const std::function<void(float)>& callback, void* target, int priority, bool paused);
    void unscheduleUpdate(void* target);

    // Removes every timer and the per-frame update of the target.
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    // Removes every timer, and the per-frame updates of priority >= minPriority.
    void unscheduleAllWithMinPriority(int minPriority);

    // Stops (or restarts) the target's timers and per-frame update where they exist.
    void pauseTarget(void* target);
    void resumeTarget(void* target);

    // Queues a function for the end of the next update on the main thread. Any thread may call.
    void performFunctionInMainThread(std::function<void()> function);

private:
    friend class TimerTargetSelector;
    friend class TimerTargetCallback;
    using TimerTargetList = std::list<TimerTargetEntry>;

    // Removes that very timer (not the first of its selector or key): how a used-up timer takes itself out.
    void removeTimer(Timer* timer, void* target);

    void walkUpdates(const UpdateList& list, float dt);
    void walkTimers(TimerTargetEntry& record, float dt);
    void runQueuedFunctions();

    static void priorityIn(UpdateList& list, UpdateEntry* entry);
    static void appendIn(UpdateList& list, UpdateEntry* entry);
    void removeUpdateFromHash(void* target);
    void unscheduleUpdatesOf(const UpdateList& list, int minPriority);
    void deleteDeferredEntries();

    TimerTargetEntry* findTimerTarget(void* target);
    void addTimer(void* target, bool paused, Timer* timer);
    void removeTimerAt(TimerTargetEntry& record, int index);
    void removeAllTimers(TimerTargetEntry& record);
    void removeIfEmpty(TimerTargetEntry& record);
    void removeHashElement(TimerTargetEntry* record);

    float _timeScale = 1.0f;
    UpdateList _updatesNegList;
    UpdateList _updates0List;
    UpdateList _updatesPosList;
    std::unordered_map<void*, UpdateTargetEntry> _hashForUpdates;
    std::vector<UpdateEntry*> _updateDeleteVector;
    // Records in creation order; the map finds them, and list nodes stay put while others come and go.
    TimerTargetList _timerTargets;
    std::unordered_map<void*, TimerTargetList::iterator> _hashForTimers;
    TimerTargetEntry* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    bool _updateHashLocked = false;

    std::vector<std::function<void()>> _functionsToPerform;
    std::mutex _performMutex;
};

} // namespace engine
