/*
 * Adds a second hit to the melee blow, paid for by damage stored through setAccumulatedDamage. The
 * store starts empty, is emptied again by the owner's death, and is spent by the extra hit.
 */
#include "game/skills/BQSkillUnitAnimationMeleeJacko.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillTrace.h"

bool BQSkillUnitAnimationMeleeJacko::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkillUnitAnimationMelee::init(owner, std::move(settings))) return false;
    _accumulatedDamage = 0;
    _accumulatedDamageFactor = BQUtils::getValue(_settings, "accumulated_damage_factor").asFloat();
    return true;
}

bool BQSkillUnitAnimationMeleeJacko::onDeath(bool byAttack)
{
    BQSkillUnitAnimationMelee::onDeath(byAttack);
    _accumulatedDamage = 0;
    return true;
}

void BQSkillUnitAnimationMeleeJacko::onOwnerDamaged(BQUnit* damagedUnit, int damage)
{
    BQSkillUnitAnimationMelee::onOwnerDamaged(damagedUnit, damage);
    // Without a live opponent the method returns early and the store is kept for a later blow.
    if (!(_accumulatedDamageFactor > 0.0f) || _accumulatedDamage < 1) return;
    BQUnit* opponent = getOpponent();
    if (opponent == nullptr || !opponent->isActive() || opponent->isDead()) return;
    // The cast drops the fraction: 1.0 x 25 stored x 0.5 is 12.5 and hits for 12.
    const int extra = static_cast<int>(_damageFactor * static_cast<float>(_accumulatedDamage) * _accumulatedDamageFactor);
    if (BQSkillTrace::isOn()) BQSkillTrace::recordOn(this, "cinders " + std::to_string(extra), opponent);
    opponent->receiveDamage(extra, _damageType, _ignoreArmorPoints, nullptr);
    _accumulatedDamage = 0;
}
