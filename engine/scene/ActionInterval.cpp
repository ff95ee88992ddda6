#include "engine/scene/ActionInterval.h"

#include <cmath>

namespace engine {

namespace {

// Share of the duration that has elapsed, in [0, 1]. A duration of 0 or less has no span to
// interpolate over, so any step of it is the end: without this a negative duration would be done
// after showing only its start state (the quotient clamps to 0), and 0 / 0 would give NaN.
float progressOf(float elapsed, float duration)
{
    if (!(duration > 0.0f)) return 1.0f;
    const float progress = elapsed / duration;
    if (std::isnan(progress) || progress > 1.0f) return 1.0f;
    return progress < 0.0f ? 0.0f : progress;
}

} // namespace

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
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
    _done = false;
}

void ActionInterval::step(float dt)
{
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }
    update(progressOf(_elapsed, _duration));
    _done = _elapsed >= _duration;
}

} // namespace engine
