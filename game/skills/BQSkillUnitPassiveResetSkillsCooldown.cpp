/*
 * Runs the inherited reset lists as its whole action.
 */
#include "game/skills/BQSkillUnitPassiveResetSkillsCooldown.h"

void BQSkillUnitPassiveResetSkillsCooldown::start()
{
    if (_owner == nullptr) return;
    resetSkillsOnStart();
}
