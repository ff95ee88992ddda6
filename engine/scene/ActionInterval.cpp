/*
 * Implements the timed actions. An interval's step adds up seconds, turns them into progress from
 * 0 to 1 and calls update; leaf actions read the node's state when started and write an
 * interpolated value on each update. Composites drive their children through update with rescaled
 * progress, except RepeatForever, which uses its child's step. A child therefore has to be started
 * before it is updated, and its starting state is read at that moment, not at creation. Factories
 * return autoreleased objects or null, and composites retain their children until destruction.
 */
#include "engine/scene/ActionInterval.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/TypeCast.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <new>

namespace engine {

namespace {

// Share of the duration that has elapsed, in [0, 1]. A duration of 0 or less has no span to
// interpolate over, so any step of it is the end: without this a negative duration would be done
// after showing only its start state (the quotient clamps to 0), and 0 / 0 would give NaN.
float progressOf(float elapsed, float duration)
{
    // The negated comparison also sends a NaN duration to the end.
    if (!(duration > 0.0f)) return 1.0f;
    const float progress = elapsed / duration;
    // With a duration of 2, an elapsed 0.5 gives 0.25 and an overrun of 2.1 gives 1, so the last
    // update lands exactly on the end state. Infinity over infinity is the NaN case.
    if (std::isnan(progress) || progress > 1.0f) return 1.0f;
    return progress < 0.0f ? 0.0f : progress;
}

// The end of every create: autoreleases an initialised action, deletes one that failed.
template <class T>
T* finishCreate(T* action, bool initialised)
{
    // Callers test the allocation themselves before initialising, so a failed allocation arrives
    // as null with the flag false.
    if (action == nullptr) return nullptr;
    if (!initialised) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

void retainIfAny(Ref* object)
{
    if (object != nullptr) object->retain();
}

void releaseIfAny(Ref* object)
{
    if (object != nullptr) object->release();
}

// Left nesting of a null-ended list: ((a1, a2), a3), ...; a lone action is paired with a filler.
template <class T>
T* nestFromList(FiniteTimeAction* first, va_list args)
{
    // The argument list has to end with a null pointer, since va_arg cannot tell where the
    // arguments stop and would read past them.
    if (first == nullptr) return nullptr;
    FiniteTimeAction* next = va_arg(args, FiniteTimeAction*);
    // The filler gives the pair its second child, as both composites refuse a null one.
    if (next == nullptr) return T::createWithTwoActions(first, ExtraAction::create());
    T* nested = nullptr;
    FiniteTimeAction* previous = first;
    while (next != nullptr) {
        nested = T::createWithTwoActions(previous, next);
        // If a pair fails, null becomes the first half of the next pair, which then fails as well,
        // so one bad link makes the whole result null.
        previous = nested;
        next = va_arg(args, FiniteTimeAction*);
    }
    return nested;
}

template <class T>
T* nestFromVector(const Vector<FiniteTimeAction*>& actions)
{
    if (actions.empty()) return nullptr;
    if (actions.size() == 1) return T::createWithTwoActions(actions.at(0), ExtraAction::create());
    FiniteTimeAction* previous = actions.at(0);
    // Actions a, b, c and d become (((a, b), c), d). The nesting depth grows with the count, and
    // an update passes down through the levels.
    for (ssize_t i = 1; i < actions.size(); ++i) previous = T::createWithTwoActions(previous, actions.at(i));
    // The cast holds because at least two actions are present here, so the loop has replaced the
    // first one with a T.
    return static_cast<T*>(previous);
}

// Keeps an angle inside (-period, period) with the sign it had.
float wrapAngle(float angle, float period)
{
    // fmodf keeps the sign of its first argument: with a period of 360, 370 gives 10 and -370
    // gives -10.
    return angle > 0.0f ? fmodf(angle, period) : fmodf(angle, -period);
}

// The shorter way round from a difference of angles.
float shorterTurn(float delta)
{
    // From 350 to 10 the difference is -340, which becomes 20. Only one turn is corrected, so a
    // difference of 900 becomes 540 and still spins more than once round.
    if (delta > 180.0f) delta -= 360.0f;
    if (delta < -180.0f) delta += 360.0f;
    return delta;
}

// from + (to - from) * t, truncated towards zero. Overshooting eases carry t past [0, 1]; the
// value is clamped to a byte there rather than wrapping round (255 would jump to a low value).
std::uint8_t interpolateByte(std::uint8_t from, std::uint8_t to, float t)
{
    // The bytes are subtracted as int, so a falling value has a negative difference. From 0 to 255
    // at half way gives 127.5, stored as 127.
    const float value = static_cast<float>(from) + static_cast<float>(to - from) * t;
    // Written as a negation so that NaN also ends as 0; converting it to an integer would be
    // undefined.
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    return static_cast<std::uint8_t>(static_cast<int>(value));
}

// One axis of the cubic curve with its origin at the start point.
float bezierAt(float control1, float control2, float end, float t)
{
    const float u = 1.0f - t;
    // The start point is 0 and its term drops out. At t = 0.5 the two control points weigh 0.375
    // each and the end 0.125; at t = 1 only the end is left.
    return 3.0f * t * (u * u) * control1 + 3.0f * (t * t) * u * control2 + powf(t, 3.0f) * end;
}

} // namespace

// --- ActionInterval -------------------------------------------------------------------------

bool ActionInterval::initWithDuration(float d)
{
    _duration = d;
    _elapsed = 0.0f;
    _firstTick = true;
    _done = false;
    return true;
}

void ActionInterval::startWithTarget(Node* target)
{
    // Resetting the clock here as well as at initialisation lets one action run many times, which
    // Repeat and RepeatForever depend on.
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
    _done = false;
}

void ActionInterval::step(float dt)
{
    // The first step after a start shows progress 0 and ignores dt, so time spent before the
    // action was first stepped is not charged to it. Steps of 0.1 give elapsed times of 0, 0.1,
    // 0.2 and so on.
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }
    update(progressOf(_elapsed, _duration));
    // Set after the update, so by the time the action reports done, its end state has been
    // applied.
    _done = _elapsed >= _duration;
}

// --- ExtraAction ----------------------------------------------------------------------------

ExtraAction* ExtraAction::create()
{
    return finishCreate(new (std::nothrow) ExtraAction(), true);
}

void ExtraAction::step(float /*dt*/)
{
}

void ExtraAction::update(float /*t*/)
{
}

// --- Sequence -------------------------------------------------------------------------------

Sequence* Sequence::create(FiniteTimeAction* action1, ...)
{
    va_list args;
    va_start(args, action1);
    Sequence* sequence = nestFromList<Sequence>(action1, args);
    va_end(args);
    return sequence;
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& actions)
{
    return nestFromVector<Sequence>(actions);
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second)
{
    auto* sequence = new (std::nothrow) Sequence();
    // The allocation is tested before initialising, and a refused pair is deleted by finishCreate,
    // so callers see either a complete sequence or null.
    return finishCreate(sequence, sequence != nullptr && sequence->initWithTwoActions(first, second));
}

Sequence::~Sequence()
{
    releaseIfAny(_actions[0]);
    releaseIfAny(_actions[1]);
}

bool Sequence::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second)
{
    if (first == nullptr || second == nullptr) {
        log("Sequence::initWithTwoActions error: action is nullptr!!");
        return false;
    }
    // The sequence lasts as long as both children together; the share of the first is worked out
    // at the start.
    ActionInterval::initWithDuration(first->getDuration() + second->getDuration());
    first->retain();
    second->retain();
    _actions[0] = first;
    _actions[1] = second;
    return true;
}

Sequence* Sequence::clone() const
{
    if (_actions[0] == nullptr || _actions[1] == nullptr) return nullptr;
    // A child that cannot be copied spoils the whole copy: dropping it would change the timing.
    FiniteTimeAction* first = _actions[0]->clone();
    FiniteTimeAction* second = _actions[1]->clone();
    if (first == nullptr || second == nullptr) return nullptr;
    return createWithTwoActions(first, second);
}

Sequence* Sequence::reverse() const
{
    if (_actions[0] == nullptr || _actions[1] == nullptr) return nullptr;
    // Backwards, the second child comes first. A child whose reverse is null makes the new pair
    // fail, so the result is null.
    return createWithTwoActions(_actions[1]->reverse(), _actions[0]->reverse());
}

bool Sequence::isDone() const
{
    // Asked of every running action every frame: the type is looked at only once the sequence has run out.
    if (!_done) return false;
    // When the last child is an instant, its own flag decides, so the sequence does not end before
    // that instant has run.
    if (castByType<const ActionInstant>(_actions[1]) != nullptr) return _actions[1]->isDone();
    return true;
}

void Sequence::startWithTarget(Node* target)
{
    if (target == nullptr) {
        log("Sequence::startWithTarget error: target is nullptr!");
        return;
    }
    if (_actions[0] == nullptr || _actions[1] == nullptr) {
        log("Sequence::startWithTarget error: _actions[0] or _actions[1] is nullptr!");
        return;
    }
    if (_duration > FLT_EPSILON) {
        const float firstDuration = _actions[0]->getDuration();
        // Children of 1 and 3 seconds give a split of 0.25. A first child without duration gives
        // 0, which places all progress from 0 onwards in the second half; update still runs the
        // first child once.
        _split = firstDuration > FLT_EPSILON ? firstDuration / _duration : 0.0f;
    }
    ActionInterval::startWithTarget(target);
    // -1 means that no child has been started in this run; afterwards it holds the index of the
    // child updated last.
    _last = -1;
}

void Sequence::stop()
{
    // Only the current child needs stopping: update stops a child when it moves on to the other
    // one.
    if (_last != -1 && _actions[_last] != nullptr) _actions[_last]->stop();
    ActionInterval::stop();
}

void Sequence::update(float t)
{
    int found = 0;
    float childProgress = 1.0f;
    if (t < _split) {
        // With a split of 0.25, progress 0.1 becomes 0.4 of the first child. A split of 0 gets
        // here only with negative progress, such as from an overshooting ease, and must not be a
        // divisor.
        childProgress = _split != 0.0f ? t / _split : 1.0f;
        if (_last == 1) {
            // Time went back into the first half.
            _actions[1]->update(0.0f);
            _actions[1]->stop();
        }
    } else {
        found = 1;
        // With a split of 0.25, progress 0.5 becomes a third of the second child. A split of 1
        // means the second child has no duration; it goes straight to its end, avoiding a division
        // by zero.
        childProgress = _split == 1.0f ? 1.0f : (t - _split) / (1.0f - _split);
        if (_last == -1) {
            // The first update already lies in the second half: the first child's whole life now.
            _actions[0]->startWithTarget(_target);
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        } else if (_last == 0) {
            // The previous update probably fell short of the split, so the first child is brought
            // to its exact end before it is stopped and the second one starts from there.
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        }
    }
    FiniteTimeAction* current = _actions[found];
    // An instant or finished child is not updated twice.
    if (found == _last && current->isDone()) return;
    // Started only when its turn comes, so the child reads the node as the other child left it.
    // Two MoveBy actions in a row therefore add up.
    if (found != _last) current->startWithTarget(_target);
    current->update(childProgress);
    _last = found;
}

// --- Spawn ----------------------------------------------------------------------------------

Spawn* Spawn::create(FiniteTimeAction* action1, ...)
{
    va_list args;
    va_start(args, action1);
    Spawn* spawn = nestFromList<Spawn>(action1, args);
    va_end(args);
    return spawn;
}

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& actions)
{
    return nestFromVector<Spawn>(actions);
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two)
{
    auto* spawn = new (std::nothrow) Spawn();
    return finishCreate(spawn, spawn != nullptr && spawn->initWithTwoActions(one, two));
}

Spawn::~Spawn()
{
    releaseIfAny(_one);
    releaseIfAny(_two);
}

bool Spawn::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two)
{
    if (one == nullptr || two == nullptr) {
        log("Spawn::initWithTwoActions error: action is nullptr!");
        return false;
    }
    const float d1 = one->getDuration();
    const float d2 = two->getDuration();
    // The spawn lasts as long as its longer child.
    ActionInterval::initWithDuration(std::max(d1, d2));
    _one = one;
    _two = two;
    // The shorter child is padded with a delay so that one progress value fits both. With 3 and 1
    // seconds, the second becomes a sequence of 1 second and a 2 second delay; at progress 0.5, or
    // 1.5 seconds, its real action is already finished.
    if (d1 > d2) {
        _two = Sequence::createWithTwoActions(two, DelayTime::create(d1 - d2));
    } else if (d1 < d2) {
        _one = Sequence::createWithTwoActions(one, DelayTime::create(d2 - d1));
    }
    // Retained only after padding: the padding sequence holds the original child, and the spawn
    // holds the sequence. Building that sequence can fail, hence the null-tolerant call.
    retainIfAny(_one);
    retainIfAny(_two);
    return true;
}

Spawn* Spawn::clone() const
{
    if (_one == nullptr || _two == nullptr) return nullptr;
    // The children copied here already include any padding, so their durations match, apart from
    // rounding.
    return createWithTwoActions(_one->clone(), _two->clone());
}

Spawn* Spawn::reverse() const
{
    if (_one == nullptr || _two == nullptr) return nullptr;
    // A padded child is a sequence and reverses its order, so its delay comes first and the
    // shorter action plays at the end of the reversed spawn.
    return createWithTwoActions(_one->reverse(), _two->reverse());
}

void Spawn::startWithTarget(Node* target)
{
    if (target == nullptr) {
        log("Spawn::startWithTarget error: target is nullptr!");
        return;
    }
    if (_one == nullptr || _two == nullptr) {
        log("Spawn::startWithTarget error: _one or _two is nullptr!");
        return;
    }
    ActionInterval::startWithTarget(target);
    // Both children start before either is updated, so they read the same initial state of the
    // node.
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::stop()
{
    if (_one != nullptr) _one->stop();
    if (_two != nullptr) _two->stop();
    ActionInterval::stop();
}

void Spawn::update(float t)
{
    // The order matters when both children set the same property outright: the second one's value
    // stays.
    if (_one != nullptr) _one->update(t);
    if (_two != nullptr) _two->update(t);
}

// --- Repeat ---------------------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times)
{
    auto* repeat = new (std::nothrow) Repeat();
    return finishCreate(repeat, repeat != nullptr && repeat->initWithAction(action, times));
}

Repeat::~Repeat()
{
    releaseIfAny(_innerAction);
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times)
{
    if (action == nullptr) return false;
    // Zero repetitions give a zero duration, and update then has nothing to complete.
    ActionInterval::initWithDuration(action->getDuration() * static_cast<float>(times));
    _times = times;
    action->retain();
    _innerAction = action;
    // Found once here, so update need not look at the type again.
    _innerIsInstant = dynamic_cast<ActionInstant*>(action) != nullptr;
    _total = 0;
    return true;
}

Repeat* Repeat::clone() const
{
    // If the inner action cannot be copied, create receives null and returns null.
    return create(_innerAction->clone(), _times);
}

Repeat* Repeat::reverse() const
{
    return create(_innerAction->reverse(), _times);
}

void Repeat::startWithTarget(Node* target)
{
    _total = 0;
    // A zero duration has no splits: its single update completes every repetition.
    _nextSplit = _duration > 0.0f ? _innerAction->getDuration() / _duration : 0.0f;
    ActionInterval::startWithTarget(target);
    // With zero repetitions the inner action is not started, and since the count already equals
    // the limit, update and stop leave it alone too.
    if (_times > 0) _innerAction->startWithTarget(target);
}

void Repeat::stop()
{
    // Once every repetition has completed, the inner action has already been stopped.
    if (_total < _times) _innerAction->stop();
    ActionInterval::stop();
}

void Repeat::completeRepetition()
{
    // Ends one repetition exactly at its end state, counts it, and restarts the inner action only
    // if another is due. This keeps the rule stop relies on: after a start, the inner action is
    // running just as long as _total is below _times.
    _innerAction->update(1.0f);
    ++_total;
    _innerAction->stop();
    if (_total < _times) _innerAction->startWithTarget(_target);
}

void Repeat::completeRemaining()
{
    while (_total < _times) completeRepetition();
}

void Repeat::update(float t)
{
    // Once all repetitions are counted the inner action is stopped and has lost its target, so
    // later updates must not reach it.
    if (_total >= _times) return;
    if (!(_duration > 0.0f)) {
        completeRemaining();
        return;
    }
    if (t < _nextSplit) {
        // With 4 repetitions and t = 0.3, the product 1.2 leaves 0.2, the progress inside the
        // second repetition.
        _innerAction->update(fmodf(static_cast<float>(_times) * t, 1.0f));
        return;
    }
    // The part of the whole that one repetition takes, for example 0.25 for four of them.
    const float share = _innerAction->getDuration() / _duration;
    // A long frame can pass several splits, and each repetition passed is still completed. From
    // the start with a share of 0.25, t = 0.6 completes two and moves the next split to 0.75.
    while (_total < _times && t >= _nextSplit) {
        completeRepetition();
        // Multiplied out from the count instead of added up, so rounding errors do not pile up
        // over many repetitions.
        _nextSplit = share * static_cast<float>(_total + 1);
    }
    // Rounding of the splits must not leave the last repetition unfinished at the end.
    if (std::fabs(t - 1.0f) < FLT_EPSILON) completeRemaining();
    // An instant has done its work in the completed repetition and must not fire again; after the
    // last repetition the inner action is already stopped.
    if (_innerIsInstant || _total == _times) return;
    // Progress within the current repetition, in the inner action's own units.
    _innerAction->update((t - (_nextSplit - share)) / share);
}

// --- RepeatForever --------------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action)
{
    auto* repeat = new (std::nothrow) RepeatForever();
    return finishCreate(repeat, repeat != nullptr && repeat->initWithAction(action));
}

RepeatForever::~RepeatForever()
{
    releaseIfAny(_innerAction);
}

bool RepeatForever::initWithAction(ActionInterval* action)
{
    if (action == nullptr) {
        log("RepeatForever::initWithAction error:action is nullptr!");
        return false;
    }
    action->retain();
    _innerAction = action;
    // No duration is set, because the end of a cycle is judged by the inner action's clock.
    return true;
}

RepeatForever* RepeatForever::clone() const
{
    return create(_innerAction->clone());
}

RepeatForever* RepeatForever::reverse() const
{
    return create(_innerAction->reverse());
}

void RepeatForever::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void RepeatForever::step(float dt)
{
    // The inner action is stepped, not updated, so it keeps its own time and reports the end of a
    // cycle itself.
    _innerAction->step(dt);
    const float duration = _innerAction->getDuration();
    // A cycle without duration would restart endlessly within one frame; it simply ends.
    if (!_innerAction->isDone() || !(duration > 0.0f)) return;
    // The time by which the cycle overran is carried into the next one: a 2 second cycle that
    // stands at 2.3 passes on 0.3, so the rhythm does not drift with the frame rate.
    float diff = _innerAction->getElapsed() - duration;
    // After a very long frame whole cycles are skipped: an overrun of 5 with a duration of 2
    // leaves 1.
    if (diff > duration) diff = fmodf(diff, duration);
    _innerAction->startWithTarget(_target);
    // The first step after a start ignores its dt. This empty step uses it up, so the next one
    // really advances by the overrun.
    _innerAction->step(0.0f);
    _innerAction->step(diff);
}

// Left empty because the work is done in step; an endless action has no overall progress to apply.
void RepeatForever::update(float /*t*/)
{
}

// --- TargetedAction -------------------------------------------------------------------------

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action)
{
    auto* targeted = new (std::nothrow) TargetedAction();
    return finishCreate(targeted, targeted != nullptr && targeted->initWithTarget(target, action));
}

TargetedAction::~TargetedAction()
{
    releaseIfAny(_forcedTarget);
    releaseIfAny(_action);
}

bool TargetedAction::initWithTarget(Node* target, FiniteTimeAction* action)
{
    if (action == nullptr) {
        log("TargetedAction::initWithTarget error: action is nullptr!");
        return false;
    }
    ActionInterval::initWithDuration(action->getDuration());
    // The forced target may be null. A node given here is kept alive by the action, whereas the
    // node passed to startWithTarget is stored as a plain pointer.
    retainIfAny(target);
    _forcedTarget = target;
    action->retain();
    _action = action;
    return true;
}

TargetedAction* TargetedAction::clone() const
{
    return create(_forcedTarget, _action->clone());
}

TargetedAction* TargetedAction::reverse() const
{
    return create(_forcedTarget, _action->reverse());
}

void TargetedAction::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The wrapper keeps the node it was started on, while the inner action works on the forced
    // one.
    _action->startWithTarget(_forcedTarget);
}

void TargetedAction::stop()
{
    _action->stop();
}

void TargetedAction::update(float t)
{
    _action->update(t);
}

// --- DelayTime ------------------------------------------------------------------------------

DelayTime* DelayTime::create(float duration)
{
    auto* delay = new (std::nothrow) DelayTime();
    return finishCreate(delay, delay != nullptr && delay->initWithDuration(duration));
}

// Waiting needs no work of its own: the inherited step counts the time and sets the done flag.
void DelayTime::update(float /*t*/)
{
}

// --- MoveBy, MoveTo -------------------------------------------------------------------------

MoveBy* MoveBy::create(float duration, const Vec2& delta)
{
    return create(duration, Vec3(delta.x, delta.y, 0.0f));
}

MoveBy* MoveBy::create(float duration, const Vec3& delta)
{
    auto* move = new (std::nothrow) MoveBy();
    return finishCreate(move, move != nullptr && move->initWithDuration(duration, delta));
}

bool MoveBy::initWithDuration(float duration, const Vec3& delta)
{
    ActionInterval::initWithDuration(duration);
    _positionDelta = delta;
    return true;
}

MoveBy* MoveBy::clone() const
{
    return create(_duration, _positionDelta);
}

MoveBy* MoveBy::reverse() const
{
    // Only the delta is negated; the way back begins wherever the node is when the reversed action
    // starts.
    return create(_duration, -_positionDelta);
}

void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target == nullptr) return;
    // The previous position begins equal to the start, so the first update sees a shift only if
    // the node has moved since.
    _startPosition = _previousPosition = target->getPosition3D();
}

void MoveBy::update(float t)
{
    if (_target == nullptr) return;
    // Takes in movement made by others since the last update, so several moves can share a node.
    // With a delta of 100, a node left at 40 and found at 45 has its start shifted from 0 to 5,
    // and at t = 0.5 it is placed at 55.
    _startPosition += _target->getPosition3D() - _previousPosition;
    const Vec3 position = _startPosition + _positionDelta * t;
    _target->setPosition3D(position);
    _previousPosition = position;
}

MoveTo* MoveTo::create(float duration, const Vec2& position)
{
    // The end depth is 0, so a node at another z is moved there as well.
    return create(duration, Vec3(position.x, position.y, 0.0f));
}

MoveTo* MoveTo::create(float duration, const Vec3& position)
{
    auto* move = new (std::nothrow) MoveTo();
    return finishCreate(move, move != nullptr && move->initWithDuration(duration, position));
}

bool MoveTo::initWithDuration(float duration, const Vec3& position)
{
    ActionInterval::initWithDuration(duration);
    _endPosition = position;
    return true;
}

MoveTo* MoveTo::clone() const
{
    return create(_duration, _endPosition);
}

void MoveTo::startWithTarget(Node* target)
{
    MoveBy::startWithTarget(target);
    if (target == nullptr) return;
    // Worked out at each start, so the move runs from wherever the node is then. The update is
    // MoveBy's, so movement from elsewhere during the run shifts the end point by the same amount.
    _positionDelta = _endPosition - target->getPosition3D();
}

// --- BezierBy, BezierTo ---------------------------------------------------------------------

BezierBy* BezierBy::create(float duration, const BezierConfig& config)
{
    auto* bezier = new (std::nothrow) BezierBy();
    return finishCreate(bezier, bezier != nullptr && bezier->initWithDuration(duration, config));
}

bool BezierBy::initWithDuration(float duration, const BezierConfig& config)
{
    ActionInterval::initWithDuration(duration);
    _config = config;
    return true;
}

BezierBy* BezierBy::clone() const
{
    return create(_duration, _config);
}

BezierBy* BezierBy::reverse() const
{
    BezierConfig backwards;
    // The points are relative to the start, and the backward curve starts at the old end. So the
    // old end is subtracted from the control points and their order is swapped: on one axis,
    // controls 20 and 70 with end 100 become -30 and -80 with end -100.
    backwards.endPosition = _config.endPosition * -1.0f;
    backwards.controlPoint1 = _config.controlPoint2 - _config.endPosition;
    backwards.controlPoint2 = _config.controlPoint1 - _config.endPosition;
    return create(_duration, backwards);
}

void BezierBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target == nullptr) return;
    _startPosition = _previousPosition = target->getPosition();
}

void BezierBy::update(float t)
{
    if (_target == nullptr) return;
    const Vec2 offset(bezierAt(_config.controlPoint1.x, _config.controlPoint2.x, _config.endPosition.x, t),
                      bezierAt(_config.controlPoint1.y, _config.controlPoint2.y, _config.endPosition.y, t));
    // As in MoveBy, outside movement shifts the whole curve instead of being overwritten.
    _startPosition += _target->getPosition() - _previousPosition;
    const Vec2 position = _startPosition + offset;
    _target->setPosition(position);
    _previousPosition = position;
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config)
{
    auto* bezier = new (std::nothrow) BezierTo();
    return finishCreate(bezier, bezier != nullptr && bezier->initWithDuration(duration, config));
}

bool BezierTo::initWithDuration(float duration, const BezierConfig& config)
{
    ActionInterval::initWithDuration(duration);
    // The absolute points are kept apart from _config, which each start overwrites with relative
    // ones. Clones and later starts therefore still have the original destination.
    _toConfig = config;
    return true;
}

BezierTo* BezierTo::clone() const
{
    return create(_duration, _toConfig);
}

void BezierTo::startWithTarget(Node* target)
{
    BezierBy::startWithTarget(target);
    if (target == nullptr) return;
    // Relative to the start position that the base start has just read, which is why that call
    // comes first.
    _config.endPosition = _toConfig.endPosition - _startPosition;
    _config.controlPoint1 = _toConfig.controlPoint1 - _startPosition;
    _config.controlPoint2 = _toConfig.controlPoint2 - _startPosition;
}

// --- RotateTo, RotateBy ---------------------------------------------------------------------

RotateTo* RotateTo::create(float duration, float angle)
{
    return create(duration, angle, angle);
}

RotateTo* RotateTo::create(float duration, float angleX, float angleY)
{
    auto* rotate = new (std::nothrow) RotateTo();
    return finishCreate(rotate, rotate != nullptr && rotate->initWithDuration(duration, angleX, angleY));
}

bool RotateTo::initWithDuration(float duration, float angleX, float angleY)
{
    ActionInterval::initWithDuration(duration);
    _dstAngle = Vec3(angleX, angleY, 0.0f);
    return true;
}

RotateTo* RotateTo::clone() const
{
    return create(_duration, _dstAngle.x, _dstAngle.y);
}

void RotateTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target == nullptr) return;
    // Extra whole turns are dropped from the start angle, so a node at 370 begins at 10.
    _startAngle.x = wrapAngle(target->getRotationSkewX(), 360.0f);
    _startAngle.y = wrapAngle(target->getRotationSkewY(), 360.0f);
    // The turn takes the shorter way. From 350 to 10 it adds 20 and finishes at 370, the same
    // direction as 10.
    _diffAngle.x = shorterTurn(_dstAngle.x - _startAngle.x);
    _diffAngle.y = shorterTurn(_dstAngle.y - _startAngle.y);
}

void RotateTo::update(float t)
{
    if (_target == nullptr) return;
    _target->setRotationSkewX(_startAngle.x + _diffAngle.x * t);
    _target->setRotationSkewY(_startAngle.y + _diffAngle.y * t);
}

RotateBy* RotateBy::create(float duration, float angle)
{
    return create(duration, angle, angle);
}

RotateBy* RotateBy::create(float duration, float angleX, float angleY)
{
    auto* rotate = new (std::nothrow) RotateBy();
    return finishCreate(rotate,
                        rotate != nullptr && rotate->initWithDuration(duration, Vec3(angleX, angleY, 0.0f), false));
}

RotateBy* RotateBy::create(float duration, const Vec3& angles)
{
    auto* rotate = new (std::nothrow) RotateBy();
    return finishCreate(rotate, rotate != nullptr && rotate->initWithDuration(duration, angles, true));
}

bool RotateBy::initWithDuration(float duration, const Vec3& angles, bool is3D)
{
    ActionInterval::initWithDuration(duration);
    _deltaAngle = angles;
    // The flag selects which node properties are read and written. Without it the z angle is not
    // used.
    _is3D = is3D;
    return true;
}

RotateBy* RotateBy::clone() const
{
    // The three-angle and two-angle overloads set different flags, so the copy has to go through
    // the one that matches.
    return _is3D ? create(_duration, _deltaAngle) : create(_duration, _deltaAngle.x, _deltaAngle.y);
}

RotateBy* RotateBy::reverse() const
{
    return _is3D ? create(_duration, -_deltaAngle) : create(_duration, -_deltaAngle.x, -_deltaAngle.y);
}

void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target == nullptr) return;
    if (_is3D) {
        // Start angles are not wrapped and the delta is not shortened, so a delta of 720 really
        // turns twice, unlike RotateTo.
        _startAngle = target->getRotation3D();
    } else {
        _startAngle.x = target->getRotationSkewX();
        _startAngle.y = target->getRotationSkewY();
    }
}

void RotateBy::update(float t)
{
    if (_target == nullptr) return;
    if (_is3D) {
        _target->setRotation3D(_startAngle + _deltaAngle * t);
        return;
    }
    _target->setRotationSkewX(_startAngle.x + _deltaAngle.x * t);
    _target->setRotationSkewY(_startAngle.y + _deltaAngle.y * t);
}

// --- ScaleTo, ScaleBy -----------------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float s)
{
    return create(duration, s, s, s);
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy)
{
    // The z scale is also animated, towards 1.
    return create(duration, sx, sy, 1.0f);
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy, float sz)
{
    auto* scale = new (std::nothrow) ScaleTo();
    return finishCreate(scale, scale != nullptr && scale->initWithDuration(duration, sx, sy, sz));
}

bool ScaleTo::initWithDuration(float duration, float sx, float sy, float sz)
{
    ActionInterval::initWithDuration(duration);
    _endScaleX = sx;
    _endScaleY = sy;
    _endScaleZ = sz;
    return true;
}

ScaleTo* ScaleTo::clone() const
{
    return create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

void ScaleTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target == nullptr) return;
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    // Differences are taken at the start, so the node reaches the end scale from whatever scale it
    // has then.
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float t)
{
    if (_target == nullptr) return;
    _target->setScaleX(_startScaleX + _deltaX * t);
    _target->setScaleY(_startScaleY + _deltaY * t);
    _target->setScaleZ(_startScaleZ + _deltaZ * t);
}

ScaleBy* ScaleBy::create(float duration, float s)
{
    return create(duration, s, s, s);
}

ScaleBy* ScaleBy::create(float duration, float sx, float sy, float sz)
{
    auto* scale = new (std::nothrow) ScaleBy();
    return finishCreate(scale, scale != nullptr && scale->initWithDuration(duration, sx, sy, sz));
}

ScaleBy* ScaleBy::clone() const
{
    return create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

ScaleBy* ScaleBy::reverse() const
{
    // The reverse divides by each factor, so one zero makes it impossible. The null result also
    // makes the reverse of an enclosing Sequence or Spawn fail.
    if (_endScaleX == 0.0f || _endScaleY == 0.0f || _endScaleZ == 0.0f) {
        log("ScaleBy::reverse error: a factor of 0 cannot be reversed");
        return nullptr;
    }
    // Doubling is undone by halving: a factor of 2 becomes 0.5.
    return create(_duration, 1.0f / _endScaleX, 1.0f / _endScaleY, 1.0f / _endScaleZ);
}

void ScaleBy::startWithTarget(Node* target)
{
    ScaleTo::startWithTarget(target);
    if (target == nullptr) return;
    // For this class the end fields hold factors, so the differences the base start has just
    // computed are replaced. A start scale of 3 with factor 2 gives a difference of 3 and ends at
    // 6.
    _deltaX = _startScaleX * _endScaleX - _startScaleX;
    _deltaY = _startScaleY * _endScaleY - _startScaleY;
    _deltaZ = _startScaleZ * _endScaleZ - _startScaleZ;
}

// --- SkewTo ---------------------------------------------------------------------------------

SkewTo* SkewTo::create(float duration, float sx, float sy)
{
    auto* skew = new (std::nothrow) SkewTo();
    return finishCreate(skew, skew != nullptr && skew->initWithDuration(duration, sx, sy));
}

bool SkewTo::initWithDuration(float duration, float sx, float sy)
{
    ActionInterval::initWithDuration(duration);
    _endSkewX = sx;
    _endSkewY = sy;
    return true;
}

SkewTo* SkewTo::clone() const
{
    return create(_duration, _endSkewX, _endSkewY);
}

void SkewTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target == nullptr) return;
    // The start angles are folded before the shorter turn is chosen, x by 180 and y by 360: a skew
    // of 190 counts as 10 for x and stays 190 for y.
    _startSkewX = wrapAngle(target->getSkewX(), 180.0f);
    _deltaX = shorterTurn(_endSkewX - _startSkewX);
    _startSkewY = wrapAngle(target->getSkewY(), 360.0f);
    _deltaY = shorterTurn(_endSkewY - _startSkewY);
}

void SkewTo::update(float t)
{
    if (_target == nullptr) return;
    _target->setSkewX(_startSkewX + _deltaX * t);
    _target->setSkewY(_startSkewY + _deltaY * t);
}

// --- FadeTo, FadeIn, FadeOut ----------------------------------------------------------------

FadeTo* FadeTo::create(float duration, std::uint8_t opacity)
{
    auto* fade = new (std::nothrow) FadeTo();
    return finishCreate(fade, fade != nullptr && fade->initWithDuration(duration, opacity));
}

bool FadeTo::initWithDuration(float duration, std::uint8_t opacity)
{
    ActionInterval::initWithDuration(duration);
    _toOpacity = opacity;
    return true;
}

FadeTo* FadeTo::clone() const
{
    return create(_duration, _toOpacity);
}

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target != nullptr) _fromOpacity = target->getOpacity();
}

void FadeTo::update(float t)
{
    // The conversion holds overshooting progress within the byte range, so the opacity cannot wrap
    // round.
    if (_target != nullptr) _target->setOpacity(interpolateByte(_fromOpacity, _toOpacity, t));
}

FadeIn* FadeIn::create(float duration)
{
    auto* fade = new (std::nothrow) FadeIn();
    return finishCreate(fade, fade != nullptr && fade->initWithDuration(duration, 255));
}

FadeIn::~FadeIn()
{
    releaseIfAny(_reverseAction);
}

FadeIn* FadeIn::clone() const
{
    return create(_duration);
}

FadeTo* FadeIn::reverse() const
{
    FadeOut* fade = FadeOut::create(_duration);
    // The link is retained, so the fade it reads at its start is always still there.
    if (fade != nullptr) fade->setReverseAction(const_cast<FadeIn*>(this));
    return fade;
}

void FadeIn::startWithTarget(Node* target)
{
    // A fade made by reversing another returns to the opacity the other one started from, not to
    // full. If that fade-out began at 180, this one ends at 180. The value is read at the start,
    // so the original has to have been started by then.
    _toOpacity = _reverseAction != nullptr ? _reverseAction->_fromOpacity : 255;
    FadeTo::startWithTarget(target);
}

void FadeIn::setReverseAction(FadeTo* action)
{
    // The new link is retained before the old one is released, so setting the same fade again
    // cannot destroy it in between.
    retainIfAny(action);
    releaseIfAny(_reverseAction);
    _reverseAction = action;
}

FadeOut* FadeOut::create(float duration)
{
    auto* fade = new (std::nothrow) FadeOut();
    return finishCreate(fade, fade != nullptr && fade->initWithDuration(duration, 0));
}

FadeOut::~FadeOut()
{
    releaseIfAny(_reverseAction);
}

FadeOut* FadeOut::clone() const
{
    return create(_duration);
}

FadeTo* FadeOut::reverse() const
{
    FadeIn* fade = FadeIn::create(_duration);
    // The link runs from the new fade to this one, and retaining it keeps this fade and its
    // recorded start opacity available. Retaining changes the reference count, hence the
    // const_cast.
    if (fade != nullptr) fade->setReverseAction(const_cast<FadeOut*>(this));
    return fade;
}

void FadeOut::startWithTarget(Node* target)
{
    // Mirrors FadeIn: reversing a fade-in that began at 40 fades back to 40 instead of 0. It is
    // set before the base start, which then reads the current opacity.
    _toOpacity = _reverseAction != nullptr ? _reverseAction->_fromOpacity : 0;
    FadeTo::startWithTarget(target);
}

void FadeOut::setReverseAction(FadeTo* action)
{
    retainIfAny(action);
    releaseIfAny(_reverseAction);
    _reverseAction = action;
}

// --- TintTo ---------------------------------------------------------------------------------

TintTo* TintTo::create(float duration, const RGBByteColor& color)
{
    return create(duration, color.r, color.g, color.b);
}

TintTo* TintTo::create(float duration, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    auto* tint = new (std::nothrow) TintTo();
    return finishCreate(tint, tint != nullptr && tint->initWithDuration(duration, red, green, blue));
}

bool TintTo::initWithDuration(float duration, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    ActionInterval::initWithDuration(duration);
    _to = RGBByteColor(red, green, blue);
    return true;
}

TintTo* TintTo::clone() const
{
    return create(_duration, _to.r, _to.g, _to.b);
}

void TintTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The start colour is read at each start, so the tint runs from whatever colour the node has
    // then.
    if (target != nullptr) _from = target->getColor();
}

void TintTo::update(float t)
{
    if (_target == nullptr) return;
    // Each channel is interpolated and clamped by itself, and the node's opacity is left alone.
    _target->setColor(RGBByteColor(interpolateByte(_from.r, _to.r, t), interpolateByte(_from.g, _to.g, t),
                                   interpolateByte(_from.b, _to.b, t)));
}

} // namespace engine
