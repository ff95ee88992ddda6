// BQBulletParabole: a projectile that flies a vertical parabola from where it starts to a point fitted on
// the target for the flight time: bombs, boulders, thrown potions and most arrows.
#pragma once

#include "game/entities/BQBullet.h"

class BQBulletParabole : public BQBullet {
public:
    // Refuses, with an error line naming the key, a description whose flight never ends (neither "t1" nor a
    // "t_interval", or no positive "step"); then the bullet's init, "flip_on_y" and "scale_on_top".
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQGameObject* source,
              int level) override;
    using BQBullet::init;

    // One step along the curve; at the aim point (or at once with "hit_on_launch") the hit and the removal.
    void fixedUpdate(float dt) override;
    // The curve starts here, at t = 1.
    void playStartAnimation() override;
    // "t0_condition", t1 ("t1", else the distance to the target over "t_interval"), "g", "step",
    // "aceleration", "stop_particle_on_t" and the flight time t1 / step.
    void initTrajectory() override;
    // t moves on to the next step.
    void refreshTrajectory() override;
    // Aims at where the target will be after the flight time and fits the curve through that point.
    void updateTargetPosition() override;
    // The next point of the curve, so that turning bullets follow it.
    engine::Vec2 getTargetPosition() override;
    // The last step along the curve.
    engine::Vec2 getMoveVector() override { return _lastDisplacement; }
    // t + "t0_condition" reached t1; the bullet then stands on its aim point unless it hits on launch.
    bool hasArrived() override;
    // Loops "hit"; nothing for a fixed frame.
    void playHitAnimation() override;

    // t + step x the step time + t x acceleration.
    virtual float nextT();
    // The squeeze at the top of a short flight, started once.
    virtual void updateScaleOnTop();

    // The point of the curve at the parameter.
    engine::Vec2 pointAt(float t) const;
    float getT() const { return _t; }
    float getT1() const { return _t1; }
    float getG() const { return _g; }

protected:
    float _t = 0.0f;
    float _t0Condition = 0.0f;
    float _t1 = 0.0f;
    float _g = 0.0f;
    float _stopParticleOnT = 0.0f;
    engine::Vec2 _lastDisplacement;
    bool _scaleOnTopEnabled = false;
    bool _scaleOnTopStarted = false;
};
