// BQSkillUnitAnimationMeleeJacko: a hero's blow that strikes back, after each landed blow, with a share of
// the last damage its owner took.
#pragma once

#include "game/skills/BQSkillDamageAccumulator.h"
#include "game/skills/BQSkillUnitAnimationMelee.h"

class BQSkillUnitAnimationMeleeJacko : public BQSkillUnitAnimationMelee, public BQSkillDamageAccumulator {
public:
    // The melee init, then "accumulated_damage_factor"; nothing stored yet.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The stored damage is forgotten; the owner may die.
    bool onDeath(bool byAttack) override;
    // The melee's, then the stored damage x factor x the blow's dodge factor as an extra hit on a live
    // opponent, which spends it.
    void onOwnerDamaged(BQUnit* damagedUnit, int damage) override;

    virtual int getAccumulatedDamage() const { return _accumulatedDamage; }
    // Replaces the stored damage (the modifier watching the owner's hits calls it).
    void setAccumulatedDamage(int damage) override { _accumulatedDamage = damage; }
    float getAccumulatedDamageFactor() const { return _accumulatedDamageFactor; }

private:
    int _accumulatedDamage = 0;
    float _accumulatedDamageFactor = 0.0f;
};
