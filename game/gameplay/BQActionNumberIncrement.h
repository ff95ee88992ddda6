// BQActionNumberIncrement: counts the number shown by a label from one value to another.
#pragma once

#include "engine/scene/ActionInterval.h"

namespace engine {
class Label;
}

class BQActionNumberIncrement : public engine::ActionInterval {
public:
    // Null on failure.
    static BQActionNumberIncrement* create(int from, int to, float duration);

    // The target must be a label; on any other node nothing is written, logged.
    void startWithTarget(engine::Node* target) override;
    // Shows from + (to - from) x t, the product truncated towards zero.
    void update(float t) override;

protected:
    BQActionNumberIncrement() = default;

private:
    int _from = 0;
    int _to = 0;
    // Not owned.
    engine::Label* _label = nullptr;
};
