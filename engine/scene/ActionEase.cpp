/*
 * Runs an interval action along a bent time line. An ease is itself an interval with the inner
 * action's duration, so the inherited step works out linear progress from the ease's own clock;
 * the concrete update bends that value with a tween function and hands it to the inner action's
 * update. The inner action's step is not called here, so its own elapsed time stands still. The
 * factories share one helper that retains the inner action, and the destructor releases it. Clones
 * and reversals wrap a copied or reversed inner action in a new ease.
 */
#include "engine/scene/ActionEase.h"

#include "engine/foundation/Log.h"
#include "engine/scene/TweenFunction.h"

#include <new>

namespace engine {

namespace {

// Initialises a new ease around the action; autoreleased, or deleted and null on failure.
template <class T>
T* wrap(T* ease, ActionInterval* action)
{
    if (ease == nullptr) return nullptr;
    // Fails only for a null action. The clone and reverse methods rely on this: when the inner
    // action cannot be copied or reversed, the null they pass on ends here and the caller gets
    // null instead of an empty ease.
    if (!ease->initWithAction(action)) {
        delete ease;
        return nullptr;
    }
    // From here the autorelease pool holds the only creation reference, so a caller that wants to
    // keep the ease must retain it.
    ease->autorelease();
    return ease;
}

} // namespace

// --- ActionEase -----------------------------------------------------------------------------

ActionEase::~ActionEase()
{
    // Null when initialisation was refused, since wrap deletes such an ease.
    if (_inner != nullptr) _inner->release();
}

bool ActionEase::initWithAction(ActionInterval* action)
{
    if (action == nullptr) return false;
    // The duration is copied once. Changing the inner action's duration afterwards does not change
    // how long the ease runs.
    initWithDuration(action->getDuration());
    action->retain();
    _inner = action;
    return true;
}

void ActionEase::startWithTarget(Node* target)
{
    // Checked before the base start, so a refused start leaves the ease's clock and target as they
    // were.
    if (target == nullptr || _inner == nullptr) {
        log("ActionEase::startWithTarget error: target or _inner is nullptr!");
        return;
    }
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop()
{
    // The inner action was started separately with the target, so it has to be stopped separately
    // too.
    if (_inner != nullptr) _inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t)
{
    _inner->update(t);
}

// --- Rate eases -----------------------------------------------------------------------------

EaseIn* EaseIn::create(ActionInterval* action, float rate)
{
    EaseIn* ease = wrap(new (std::nothrow) EaseIn(), action);
    // The rate is filled in after wrapping because the shared initialisation takes only the
    // action.
    if (ease != nullptr) ease->_rate = rate;
    return ease;
}

EaseIn* EaseIn::clone() const
{
    return _inner != nullptr ? create(_inner->clone(), _rate) : nullptr;
}

EaseIn* EaseIn::reverse() const
{
    // The reciprocal undoes the rate: 2 becomes 0.5, and reversing again gives 2 back.
    return create(_inner->reverse(), 1.0f / _rate);
}

void EaseIn::update(float t)
{
    _inner->update(easeIn(t, _rate));
}

EaseOut* EaseOut::create(ActionInterval* action, float rate)
{
    EaseOut* ease = wrap(new (std::nothrow) EaseOut(), action);
    if (ease != nullptr) ease->_rate = rate;
    return ease;
}

EaseOut* EaseOut::clone() const
{
    return _inner != nullptr ? create(_inner->clone(), _rate) : nullptr;
}

EaseOut* EaseOut::reverse() const
{
    return create(_inner->reverse(), 1.0f / _rate);
}

void EaseOut::update(float t)
{
    _inner->update(easeOut(t, _rate));
}

EaseInOut* EaseInOut::create(ActionInterval* action, float rate)
{
    EaseInOut* ease = wrap(new (std::nothrow) EaseInOut(), action);
    if (ease != nullptr) ease->_rate = rate;
    return ease;
}

EaseInOut* EaseInOut::clone() const
{
    return _inner != nullptr ? create(_inner->clone(), _rate) : nullptr;
}

EaseInOut* EaseInOut::reverse() const
{
    return create(_inner->reverse(), 1.0f / _rate);
}

void EaseInOut::update(float t)
{
    _inner->update(easeInOut(t, _rate));
}

// --- Curve eases ----------------------------------------------------------------------------

EaseExponentialIn* EaseExponentialIn::create(ActionInterval* action)
{
    return wrap(new (std::nothrow) EaseExponentialIn(), action);
}

EaseExponentialIn* EaseExponentialIn::clone() const
{
    return _inner != nullptr ? create(_inner->clone()) : nullptr;
}

ActionEase* EaseExponentialIn::reverse() const
{
    // A slow start played backwards is a slow end, so the In curve reverses to the Out curve; the
    // other In and Out pairs below swap in the same way.
    return EaseExponentialOut::create(_inner->reverse());
}

void EaseExponentialIn::update(float t)
{
    _inner->update(expoEaseIn(t));
}

EaseExponentialOut* EaseExponentialOut::create(ActionInterval* action)
{
    return wrap(new (std::nothrow) EaseExponentialOut(), action);
}

EaseExponentialOut* EaseExponentialOut::clone() const
{
    return _inner != nullptr ? create(_inner->clone()) : nullptr;
}

ActionEase* EaseExponentialOut::reverse() const
{
    return EaseExponentialIn::create(_inner->reverse());
}

void EaseExponentialOut::update(float t)
{
    _inner->update(expoEaseOut(t));
}

EaseBounceIn* EaseBounceIn::create(ActionInterval* action)
{
    return wrap(new (std::nothrow) EaseBounceIn(), action);
}

EaseBounceIn* EaseBounceIn::clone() const
{
    return _inner != nullptr ? create(_inner->clone()) : nullptr;
}

ActionEase* EaseBounceIn::reverse() const
{
    return EaseBounceOut::create(_inner->reverse());
}

void EaseBounceIn::update(float t)
{
    _inner->update(bounceEaseIn(t));
}

EaseBounceOut* EaseBounceOut::create(ActionInterval* action)
{
    return wrap(new (std::nothrow) EaseBounceOut(), action);
}

EaseBounceOut* EaseBounceOut::clone() const
{
    return _inner != nullptr ? create(_inner->clone()) : nullptr;
}

ActionEase* EaseBounceOut::reverse() const
{
    return EaseBounceIn::create(_inner->reverse());
}

void EaseBounceOut::update(float t)
{
    _inner->update(bounceEaseOut(t));
}

EaseBackIn* EaseBackIn::create(ActionInterval* action)
{
    return wrap(new (std::nothrow) EaseBackIn(), action);
}

EaseBackIn* EaseBackIn::clone() const
{
    return _inner != nullptr ? create(_inner->clone()) : nullptr;
}

ActionEase* EaseBackIn::reverse() const
{
    return EaseBackOut::create(_inner->reverse());
}

void EaseBackIn::update(float t)
{
    // A back curve first dips below 0, so the inner action is given progress outside [0, 1] and
    // has to cope with it.
    _inner->update(backEaseIn(t));
}

EaseBackOut* EaseBackOut::create(ActionInterval* action)
{
    return wrap(new (std::nothrow) EaseBackOut(), action);
}

EaseBackOut* EaseBackOut::clone() const
{
    return _inner != nullptr ? create(_inner->clone()) : nullptr;
}

ActionEase* EaseBackOut::reverse() const
{
    return EaseBackIn::create(_inner->reverse());
}

void EaseBackOut::update(float t)
{
    // Here the overshoot lies near the end: progress rises above 1 before it settles.
    _inner->update(backEaseOut(t));
}

EaseQuinticActionIn* EaseQuinticActionIn::create(ActionInterval* action)
{
    return wrap(new (std::nothrow) EaseQuinticActionIn(), action);
}

EaseQuinticActionIn* EaseQuinticActionIn::clone() const
{
    return _inner != nullptr ? create(_inner->clone()) : nullptr;
}

EaseQuinticActionIn* EaseQuinticActionIn::reverse() const
{
    return create(_inner->reverse());
}

void EaseQuinticActionIn::update(float t)
{
    _inner->update(quinticEaseIn(t));
}

EaseCubicActionOut* EaseCubicActionOut::create(ActionInterval* action)
{
    return wrap(new (std::nothrow) EaseCubicActionOut(), action);
}

EaseCubicActionOut* EaseCubicActionOut::clone() const
{
    return _inner != nullptr ? create(_inner->clone()) : nullptr;
}

EaseCubicActionOut* EaseCubicActionOut::reverse() const
{
    return create(_inner->reverse());
}

void EaseCubicActionOut::update(float t)
{
    _inner->update(cubicEaseOut(t));
}

} // namespace engine
