// BQBulletSelfGuided: a homing missile: each step it turns straight towards its target's hit point and
// moves at its speed, which may grow each step.
#pragma once

#include "game/entities/BQBullet.h"

class BQBulletSelfGuided : public BQBullet {
public:
    // Refuses, with an error line naming the key, a description without a positive "step": it would never
    // arrive.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQGameObject* source,
              int level) override;
    using BQBullet::init;

    // Re-aims, speeds up and moves; at the aim point the hit and the removal.
    void fixedUpdate(float dt) override;
    // The flight starts here.
    void playStartAnimation() override;
    // "step" and "aceleration".
    void initTrajectory() override;
    // The target's hit position 0.7 s ahead, raised by "height_destination".
    void updateTargetPosition() override;
    // Follows the direction of flight.
    float getAngleToTarget() override;
    // Closer to the aim point than one step plus 0.1.
    bool hasArrived() override;
    // Loops "hit"; nothing for a fixed frame.
    void playHitAnimation() override;

    float getStep() const { return _step; }
};
