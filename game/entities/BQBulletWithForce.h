// BQBulletWithForce: a steered missile that flies in three dimensions (a ground point and a height, drawn
// raised by the height): each step it steers to arrive at its target, slowing within a distance of it, adds
// a launch impulse that fades out, caps its speed, moves, and hits within its arrival radius.
#pragma once

#include "engine/foundation/Vec3.h"
#include "game/entities/BQBullet.h"

namespace engine {
class Sprite;
}

class BQBulletWithForce : public BQBullet {
public:
    // Refuses, with an error line naming the key, a description without a positive "max_speed": it would
    // never move. Then the bullet's init and its launch height.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQGameObject* source,
              int level) override;
    using BQBullet::init;

    // Places the node, steers, integrates, turns, and hits on arrival.
    void fixedUpdate(float dt) override;
    // The bullet's re-parenting, then its launch height again.
    void moveToLayer(engine::Node* layer) override;
    // The flight starts from here.
    void playStartAnimation() override;
    // Its speeds, forces and arrival radius, the impulse, a still start and the point to steer at.
    void initTrajectory() override;
    // The target's floor position with "target_floor", else its hit position raised by "height_destination".
    void updateTargetPosition() override;
    // Where the bullet now is in the air, so that it faces along its last move.
    engine::Vec2 getTargetPosition() override;
    // Within the arrival radius of the point it steers at, in three dimensions; then the node stands on it.
    bool hasArrived() override;

    // The fading impulse, and the arrival force towards the target point.
    virtual void steer();
    // Velocity from the force, capped; the position moves by a whole velocity.
    virtual void integrate();
    virtual void storePosition3D(const engine::Vec3& position);
    // Stores the position and puts the node at (x, y + height).
    virtual void setFlightPosition3D(const engine::Vec3& position);
    virtual void initImpulse();
    virtual void applyImpulse();

    const engine::Vec3& getVelocity() const { return _velocity; }
    const engine::Vec3& getFlightPosition3D() const { return _position3D; }
    const engine::Vec3& getTargetPoint3D() const { return _targetPoint3D; }
    const engine::Vec3& getImpulse() const { return _impulse; }
    const engine::Vec3& getForce() const { return _force; }
    float getImpulseRemaining() const { return _impulseRemaining; }
    engine::Sprite* getShadow() const { return _shadow; }

protected:
    // The ground point and height the bullet steers at.
    engine::Vec3 targetPoint() const;
    // The node 20 points up from its ground point, and the shadow under it.
    void placeAtLaunchHeight();

    engine::Vec3 _velocity;
    engine::Vec3 _force;
    engine::Vec3 _position3D;
    engine::Vec3 _targetPoint3D;
    float _maxForce = 0.0f;
    float _maxSpeed = 0.0f;
    float _forceMultiplier = 0.0f;
    float _slowingDistance = 0.0f;
    float _impulseDuration = 0.0f;
    float _impulseRemaining = 0.0f;
    engine::Vec3 _impulse;
    float _destinationDistance = 10.0f;
    // The decals layer holds it.
    engine::Sprite* _shadow = nullptr;
    bool _targetFloor = false;
};
