// BQBulletRay: a beam, not a projectile: it stays at its launch point, anchored at its left edge, and is
// stretched and turned every step to reach its target. After "hit_time" it applies its modifier once and
// deals its damage in ticks (once, split over its duration, or every tick interval), or kills outright when
// its instant-kill roll came up; it may drag an object along on its target and ends after its duration.
#pragma once

#include "game/entities/BQBullet.h"

class BQCommonObject;

class BQBulletRay : public BQBullet {
public:
    // Lets go of the hit object it drags.
    ~BQBulletRay() override;

    // Refuses, with an error line, a ray without a target (nothing to reach for or end it). Then the bullet's
    // init, anchored at (0, 0.5), stretched to the aim point and turned.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQGameObject* source,
              int level) override;
    using BQBullet::init;

    // While active: the aim, the stretch, the dragged object and the hit step.
    void fixedUpdate(float dt) override;
    // The bullet's start, then the tick set-up, the instant-kill roll, the start of hitting and the timed end.
    void playStartAnimation() override;
    // The target's floor (with "towards_floor") or hit position, plus "destination_offset".
    void updateTargetPosition() override;
    // Minus the beam's angle in degrees.
    float getAngleToTarget() override;
    // One hit step: the bounce on the first, the instant kill or a damage tick when due, the decal once.
    void hit() override;
    // The bullet's travel animation, then the "hit" object on the target when none is dragged.
    void playTravelAnimation() override;
    // Ends the ray, through "animation_out" when it has one.
    void playOutAnimation() override;
    void setLevel(int level) override { setLevel(level, engine::ValueMap()); }
    // A new level re-reads its settings (not the split again); every pending action stops, the travel
    // animation restarts, and "hit_animation" loops on the dragged object.
    virtual void setLevel(int level, const engine::ValueMap& parameters);
    // The dragged object goes with it.
    void removeBullet() override;
    // Where bounces start: the beam's end, or the target's floor or hit position with "bounce_position".
    engine::Vec2 getCurrentPosition() override;

    const engine::Vec2& getRayVector() const { return _rayVector; }
    bool isHitting() const { return _hitting; }
    bool hasInstakill() const { return _instakill; }
    float getTickInterval() const { return _tickInterval; }
    BQCommonObject* getHitObject() const { return _hitObject; }
    bool isOutStarted() const { return _outStarted; }

protected:
    // The target point before the offset.
    engine::Vec2 targetPoint() const;
    void startHitting();
    void setHitObject(BQCommonObject* object);

    engine::Vec2 _rayVector;
    engine::Vec2 _destinationOffset;
    bool _damageOnFirstHit = false;
    bool _instakill = false;
    bool _hitting = false;
    float _tickInterval = 0.0f;
    float _tickTimer = 0.0f;
    bool _damageOverTime = false;
    // Retained while dragged, so that an object that ends itself never leaves a dangling pointer.
    BQCommonObject* _hitObject = nullptr;
    bool _decalDone = false;
    bool _liveForever = false;
    bool _outStarted = false;
    bool _firstHitDone = false;
};
