// BQSkillUnitAnimationRange: the shooting attack of a unit: targets in a range band round it, projectiles
// released per direction and side, extra shots on delays, projectiles pre-charged on the owner while no
// target is near, locked shooting between shots and a retarget request after each shot.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "game/entities/BQBullet.h"
#include "game/skills/BQSkillUnitAnimation.h"

class BQSkillUnitAnimationRange : public BQSkillUnitAnimation {
public:
    // Lets go of the held projectiles.
    ~BQSkillUnitAnimationRange() override;

    // The animated skill's init, then the release offsets, extra shots, lock, retarget and pre-charge keys.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // While locked: the lock ends when the owner fights with "dont_cast_while_fighting", else the next shot
    // starts as soon as it may.
    void updateCustom() override;
    // The base conditions, then a target (or room for one more pre-charged projectile); a fight or an empty
    // search unlocks a locked skill.
    bool canExecute() override;
    // Charging without a live target: one held projectile at once, without animation; else the animation.
    void start() override;
    // Extra-shot count reset; with locked shooting the skill stays current and the owner idles.
    void finish() override;
    // The shot: held projectiles released at a live target, else one projectile per target and description,
    // then the next extra shot is scheduled.
    void execAction() override;
    // The base filter, then the band "range_min".."range" round the owner, on the unit's position 0.7 s ahead
    // when the first projectile aims at the floor.
    bool isValidTarget(BQUnit* unit) override;
    // The base level data, the projectile descriptions and the pre-charge maximum of the level.
    void loadLevelData() override;
    // The new level reaches the held projectiles too.
    void upgradeToLevel(int level) override;
    // Held projectiles go with the owner.
    bool onDeath(bool byAttack) override;
    bool consumeRetargetRequest() override;
    // {"damage": {"min", "max"}, "cooldown", "range"}; a projectile without damage shows its modifier's.
    engine::ValueMap getInfo() override;
    // With "has_retarget_on_loop" a new target before each cycle.
    void playActionAnimation() override;

    // Inside the owner for a held projectile; else the owner's floor plus the offset of the direction.
    virtual engine::Vec2 getShootPosition();
    // One projectile from a copy of the description at the target: it flies when it has one, and is held on
    // the owner when it has none; the side alternates.
    virtual void shoot(engine::ValueMap description, BQTarget* target);

    const engine::Vector<BQBullet*>& getHeldProjectiles() const { return _heldProjectiles; }
    bool isLocked() const { return _isLocked; }
    int getPreChargeMax() const { return _preChargeMax; }
    bool isTowardsFloor() const { return _towardsFloor; }

protected:
    // Fewer projectiles held than the pre-charge allows.
    bool hasChargeRoom() const;
    // The owner unit fights in melee.
    bool ownerFights() const;
    // Every projectile held on the owner is launched at the target into the top layer.
    void releaseHeldProjectiles(BQTarget* target);

    engine::ValueMap _shootPosition;
    engine::ValueMap _shootPositionFlipped;
    bool _isLocked = false;
    bool _shouldLockShooting = false;
    bool _hasExtraProjectiles = false;
    int _extraProjectileIndex = 0;
    engine::ValueVector _extraProjectiles;
    engine::ValueVector _extraProjectileShootPositions;
    bool _preferChangeTarget = false;
    bool _retargetRequested = false;
    bool _towardsFloor = false;
    bool _hasPreCharge = false;
    int _preChargeMax = 0;
    engine::Vector<BQBullet*> _heldProjectiles;
    // The level's descriptions: one map for every shot, or a list paired with the targets.
    bool _hasSingleProjectile = false;
    engine::ValueMap _projectile;
    engine::ValueVector _projectiles;
};
