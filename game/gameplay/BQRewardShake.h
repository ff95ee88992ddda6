// BQRewardShake: jitters its target through a fixed pattern of small offsets about 30 times a second, then
// puts it back where it started.
#pragma once

#include "engine/foundation/Vec2.h"
#include "engine/scene/ActionInterval.h"

#include <vector>

class BQRewardShake : public engine::ActionInterval {
public:
    // Null on failure.
    static BQRewardShake* create(float duration);

    // The interval, the offset pattern from its start.
    bool initWithDuration(float duration);

    // The base position is where the target stands now.
    void startWithTarget(engine::Node* target) override;
    // Every 0.033 s of elapsed time the next offset of the pattern, from the base position.
    void update(float t) override;
    // Back on the base position, then stops.
    void stop() override;

    const engine::Vec2& getBasePosition() const { return _basePosition; }
    const std::vector<engine::Vec2>& getOffsets() const { return _offsets; }

protected:
    BQRewardShake() = default;

private:
    engine::Vec2 _basePosition;
    std::vector<engine::Vec2> _offsets;
    // Neither is reset by a restart: the pattern goes on where it was.
    int _nextOffset = 0;
    float _lastStepTime = 0.0f;
};
