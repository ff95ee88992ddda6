#include "engine/scene/ActionProgressTimer.h"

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
    return create(_duration, _to, _from);
}

void ProgressFromTo::update(float t)
{
    static_cast<ProgressTimer*>(_target)->setPercentage(_from + (_to - _from) * t);
}

} // namespace engine
