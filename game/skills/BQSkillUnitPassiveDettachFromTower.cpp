/*
 * Empties the dying unit's seat through the tower's own attach skill, and answers true on each
 * path, so that this skill never holds the death back.
 */
#include "game/skills/BQSkillUnitPassiveDettachFromTower.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillTowerAttachUnit.h"

bool BQSkillUnitPassiveDettachFromTower::onDeath(bool /*byAttack*/)
{
    BQTower* tower = _ownerUnit != nullptr ? _ownerUnit->getTower() : nullptr;
    if (tower == nullptr) return true;
    BQSkill* skill = tower->getSkill(BQUtils::getValue(_settings, "skill_id").asString());
    if (auto* attach = dynamic_cast<BQSkillTowerAttachUnit*>(skill)) attach->detachUnit();
    return true;
}
