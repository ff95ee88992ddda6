// BQSkillUnitAnimationRangeWithCharge: a shooter that charges while no target is near: each execution
// without one leaves a projectile waiting at a free shoot position; the first target gets them all at once.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "game/entities/BQBullet.h"
#include "game/skills/BQSkillUnitAnimation.h"

class BQSkillUnitAnimationRangeWithCharge : public BQSkillUnitAnimation {
public:
    // The animated init, then the shoot positions and "has_shoot_animation".
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions; a path walker must not fight, others neither walk nor fight; a target or a free
    // position; then the animation suffix of a charge or a shot.
    bool canExecute() override;
    // The animated start; a release without shoot animation happens at once and ends the skill.
    void start() override;
    // Waiting projectiles launched at the target, or one new projectile: on its way at a target, else stored.
    void execAction() override;
    // The base filter, then the band "range_min".."range" round the owner.
    bool isValidTarget(BQUnit* unit) override;
    // The projectiles still waiting go with their shooter, whoever keeps them (the tower it sits on too).
    void onOwnerRemoved() override;

    // The owner's floor plus a free shoot position drawn at random; the floor alone without positions.
    virtual engine::Vec2 getShootPosition();
    // The "proyectile" map, or one entry of its list drawn by "priority".
    engine::ValueMap chooseProjectile();

    const engine::Vector<BQBullet*>& getChargedProjectiles() const { return _chargedProjectiles; }
    const engine::ValueVector& getShootPositions() const { return _shootPositions; }

private:
    engine::ValueVector _shootPositions;
    engine::Vector<BQBullet*> _chargedProjectiles;
    int _shootPositionIndex = -1;
    bool _hasShootAnimation = true;
};
