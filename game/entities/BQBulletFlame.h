// BQBulletFlame: a gout of fire drawn as a stream of flames that leave the start point one after another
// and move in a straight line to the aim point at one speed; the bullet itself is the last flame. The first
// flame to arrive makes the hit; every flame goes when it arrives.
#pragma once

#include "engine/foundation/Vector.h"
#include "game/entities/BQBullet.h"

class BQBulletFlame : public BQBullet {
public:
    // Lets go of the flames it holds.
    ~BQBulletFlame() override;

    // Refuses, with an error line naming the key, a "travel_duration" of 0 or less: no flame would move.
    // Then the bullet's init, hidden, and the stream: a flame every "delay_betweeen_flames", the bullet last.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQGameObject* source,
              int level) override;
    using BQBullet::init;

    // Every flame one step on; the first arrival hits; arrived flames go.
    void fixedUpdate(float dt) override;
    // Neither start nor travel animation: the flames play theirs.
    void playStartAnimation() override {}
    // The target's hit (or, with "average_destination", average) position, fixed from then on.
    void updateTargetPosition() override;
    // The hit is measured where the flames arrive: the aim point.
    engine::Vec2 getCurrentPosition() override { return _aimPoint; }
    // The flames still in flight go with the bullet.
    void cleanup() override;

    const engine::Vec2& getFlameStep() const { return _flameStep; }
    const engine::Vector<BQGameObject*>& getFlames() const { return _flames; }
    bool isHitDone() const { return _hitDone; }

protected:
    void spawnFlame();
    void becomeLastFlame();

    engine::Vec2 _flameStep;
    // Retained while in flight, the bullet itself last.
    engine::Vector<BQGameObject*> _flames;
    bool _hitDone = false;
};
