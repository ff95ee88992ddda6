// BQBulletPointToPoint: a projectile that does not steer: at creation it fixes an end point and a flight
// time and hands the flight to one action sequence (a wait, a move, the hit). It may aim where the target
// will be when it lands, show a growing shadow on the landing spot and stop short of the aim point; it hits
// the target unit or strikes the area round the landing point.
#pragma once

#include "game/entities/BQBullet.h"

class BQBulletPointToPoint : public BQBullet {
public:
    // Refuses, with an error line naming the key, a flight timed by distance without a positive
    // "move_duration_speed": it would never land. Then the bullet's init and the flight set-up.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQGameObject* source,
              int level) override;
    using BQBullet::init;

    // The bullet's step, then particles all along the flight.
    void fixedUpdate(float dt) override;
    // The target's hit position, or with "predict_destination" where it will stand after the flight.
    void updateTargetPosition() override;
    // A blow on the unit (penetration 0) or an area strike (modifiers at level 1); the effects, the decal and
    // the removal. No miss roll, no bounce.
    void hit() override;

    float getMoveDuration() const { return _moveDuration; }
    float getAreaHeightOffset() const { return _areaHeightOffset; }
    // Where the flight ends.
    const engine::Vec2& getEndPoint() const { return _endPoint; }

protected:
    // The shadow on the landing spot; the time the bullet waits for it.
    float showShadow();

    float _moveDuration = 0.0f;
    float _areaHeightOffset = 0.0f;
    engine::Vec2 _endPoint;
};
