/*
 * Registers itself in init as its unit's movement skill, then passes move orders on to the unit's
 * tower.
 */
#include "game/skills/BQSkillSwampMonsterMovement.h"

#include "game/entities/BQTowerSwampMonster.h"
#include "game/entities/BQUnit.h"

bool BQSkillSwampMonsterMovement::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    if (_ownerUnit != nullptr) _ownerUnit->setMovementSkill(this);
    return true;
}

bool BQSkillSwampMonsterMovement::handleMoveOrder()
{
    // Looked up again on each order, so no tower pointer is kept here.
    auto* tower = _ownerUnit != nullptr ? dynamic_cast<BQTowerSwampMonster*>(_ownerUnit->getTower()) : nullptr;
    return tower != nullptr && tower->onMonsterArrived();
}
