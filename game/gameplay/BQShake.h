// BQShake: shakes its target by a fresh random offset every tick, riding on any other movement of it.
#pragma once

#include "engine/foundation/Vec2.h"
#include "engine/scene/ActionInterval.h"

class BQShake : public engine::ActionInterval {
public:
    // Offsets within [-strengthX, strengthX) x [-strengthY, strengthY) points; null on failure.
    static BQShake* create(float duration, float strengthX, float strengthY);
    // The same strength on both axes.
    static BQShake* create(float duration, float strength);

    bool initWithDuration(float duration, float strengthX, float strengthY);
    // A new shake of the same duration and strengths.
    virtual BQShake* copy() const;

    // Takes the last offset off and puts a new one on, whatever the progress.
    void update(float t) override;
    // Takes the last offset off, then stops.
    void stop() override;

    const engine::Vec2& getLastOffset() const { return _lastOffset; }

protected:
    BQShake() = default;

private:
    engine::Vec2 _lastOffset;
    float _strengthX = 0.0f;
    float _strengthY = 0.0f;
};
