// BQMovementWithForceToAttack: steering with inertia on the ground and in height, capped at a top speed, so
// the owner curves towards the point and may overshoot and swing back.
#pragma once

#include "engine/foundation/Vec3.h"
#include "game/entities/BQMovement.h"

class BQMovementWithForceToAttack : public BQMovement {
public:
    // Reads "max_speed" (0 when absent: the owner never moves); starts at rest.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // One step of the steering towards (point, height), integrated over 1/30 s whatever the step time; the
    // owner faces the way it moves.
    void moveTowards(const engine::Vec2& target, float targetHeight) override;
    // Closer on the ground than the owner's speed x step time + 0.1; never snaps.
    bool hasArrived(const engine::Vec2& target, bool snap) override;

    float getMaxSpeed() const { return _maxSpeed; }
    const engine::Vec3& getVelocity() const { return _velocity; }

private:
    float _maxSpeed = 0.0f;
    engine::Vec3 _velocity;
};
