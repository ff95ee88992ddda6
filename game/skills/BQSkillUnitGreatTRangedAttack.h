// BQSkillUnitGreatTRangedAttack: a ranged skill that only shoots at targets far enough to its owner's left.
#pragma once

#include "game/skills/BQSkillUnitAnimationRange.h"

class BQSkillUnitGreatTRangedAttack : public BQSkillUnitAnimationRange {
public:
    // The range test, then the target's floor x + "min_x_to_left_target" strictly left of the owner's.
    bool isValidTarget(BQUnit* unit) override;
};
