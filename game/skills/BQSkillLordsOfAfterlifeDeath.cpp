/*
 * Hands the dying owner to the stored handler, if there is one, and returns true either way.
 */
#include "game/skills/BQSkillLordsOfAfterlifeDeath.h"

bool BQSkillLordsOfAfterlifeDeath::onDeath(bool /*byAttack*/)
{
    if (_lordsController && _ownerUnit != nullptr) _lordsController(_ownerUnit);
    return true;
}
