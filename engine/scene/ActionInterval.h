// engine::ActionInterval: the base of actions that run over a duration, turning elapsed time into progress.
#pragma once

#include "engine/scene/Action.h"

namespace engine {

class ActionInterval : public FiniteTimeAction {
public:
    // Duration d (no lower bound), clock reset; always true.
    bool initWithDuration(float d);

    float getElapsed() const { return _elapsed; }

    // Null unless a subclass can copy or reverse itself.
    ActionInterval* clone() const override { return nullptr; }
    ActionInterval* reverse() const override { return nullptr; }

    // The done flag set by step.
    bool isDone() const override { return _done; }
    // The base start, then the clock restarts: elapsed 0, first tick pending, not done.
    void startWithTarget(Node* target) override;
    // Advances the clock (the first step after a start discards dt), calls update with the
    // progress clamped to [0, 1], then sets done once elapsed reaches the duration.
    void step(float dt) override;

protected:
    ActionInterval() = default;

    float _elapsed = 0.0f;
    bool _firstTick = true;
    bool _done = false;
};

} // namespace engine
