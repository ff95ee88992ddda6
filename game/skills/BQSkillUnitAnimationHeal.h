// BQSkillUnitAnimationHeal: the area skill of a healer: only units at or below a share of their maximum
// health are its targets; its "modifier" does the healing.
#pragma once

#include "game/skills/BQSkillUnitAnimationMultipleTargetOnArea.h"

class BQSkillUnitAnimationHeal : public BQSkillUnitAnimationMultipleTargetOnArea {
public:
    // The area's test and the unit needs healing.
    bool isValidTarget(BQUnit* unit) override;
    // The crowd test: the unit needs healing and lies within the skill's crowd range.
    bool isInRange(BQUnit* unit, const engine::Vec2& center) override;

    // Health at most "unit_health_percentage" of the maximum, the share rounded half away from zero.
    bool needsHealing(BQUnit* unit) const;
};
