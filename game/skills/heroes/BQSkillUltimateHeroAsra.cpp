/*
 * Moves the target point onto a path and places the configured object there; when no path point is
 * found for the touch, the ultimate places nothing.
 */
#include "game/skills/heroes/BQSkillUltimateHeroAsra.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/skills/heroes/BQUltimateSummons.h"

void BQSkillUltimateHeroAsra::startUltimate()
{
    if (!BQUltimateSummons::snapToPath(this, _targetPoint, 25.0f, true, _targetPoint)) return;
    const engine::ValueMap object = BQUltimateSummons::resolveObject(this, "object", listLevel());
    BQUltimateSummons::placeObject(this, object, _targetPoint, true, _ownerUnit,
                                   BQUtils::getValue(object, "layer").asString());
}
