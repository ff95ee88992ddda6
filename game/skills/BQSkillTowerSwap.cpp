/*
 * Adds the skill to its owner tower's swap list, but only after the base init has succeeded.
 */
#include "game/skills/BQSkillTowerSwap.h"

#include "game/entities/BQTower.h"

bool BQSkillTowerSwap::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    setManualOnly();
    if (_ownerTower != nullptr) _ownerTower->addSwapSkill(this);
    return true;
}
