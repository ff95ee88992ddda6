// BQBulletBoomerang: thrown from its shooter to a turning point near its target and back to where it was
// thrown. On its way it strikes every unit of its target's army within its hit ellipse, each at most once a
// leg, the way back with "damage_return_mult"; back home it warns a skill of its shooter.
#pragma once

#include "engine/foundation/Vector.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQUnit.h"

class BQBulletBoomerang : public BQBullet {
public:
    // Lets go of the units struck on this leg.
    ~BQBulletBoomerang() override;

    // Refuses, with an error line, a throw without a target, without a source, from a source with neither a
    // main skill nor a host tower, or whose corrected speed is not positive: none of them would come back.
    // Then the bullet's init, the flight out and back, its spinning companion and its trail.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQGameObject* source,
              int level) override;
    using BQBullet::init;

    // Turns, emits, and every "damage_tick" whole seconds strikes the units in reach.
    void fixedUpdate(float dt) override;
    // A struck unit that leaves is forgotten.
    void onTargetRemoved(BQGameObject* removed) override;
    // The throwing point, the hit-check cadence and the army struck.
    void playStartAnimation() override;
    // The turning point and the speed, from where the target will be and the shooter's range.
    void updateTargetPosition() override;
    // Warns "warn_skill" of the shooter, then goes.
    void removeBullet() override;

    // The turn: the units struck are forgotten and the way back takes "damage_return_mult".
    void turn();
    // Strikes the unit when it is in reach and not yet struck on this leg; true when struck.
    bool checkHit(BQUnit* unit);

    float getSpeed() const { return _speed; }
    float getDamageTick() const { return _damageTick; }
    float getLegDamageFactor() const { return _legDamageFactor; }
    const engine::Vector<BQUnit*>& getHitUnits() const { return _hitUnits; }

    // The shooter's range and where it is measured from (its host tower, or itself); false without a main
    // skill or host tower to measure.
    static bool shooterRange(BQGameObject* source, int& range, engine::Vec2& centre);

protected:
    float _speed = 0.0f;
    float _damageTick = 0.0f;
    float _tickTimer = 0.0f;
    int _targetArmy = 0;
    engine::Vector<BQUnit*> _hitUnits;
    float _legDamageFactor = 1.0f;
};
