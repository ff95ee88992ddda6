#include "game/skills/BQSkillUnitHeroDinayunRespawn.h"

#include "game/entities/BQUnit.h"

void BQSkillUnitHeroDinayunRespawn::startRespawn()
{
    BQSkillUnitRespawn::startRespawn();
    // Only the storm-dragon hero has a body to reassemble; any other owner comes back as it is.
    if (_ownerUnit != nullptr) _ownerUnit->playRespawnEffect();
}
