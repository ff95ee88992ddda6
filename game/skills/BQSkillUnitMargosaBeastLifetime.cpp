/*
 * Ends a hero's beast form either when its lifetime runs out, through start and revertForm, or
 * when it dies, through onDeath and restoreForm. Both look up the ultimate on the owner by its key
 * and skip the change of form when it is not there.
 */
#include "game/skills/BQSkillUnitMargosaBeastLifetime.h"

#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/heroes/BQSkillUltimateHeroMargosa.h"

bool BQSkillUnitMargosaBeastLifetime::canExecute()
{
    if (!BQSkillUnitPassiveLifetime::canExecute()) return false;
    // A lifetime that runs out during a move waits until the unit stops.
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
    if (auto* ultimate = dynamic_cast<BQSkillUltimateHeroMargosa*>(_owner->getSkillByKey(BQSkillUltimateHeroMargosa::kKey))) {
        ultimate->revertForm();
    }
}

bool BQSkillUnitMargosaBeastLifetime::onDeath(bool /*byAttack*/)
{
    // A beast that dies dies as the hero.
    if (isDummy() || _owner == nullptr) return true;
    if (auto* ultimate = dynamic_cast<BQSkillUltimateHeroMargosa*>(_owner->getSkillByKey(BQSkillUltimateHeroMargosa::kKey))) {
        ultimate->restoreForm();
    }
    return true;
}
