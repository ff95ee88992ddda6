/*
 * Moves a progress timer's percentage linearly from one value to another over the action's
 * duration. Starting resolves the target to a timer and caches the pointer; updates write through
 * it, so starting must come first.
 */
#include "engine/scene/ActionProgressTimer.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ProgressTimer.h"

#include <new>

namespace engine {

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage)
{
    auto* action = new (std::nothrow) ProgressFromTo();
    if (action == nullptr) return nullptr;
    action->initWithDuration(duration, fromPercentage, toPercentage);
    action->autorelease();
    return action;
}

bool ProgressFromTo::initWithDuration(float duration, float fromPercentage, float toPercentage)
{
    ActionInterval::initWithDuration(duration);
    _to = toPercentage;
    _from = fromPercentage;
    return true;
}

ProgressFromTo* ProgressFromTo::clone() const
{
    return create(_duration, _from, _to);
}

ProgressFromTo* ProgressFromTo::reverse() const
{
    // Uses the configured ends, whatever percentage the timer shows at the moment.
    return create(_duration, _to, _from);
}

void ProgressFromTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _timer = dynamic_cast<ProgressTimer*>(target);
    if (_timer == nullptr) log("ProgressFromTo: the target is not a progress timer; nothing changes");
}

void ProgressFromTo::update(float t)
{
    // From 20 to 80, t = 0.25 sets 20 + 60 * 0.25 = 35.
    if (_timer != nullptr) _timer->setPercentage(_from + (_to - _from) * t);
}

} // namespace engine
