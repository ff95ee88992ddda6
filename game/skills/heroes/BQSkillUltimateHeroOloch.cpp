/*
 * Snaps the touched point to the path and places the object resolved for the list level on that
 * node.
 */
#include "game/skills/heroes/BQSkillUltimateHeroOloch.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/skills/heroes/BQUltimateSummons.h"

void BQSkillUltimateHeroOloch::startUltimate()
{
    engine::Vec2 point;
    // The target point stays as touched.
    if (!BQUltimateSummons::snapToPath(this, _targetPoint, 10.0f, true, point)) return;
    const engine::ValueMap object = BQUltimateSummons::resolveObject(this, "object", listLevel());
    // The layer is the resolved object's own "layer" setting.
    BQUltimateSummons::placeObject(this, object, point, true, _ownerUnit,
                                   BQUtils::getValue(object, "layer").asString());
}
