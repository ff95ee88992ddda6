/*
 * Places an object whose lifetime and unit modifiers are both timed from the level's duration,
 * written into a local copy of its settings before placing.
 */
#include "game/skills/heroes/BQSkillUltimateHeroEiskalt.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/skills/heroes/BQUltimateSummons.h"

using engine::Value;
using engine::ValueMap;

void BQSkillUltimateHeroEiskalt::startUltimate()
{
    const float duration = valueForLevel("duration");
    const float transition = BQUtils::getValue(_settings, "delay_tranistion").asFloat();
    ValueMap object = BQUltimateSummons::resolveObject(this, "object", listLevel());
    if (object.empty()) return;
    // With a duration of 5 and a transition of 1, the object lasts 6 seconds and its modifiers 5.
    object["duration"] = Value(duration + transition);
    const Value& modifier = BQUtils::getValue(object, "modifier_units");
    // When the entry is not a map, a new one holding just the duration takes its place.
    ValueMap units = modifier.getType() == Value::Type::MAP ? modifier.asValueMap() : ValueMap();
    units["duration"] = Value(duration);
    object["modifier_units"] = Value(units);
    BQUltimateSummons::placeObject(this, object, _targetPoint, true, _ownerUnit,
                                   BQUltimateSummons::ownLayer(this, "object"));
}
