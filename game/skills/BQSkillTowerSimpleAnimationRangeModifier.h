// BQSkillTowerSimpleAnimationRangeModifier: a tower attack that lays a modifier on its target at the action
// moment instead of firing a projectile; it only aims at units that take the modifier and will still be in
// reach a moment later.
#pragma once

#include "game/skills/BQSkillTowerSimpleAnimationRange.h"

class BQSkillTowerSimpleAnimationRangeModifier : public BQSkillTowerSimpleAnimationRange {
public:
    ~BQSkillTowerSimpleAnimationRangeModifier() override;

    // The tower skills' filter; the unit accepts the "modifier" (its "id" is not among the unit's excluded
    // ones); where the unit will be 0.7 s ahead lies inside the range band round the tower's base.
    bool isValidTarget(BQUnit* unit) override;
    // The "modifier" on the fixed target's unit at the skill's level, from the player's side.
    void execAction() override;
};
