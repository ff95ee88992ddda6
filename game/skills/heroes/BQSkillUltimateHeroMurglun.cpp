/*
 * Snaps the touched point to the path, resolves the object for the list level and places it there
 * with an "origin" offset worked out from the snapped point.
 */
#include "game/skills/heroes/BQSkillUltimateHeroMurglun.h"

#include "game/entities/BQUnit.h"
#include "game/skills/heroes/BQUltimateSummons.h"

using engine::Value;
using engine::ValueMap;

ValueMap BQSkillUltimateHeroMurglun::originFor(const engine::Vec2& point)
{
    // For the point (300, 418) the height is 400 and the side 200; at x 700 the side would be
    // -200.
    const float height = kOriginHeight - point.y;
    const float side = height / 2.0f;
    return ValueMap{{"x", Value(point.x > kMiddleX ? -side : side)}, {"y", Value(height)}};
}

void BQSkillUltimateHeroMurglun::startUltimate()
{
    if (!BQUltimateSummons::snapToPath(this, _targetPoint, 25.0f, true, _targetPoint)) return;
    ValueMap object = BQUltimateSummons::resolveObject(this, "object", listLevel());
    if (object.empty()) return;
    object["origin"] = Value(originFor(_targetPoint));
    BQUltimateSummons::placeObject(this, object, _targetPoint, true, _ownerUnit,
                                   BQUltimateSummons::ownLayer(this, "object"));
}
