// BQSkillTowerSimpleAnimationRangeUpgradeable: a bought ranged attack that takes over from the tower's basic
// one: its first level stops the "range_basic" skill, and every level keeps it the tower's main skill.
#pragma once

#include "game/skills/BQSkillTowerSimpleAnimationRange.h"

class BQSkillTowerSimpleAnimationRangeUpgradeable : public BQSkillTowerSimpleAnimationRange {
public:
    ~BQSkillTowerSimpleAnimationRangeUpgradeable() override;

    // The base level-up; reaching level 1 makes the owner's "range_basic" skill a dummy; then main.
    void levelUp() override;
};
