/*
 * Puts a state check in front of BQSkillShield: a hit on a walking unit returns 0 before the base
 * sees it.
 */
#include "game/skills/BQSkillShieldWalk.h"

#include "game/entities/BQUnit.h"

bool BQSkillShieldWalk::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkillShield::init(owner, std::move(settings))) return false;
    _shieldState = kWalkingGuard;
    return true;
}

int BQSkillShieldWalk::absorbDamage(int damage, int damageType)
{
    // Without an owner or unit the base decides.
    if (_ownerUnit != nullptr && _owner != nullptr && !_ownerUnit->isInMelee() && !_ownerUnit->isStunned()) return 0;
    return BQSkillShield::absorbDamage(damage, damageType);
}
