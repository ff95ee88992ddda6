// engine::ProgressFromTo: the interval action that moves a progress timer's percentage from one value to another.
#pragma once

#include "engine/scene/ActionInterval.h"

namespace engine {

class ProgressTimer;

class ProgressFromTo : public ActionInterval {
public:
    // Percentages in the timer's unit, 0 to 100; the timer clamps values outside it.
    static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);

    bool initWithDuration(float duration, float fromPercentage, float toPercentage);

    ProgressFromTo* clone() const override;
    // From the target percentage back to the start one.
    ProgressFromTo* reverse() const override;
    // The target must be a ProgressTimer; on any other node the action logs and changes nothing.
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ProgressFromTo() = default;

    float _to = 0.0f;
    float _from = 0.0f;
    // The target as a progress timer; null when it is not one.
    ProgressTimer* _timer = nullptr;
};

} // namespace engine
