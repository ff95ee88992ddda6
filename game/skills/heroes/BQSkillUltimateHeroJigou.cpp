/*
 * Resolves the "ice" object for the level and places it at the touched point without an owning
 * unit.
 */
#include "game/skills/heroes/BQSkillUltimateHeroJigou.h"

#include "game/skills/heroes/BQUltimateSummons.h"

void BQSkillUltimateHeroJigou::startUltimate()
{
    BQUltimateSummons::placeObject(this, BQUltimateSummons::resolveObject(this, "ice", listLevel()), _targetPoint,
                                   false, nullptr, BQUltimateSummons::ownLayer(this, "ice"));
}
