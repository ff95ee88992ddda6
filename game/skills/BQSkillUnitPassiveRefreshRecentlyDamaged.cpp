/*
 * Registers itself with its unit at init and clears the unit's recently-damaged flag at each
 * start.
 */
#include "game/skills/BQSkillUnitPassiveRefreshRecentlyDamaged.h"

#include "game/entities/BQUnit.h"

bool BQSkillUnitPassiveRefreshRecentlyDamaged::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _overrideOtherSkill = true;
    if (_ownerUnit != nullptr) _ownerUnit->setRecentlyDamagedSkill(this);
    return true;
}

void BQSkillUnitPassiveRefreshRecentlyDamaged::start()
{
    if (_ownerUnit == nullptr) return;
    _ownerUnit->setRecentlyDamaged(false);
    // The base start is not called here, so the cooldown has to be restarted by hand.
    resetCooldown();
}
