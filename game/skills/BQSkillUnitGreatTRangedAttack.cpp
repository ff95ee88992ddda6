/*
 * Narrows the inherited range test to targets on one side of the owner.
 */
#include "game/skills/BQSkillUnitGreatTRangedAttack.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"

bool BQSkillUnitGreatTRangedAttack::isValidTarget(BQUnit* unit)
{
    if (!BQSkillUnitAnimationRange::isValidTarget(unit)) return false;
    const float margin = static_cast<float>(BQUtils::getValue(_settings, "min_x_to_left_target").asInt());
    // With a margin of 50 and the owner at x 400, a target at 349 passes and one at 350 does not.
    return unit->getFloorPosition().x + margin < _owner->getFloorPosition().x;
}
