/*
 * Narrows a ranged skill to units inside a horizontal and a vertical distance band, on top of the
 * inherited range test. init reads the bounds and isValidTarget measures each unit against them.
 */
#include "game/skills/BQSkillUnitAnimationRangeOnDistances.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQTarget.h"

#include <cmath>

bool BQSkillUnitAnimationRangeOnDistances::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkillUnitAnimationRange::init(owner, std::move(settings))) return false;
    _minHorizontal = BQUtils::getFloat(_settings, "min_horizontal", 0.0f);
    _maxHorizontal = BQUtils::getValue(_settings, "max_horizontal").asFloat();
    _minVertical = BQUtils::getFloat(_settings, "min_vertical", 0.0f);
    _maxVertical = BQUtils::getValue(_settings, "max_vertical").asFloat();
    return true;
}

bool BQSkillUnitAnimationRangeOnDistances::isValidTarget(BQUnit* unit)
{
    if (!BQSkillUnitAnimationRange::isValidTarget(unit)) return false;
    const engine::Vec2 point = _towardsFloor ? BQTarget::aimPoint(unit) : unit->getFloorPosition();
    const engine::Vec2 from = _owner->getEffectivePosition();
    // Absolute values make the band the same on both sides of the owner: with horizontal bounds 50
    // and 200, a dx of -120 passes and one of -30 fails, whatever dy is.
    const float dx = std::fabs(point.x - from.x);
    const float dy = std::fabs(point.y - from.y);
    return dx >= _minHorizontal && dx <= _maxHorizontal && dy >= _minVertical && dy <= _maxVertical;
}
