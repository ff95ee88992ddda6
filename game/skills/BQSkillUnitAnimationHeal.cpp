/*
 * Narrows the area skill's target test and crowd test to units whose health is low enough, both by
 * way of needsHealing.
 */
#include "game/skills/BQSkillUnitAnimationHeal.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"

#include <cmath>

bool BQSkillUnitAnimationHeal::needsHealing(BQUnit* unit) const
{
    if (unit == nullptr) return false;
    const float share = BQUtils::getValue(_settings, "unit_health_percentage").asFloat();
    // With a share of 0.5 and a maximum of 25 the threshold is 13, so health 13 still qualifies.
    const long threshold = std::lround(share * static_cast<float>(unit->getMaxHealth()));
    return threshold >= unit->getHealth();
}

bool BQSkillUnitAnimationHeal::isValidTarget(BQUnit* unit)
{
    return BQSkillUnitAnimationMultipleTargetOnArea::isValidTarget(unit) && needsHealing(unit);
}

bool BQSkillUnitAnimationHeal::isInRange(BQUnit* unit, const engine::Vec2& center)
{
    return needsHealing(unit) && BQSkill::isInRange(unit, center);
}
