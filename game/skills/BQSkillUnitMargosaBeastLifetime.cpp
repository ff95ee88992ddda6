#include "game/skills/BQSkillUnitMargosaBeastLifetime.h"

#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillTrace.h"

bool BQSkillUnitMargosaBeastLifetime::canExecute()
{
    if (!BQSkillUnitPassiveLifetime::canExecute()) return false;
    return _ownerUnit == nullptr || !_ownerUnit->isMoving();
}

void BQSkillUnitMargosaBeastLifetime::start()
{
    if (_owner == nullptr) return;
    BQSkillTrace::record(this, "start");
    _owner->setEnabled(false);
    _owner->cancelAllSkills(true);
    if (_ownerUnit != nullptr) {
        _ownerUnit->setInactive(true);
        _ownerUnit->setCanBeTargeted(false);
    }
    _owner->removeAllModifiers();
    _owner->setCurrentSkill(this);
    // The hero's ultimate, which would turn the beast back into the hero, does not exist yet.
}

bool BQSkillUnitMargosaBeastLifetime::onDeath(bool /*byAttack*/)
{
    // Restoring the hero is the ultimate's, which does not exist yet.
    return true;
}
