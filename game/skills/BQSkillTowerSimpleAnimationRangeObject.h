// BQSkillTowerSimpleAnimationRangeObject: a tower attack that places a level object at its target instead
// of firing a projectile; the search, animations and timing are the ranged tower skill's.
#pragma once

#include "game/skills/BQSkillTowerSimpleAnimationRange.h"

class BQSkillTowerSimpleAnimationRangeObject : public BQSkillTowerSimpleAnimationRange {
public:
    ~BQSkillTowerSimpleAnimationRangeObject() override;

    // The tower skills' filter, then where the unit will be 0.7 s ahead inside the range band round the
    // tower's base.
    bool isValidTarget(BQUnit* unit) override;
    // The "object" at the target's position named by "target_position_type", at the skill's level, into the
    // layer its settings name.
    void execAction() override;
};
