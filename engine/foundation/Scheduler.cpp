/*
 * Runs callbacks as time passes: per-frame updates in priority order, interval timers grouped by
 * target, and functions queued from other threads. Each step of Scheduler::update walks the
 * negative, zero and positive update lists, then the timers, then deletes what was removed
 * meanwhile, and last runs the queued functions. Callbacks may schedule and unschedule during the
 * walks, so removal there is deferred: update entries are marked and deleted later, a running
 * timer is kept alive by an extra reference, and the timer record being walked is dropped only
 * after the walk has left it. Hash maps keyed by target find the entries, while the lists give the
 * running order.
 */
#include "engine/foundation/Scheduler.h"

#include "engine/foundation/RefArray.h"

#include <climits>
#include <new>
#include <utility>

namespace engine {

namespace {

constexpr std::int64_t kTimerArrayCapacity = 10;
constexpr std::size_t kFunctionQueueCapacity = 30;

Timer* timerAt(const RefArray* timers, std::int64_t index)
{
    // The cast holds because addTimer, the only place that fills these arrays, takes a Timer.
    return static_cast<Timer*>(timers->items[index]);
}

// Index of the first timer of type T accepted by the predicate, or -1.
template <typename T, typename Predicate>
int findTimerIndex(const RefArray* timers, Predicate accept)
{
    for (std::int64_t i = 0; i < timers->count; ++i) {
        // Selector and callback timers of one target share an array, so those of the other type
        // are passed over here.
        auto* timer = dynamic_cast<T*>(timerAt(timers, i));
        if (timer != nullptr && accept(*timer)) return static_cast<int>(i);
    }
    return -1;
}

} // namespace

// ---- Timer ----

void Timer::setupTimerWithInterval(float interval, unsigned int repeat, float delay)
{
    // -1 marks a timer that has not started: its first update only sets the clock to 0, so the
    // time of that frame is not counted.
    _elapsed = -1.0f;
    _interval = interval;
    _delay = delay;
    _useDelay = delay > 0.0f;
    _repeat = repeat;
    _runForever = repeat == REPEAT_FOREVER;
    _timesExecuted = 0;
}

bool Timer::runOnce(float dt)
{
    ++_timesExecuted;
    // The callback may unschedule this very timer; the reference taken in removeTimerAt keeps the
    // members read below valid.
    trigger(dt);
    // Set up again from inside its own run: the promised restart at the next update must not be eaten here.
    if (_elapsed == -1.0f) return false;
    // Subtracted rather than reset to 0, so time beyond the step carries over to the next run.
    _elapsed -= dt;
    return true;
}

void Timer::update(float dt)
{
    if (_elapsed == -1.0f) {
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }
    _elapsed += dt;
    // The delay replaces the first interval, and the callback receives it as its dt. With delay
    // 0.5, interval 0.2 and 0.95 elapsed, one run gets 0.5, two more get 0.2 each, and about 0.05
    // remains.
    if (_useDelay) {
        if (_elapsed < _delay) return;
        // False means the callback set the timer up again; going on would use the old state
        // against the new settings.
        if (!runOnce(_delay)) return;
        _useDelay = false;
        if (isExhausted()) {
            cancel();
            return;
        }
    }
    // An interval of 0 means once per update, with all the elapsed time as dt. Otherwise a long
    // frame is caught up in steps: interval 0.1 with 0.35 elapsed runs three times and keeps about
    // 0.05.
    const float step = _interval > 0.0f ? _interval : _elapsed;
    while (_elapsed >= step && !_aborted) {
        if (!runOnce(step)) return;
        if (isExhausted()) {
            cancel();
            return;
        }
        // With interval 0 and a dt of 0 the step is 0 too, and the loop condition would hold
        // forever without this.
        if (_elapsed <= 0.0f) break;
    }
}

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float interval,
                                           unsigned int repeat, float delay)
{
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(interval, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger(float dt)
{
    if (_target != nullptr && _selector != nullptr) (_target->*_selector)(dt);
}

void TimerTargetSelector::cancel()
{
    // Ends in removeTimerAt, which drops the array's reference, so update returns right after
    // cancelling.
    _scheduler->removeTimer(this, _target);
}

bool TimerTargetCallback::initWithCallback(Scheduler* scheduler, const std::function<void(float)>& callback,
                                           void* target, const std::string& key, float interval, unsigned int repeat,
                                           float delay)
{
    _scheduler = scheduler;
    _target = target;
    _callback = callback;
    _key = key;
    setupTimerWithInterval(interval, repeat, delay);
    return true;
}

void TimerTargetCallback::trigger(float dt)
{
    if (_callback) _callback(dt);
}

void TimerTargetCallback::cancel()
{
    _scheduler->removeTimer(this, _target);
}

// ---- Scheduler: life cycle and the step ----

Scheduler::Scheduler()
{
    _functionsToPerform.reserve(kFunctionQueueCapacity);
}

Scheduler::~Scheduler()
{
    // Releases the timers and unlinks the update entries; the next call deletes entries that were
    // still waiting from a deferred removal.
    unscheduleAll();
    deleteDeferredEntries();
}

void Scheduler::update(float dt)
{
    // While this is set, removeUpdateFromHash marks entries instead of deleting them, since a walk
    // may stand on one.
    _updateHashLocked = true;
    if (_timeScale != 1.0f) dt *= _timeScale;

    walkUpdates(_updatesNegList, dt);
    walkUpdates(_updates0List, dt);
    walkUpdates(_updatesPosList, dt);

    for (auto it = _timerTargets.begin(); it != _timerTargets.end();) {
        TimerTargetEntry& record = *it;
        _currentTarget = &record;
        _currentTargetSalvaged = false;
        if (!record.paused) walkTimers(record, dt);
        // The successor is read only now: records added or removed by the timers are seen.
        ++it;
        // Erased only after the iterator has moved on. The count is checked again because a
        // callback may have emptied the record and then scheduled a new timer in it.
        if (_currentTargetSalvaged && record.timers->count == 0) removeHashElement(&record);
    }

    deleteDeferredEntries();
    _updateHashLocked = false;
    _currentTarget = nullptr;

    // Comes after the lock flag is cleared, so updates unscheduled by these functions are deleted
    // at once.
    runQueuedFunctions();
}

void Scheduler::walkUpdates(const UpdateList& list, float dt)
{
    for (UpdateEntry* entry = list.head; entry != nullptr;) {
        // Removed entries keep their links until the walk ends, so the successor stays walkable.
        UpdateEntry* next = entry->next;
        // The mark is needed because an entry removed by an earlier callback in this walk can
        // still be reached through a saved link.
        if (!entry->paused && !entry->markedForDeletion) entry->callback(dt);
        entry = next;
    }
}

void Scheduler::walkTimers(TimerTargetEntry& record, float dt)
{
    // The count is read again after each timer: timers may be added or removed meanwhile.
    for (record.timerIndex = 0; record.timerIndex < record.timers->count; ++record.timerIndex) {
        Timer* timer = timerAt(record.timers, record.timerIndex);
        record.currentTimer = timer;
        // A timer added to this record during the walk is reached in the same walk, but that first
        // update only starts its clock.
        timer->update(dt);
        // Drops the reference the unschedule took to keep the running timer alive.
        if (timer->isAborted()) timer->release();
        record.currentTimer = nullptr;
    }
}

void Scheduler::deleteDeferredEntries()
{
    // Taken out first: a callback's destructor may defer another removal.
    std::vector<UpdateEntry*> entries;
    // Entries deferred while these are being deleted land in the emptied member and wait for the
    // next call.
    entries.swap(_updateDeleteVector);
    for (UpdateEntry* entry : entries) delete entry;
}

void Scheduler::performFunctionInMainThread(std::function<void()> function)
{
    // Calling an empty std::function throws, so it is dropped here rather than in the middle of
    // the queue.
    if (!function) return;
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(std::move(function));
}

void Scheduler::runQueuedFunctions()
{
    // Even the emptiness check needs the lock, as other threads append at any time.
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        functions.swap(_functionsToPerform);
    }
    // Run unlocked, so a function can queue more (those run at the next update).
    for (auto& function : functions) function();
}

// ---- Timers ----

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                         bool paused)
{
    if (TimerTargetEntry* record = findTimerTarget(target)) {
        // An exhausted timer is not reused: it may be in its last run, after which its own update
        // cancels it. A new timer is added instead.
        const int index = findTimerIndex<TimerTargetSelector>(record->timers, [selector](const TimerTargetSelector& t) {
            return t.getSelector() == selector && !t.isExhausted();
        });
        if (index >= 0) {
            // The same selector on the same target is restarted with new timing, not doubled. The
            // paused argument has no effect on this path.
            timerAt(record->timers, index)->setupTimerWithInterval(interval, repeat, delay);
            return;
        }
    }
    auto* timer = new (std::nothrow) TimerTargetSelector();
    if (timer == nullptr) return;
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    addTimer(target, paused, timer);
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused)
{
    schedule(selector, target, interval, REPEAT_FOREVER, 0.0f, paused);
}

void Scheduler::schedule(const std::function<void(float)>& callback, void* target, float interval,
                         unsigned int repeat, float delay, bool paused, const std::string& key)
{
    if (TimerTargetEntry* record = findTimerTarget(target)) {
        const int index = findTimerIndex<TimerTargetCallback>(record->timers, [&key](const TimerTargetCallback& t) {
            return t.getKey() == key && !t.isExhausted();
        });
        if (index >= 0) {
            // Only the timing changes: the timer keeps the callback it was created with.
            timerAt(record->timers, index)->setupTimerWithInterval(interval, repeat, delay);
            return;
        }
    }
    auto* timer = new (std::nothrow) TimerTargetCallback();
    if (timer == nullptr) return;
    timer->initWithCallback(this, callback, target, key, interval, repeat, delay);
    addTimer(target, paused, timer);
}

void Scheduler::schedule(const std::function<void(float)>& callback, void* target, float interval, bool paused,
                         const std::string& key)
{
    schedule(callback, target, interval, REPEAT_FOREVER, 0.0f, paused, key);
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target)
{
    if (target == nullptr || selector == nullptr) return;
    TimerTargetEntry* record = findTimerTarget(target);
    if (record == nullptr) return;
    const int index = findTimerIndex<TimerTargetSelector>(
        record->timers, [selector](const TimerTargetSelector& t) { return t.getSelector() == selector; });
    if (index >= 0) removeTimerAt(*record, index);
}

void Scheduler::unschedule(const std::string& key, void* target)
{
    if (target == nullptr || key.empty()) return;
    TimerTargetEntry* record = findTimerTarget(target);
    if (record == nullptr) return;
    const int index = findTimerIndex<TimerTargetCallback>(
        record->timers, [&key](const TimerTargetCallback& t) { return t.getKey() == key; });
    if (index >= 0) removeTimerAt(*record, index);
}

void Scheduler::removeTimer(Timer* timer, void* target)
{
    TimerTargetEntry* record = findTimerTarget(target);
    if (record == nullptr) return;
    // Looked up by pointer, so cancelling a timer that has already left the array does nothing.
    const std::int64_t index = refArrayGetIndexOfObject(record->timers, timer);
    if (index >= 0) removeTimerAt(*record, static_cast<int>(index));
}

TimerTargetEntry* Scheduler::findTimerTarget(void* target)
{
    auto found = _hashForTimers.find(target);
    // The map holds positions in _timerTargets, which lets removeHashElement erase a record
    // without searching for it.
    return found == _hashForTimers.end() ? nullptr : &*found->second;
}

// Takes over the caller's reference to the timer on every path. The paused argument counts only
// when the target gets a new record; a timer joining an existing record follows that record's
// state.
void Scheduler::addTimer(void* target, bool paused, Timer* timer)
{
    TimerTargetEntry* record = findTimerTarget(target);
    if (record == nullptr) {
        RefArray* timers = refArrayNew(kTimerArrayCapacity);
        if (timers == nullptr) {
            timer->release();
            return;
        }
        TimerTargetEntry fresh;
        fresh.timers = timers;
        fresh.target = target;
        fresh.paused = paused;
        _hashForTimers[target] = _timerTargets.insert(_timerTargets.end(), fresh);
        record = &_timerTargets.back();
    }
    if (refArrayEnsureExtraCapacity(record->timers, 1)) refArrayAppendObject(record->timers, timer);
    // The array holds the only reference (none when it could not grow).
    timer->release();
    removeIfEmpty(*record);
}

void Scheduler::removeTimerAt(TimerTargetEntry& record, int index)
{
    Timer* timer = timerAt(record.timers, index);
    // The isAborted test keeps the extra reference to one, matching the single release in
    // walkTimers.
    if (timer == record.currentTimer && !timer->isAborted()) {
        // The timer is running: keep it alive and stop its catch-up runs; the walk releases it.
        timer->retain();
        timer->setAborted();
    }
    // Example: B at index 1 of A, B, C removes itself. C moves to 1, the walk's index drops to 0,
    // and the loop's increment lands on C.
    refArrayRemoveObjectAtIndex(record.timers, index, true);
    // So the walk does not skip the timer that moved into the freed place.
    if (record.timerIndex >= index) --record.timerIndex;
    // Must stay last, as it may destroy the record.
    removeIfEmpty(record);
}

void Scheduler::removeAllTimers(TimerTargetEntry& record)
{
    Timer* current = record.currentTimer;
    // As in removeTimerAt, the running timer must outlive its own callback once the array lets go
    // of it.
    if (current != nullptr && refArrayContainsObject(record.timers, current) && !current->isAborted()) {
        current->retain();
        current->setAborted();
    }
    refArrayRemoveAllObjects(record.timers);
    removeIfEmpty(record);
}

void Scheduler::removeIfEmpty(TimerTargetEntry& record)
{
    if (record.timers->count > 0) return;
    // The record being walked is removed by the walk itself, once it has moved on.
    if (&record == _currentTarget) {
        _currentTargetSalvaged = true;
    } else {
        removeHashElement(&record);
    }
}

void Scheduler::removeHashElement(TimerTargetEntry* record)
{
    auto found = _hashForTimers.find(record->target);
    if (found == _hashForTimers.end()) return;
    // Copied out first, because erasing the list element destroys the record that holds the
    // pointer.
    RefArray* timers = record->timers;
    _timerTargets.erase(found->second);
    _hashForTimers.erase(found);
    // Freed after unlinking, so a timer's destructor sees a consistent scheduler.
    refArrayFree(&timers);
}

// ---- Per-frame updates ----

void Scheduler::schedulePerFrame(const std::function<void(float)>& callback, void* target, int priority, bool paused)
{
    if (!callback) return;
    auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end()) {
        // Same target and priority: the existing entry stays as it is, with its callback and
        // paused state.
        if (found->second.entry->priority == priority) return;
        // A new priority means a new place, perhaps in another list, so the old entry is removed
        // and a fresh one is built.
        unscheduleUpdate(target);
    }
    auto* entry = new (std::nothrow) UpdateEntry();
    if (entry == nullptr) return;
    entry->callback = callback;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;

    UpdateList* list = &_updates0List;
    if (priority < 0) {
        list = &_updatesNegList;
        priorityIn(*list, entry);
    } else if (priority > 0) {
        list = &_updatesPosList;
        priorityIn(*list, entry);
    } else {
        // Entries here all have priority 0, so the order of scheduling is enough.
        appendIn(*list, entry);
    }
    _hashForUpdates[target] = UpdateTargetEntry{list, entry, target};
}

void Scheduler::priorityIn(UpdateList& list, UpdateEntry* entry)
{
    // Passing over equal priorities keeps them in the order they were scheduled: a new 3 in 1, 3,
    // 5 goes between 3 and 5.
    UpdateEntry* before = list.head;
    while (before != nullptr && before->priority <= entry->priority) before = before->next;
    if (before == nullptr) {
        appendIn(list, entry);
        return;
    }
    entry->next = before;
    entry->prev = before->prev;
    if (before->prev != nullptr) {
        before->prev->next = entry;
    } else {
        list.head = entry;
    }
    before->prev = entry;
}

void Scheduler::appendIn(UpdateList& list, UpdateEntry* entry)
{
    entry->prev = list.tail;
    entry->next = nullptr;
    if (list.tail != nullptr) {
        list.tail->next = entry;
    } else {
        list.head = entry;
    }
    list.tail = entry;
}

void Scheduler::unscheduleUpdate(void* target)
{
    removeUpdateFromHash(target);
}

void Scheduler::removeUpdateFromHash(void* target)
{
    auto found = _hashForUpdates.find(target);
    if (found == _hashForUpdates.end()) return;
    // List and entry are read before the erase below invalidates the map position.
    UpdateList& list = *found->second.list;
    UpdateEntry* entry = found->second.entry;
    _hashForUpdates.erase(found);

    // Only the neighbours change: the entry's own links stay for a walk standing on it.
    if (entry->prev != nullptr) {
        entry->prev->next = entry->next;
    } else {
        list.head = entry->next;
    }
    if (entry->next != nullptr) {
        entry->next->prev = entry->prev;
    } else {
        list.tail = entry->prev;
    }

    // The entry's callback may be the one running now, and deleting the entry would destroy that
    // function under its own feet.
    if (_updateHashLocked) {
        entry->markedForDeletion = true;
        _updateDeleteVector.push_back(entry);
    } else {
        delete entry;
    }
}

// ---- Removing and pausing by target ----

void Scheduler::unscheduleAllForTarget(void* target)
{
    if (target == nullptr) return;
    if (TimerTargetEntry* record = findTimerTarget(target)) removeAllTimers(*record);
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAll()
{
    // INT_MIN is the lowest possible priority, so every update entry qualifies.
    unscheduleAllWithMinPriority(INT_MIN);
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority)
{
    // Timers have no priority, so they go whatever the minimum is, and a target that has timers
    // loses its per-frame update along with them.
    for (auto it = _timerTargets.begin(); it != _timerTargets.end();) {
        TimerTargetEntry& record = *it;
        // Moves on first, since removeAllTimers may erase this record from the list.
        ++it;
        // Handled directly rather than by target, so a record kept for a null target goes too.
        void* target = record.target;
        removeAllTimers(record);
        unscheduleUpdate(target);
    }
    // A list is skipped when none of its priorities can reach the minimum: 0 spares the negative
    // list, 1 spares the zero list as well.
    if (minPriority < 0) unscheduleUpdatesOf(_updatesNegList, minPriority);
    if (minPriority <= 0) unscheduleUpdatesOf(_updates0List, minPriority);
    unscheduleUpdatesOf(_updatesPosList, minPriority);
}

void Scheduler::unscheduleUpdatesOf(const UpdateList& list, int minPriority)
{
    for (UpdateEntry* entry = list.head; entry != nullptr;) {
        // Read before the removal, which deletes the entry at once when no update is running.
        UpdateEntry* next = entry->next;
        if (entry->priority >= minPriority) unscheduleUpdate(entry->target);
        entry = next;
    }
}

void Scheduler::pauseTarget(void* target)
{
    // The flag belongs to the target's record and stops all its timers together. Their clocks
    // stand still meanwhile, so after resuming they go on from the time already elapsed. A target
    // with nothing scheduled is not remembered as paused.
    if (TimerTargetEntry* record = findTimerTarget(target)) record->paused = true;
    auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end()) found->second.entry->paused = true;
}

void Scheduler::resumeTarget(void* target)
{
    if (TimerTargetEntry* record = findTimerTarget(target)) record->paused = false;
    auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end()) found->second.entry->paused = false;
}

} // namespace engine
