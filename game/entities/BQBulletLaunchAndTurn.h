// BQBulletLaunchAndTurn: a rocket that first climbs to a launch point up and to the right of where it
// starts, then turns in an arc at a fixed rate until it points at its target, then homes in straight.
#pragma once

#include "game/entities/BQBullet.h"

class BQBulletLaunchAndTurn : public BQBullet {
public:
    enum Phase : int { kLaunch = 0, kTurn = 1, kHome = 2 };

    // The bullet's init, then flipped.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQGameObject* source,
              int level) override;
    using BQBullet::init;

    // One step of the current phase.
    void fixedUpdate(float dt) override;
    // Phase 0 towards the launch point (150, 75) away, at 450 points a second, turning at 300 degrees a second.
    void initTrajectory() override;
    // Refreshes the target; from the turn on, aims at its hit position raised by "height_destination".
    void updateTargetPosition() override;

    // Straight to the launch point; within 10 of it the turn starts.
    virtual void stepLaunch();
    // Turns counter-clockwise; within 10 degrees of the target's floor position, or after one full turn,
    // the homing starts.
    virtual void stepTurn();
    // Straight to the aim point; within 10 of it the hit and the removal.
    virtual void stepHome();

    int getPhase() const { return _phase; }
    float getTurnRate() const { return _turnRate; }

protected:
    // Moves by the move vector and faces along it.
    void moveAlong();

    int _phase = kLaunch;
    float _turnRate = 0.0f;
    // Degrees turned in the turn phase so far.
    float _turned = 0.0f;
};
