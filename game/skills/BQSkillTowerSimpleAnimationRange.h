// BQSkillTowerSimpleAnimationRange: the attack of a shooting tower: it searches its range band, plays the
// tower's and the shooter's animations and at the action time fires one projectile per target; with
// "pre_charge" it keeps projectiles made in advance on the tower and releases them together.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "game/entities/BQBullet.h"
#include "game/skills/BQSkillTowerSimpleAnimation.h"


class BQSkillTowerSimpleAnimationRange : public BQSkillTowerSimpleAnimation {
public:
    // Lets go of the charged projectiles.
    ~BQSkillTowerSimpleAnimationRange() override;

    // The tower animation skill's init, then "pre_charge" and its "max".
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions, then a target search; with nothing found only a charging shot may go on. A found
    // target with charged projectiles waiting takes "animation_charged_sufix".
    bool canExecute() override;
    // Releases the charged projectiles at a live target, or fires (or charges) new ones.
    void execAction() override;
    // The base filter, then the unit (or, aiming at the floor, where it will be after the flight time) inside
    // the range band round the tower's base.
    bool isValidTarget(BQUnit* unit) override;
    // The base level data, the flight time of the level's projectile and the "pre_charge" "max".
    void loadLevelData() override;
    // {"damage": {"min", "max"} times the tower's damage multiplier, "cooldown", "range"}.
    engine::ValueMap getInfo() override;
    // "action_time_charge" when charged projectiles are about to go; else the action time.
    float getActionTime() override;

    // Where a projectile starts: inside the owner for a charging shot, by the target with
    // "offset_position_target", at the current shooter's shoot position, else at "shoot_position".
    virtual engine::Vec2 getShootPosition();
    // "towards_floor" of the projectile (the first of "proyectiles" with several targets).
    virtual bool isAimingAtFloor();

    // Into "proyectile_layer" (its height over the reference point) or the top layer.
    void addBulletToLayer(BQBullet* bullet);

    float getFlightTime() const { return _flightTime; }
    bool hasPreCharge() const { return _hasPreCharge; }
    int getPreChargeMax() const { return _preChargeMax; }
    const engine::Vector<BQBullet*>& getChargedBullets() const { return _chargedBullets; }

protected:
    // One target: the level's "proyectile"; several: the first of "proyectiles"; empty without one.
    engine::ValueMap getMainProjectile() const;
    // The target the shot goes to: the fixed one for one target, else the first listed one.
    BQTarget* getFoundTarget() const { return getAimTarget(); }
    bool hasSeveralTargets() const { return _maxTargets != 1; }

    float _flightTime = 0.0f;
    // "towards_floor" of the main projectile of the current level.
    bool _aimsAtFloor = false;
    bool _hasPreCharge = false;
    int _preChargeMax = 0;
    engine::Vector<BQBullet*> _chargedBullets;
};
