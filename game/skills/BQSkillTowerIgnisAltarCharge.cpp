/*
 * Hands the altar's charge over to outside starts by adding setManualOnly() after the base finish.
 */
#include "game/skills/BQSkillTowerIgnisAltarCharge.h"

void BQSkillTowerIgnisAltarCharge::finish()
{
    BQSkillSimpleAnimation::finish();
    setManualOnly();
}
