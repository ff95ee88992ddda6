// BQSkillUnitAnimationRangeOnDistances: a ranged skill whose targets must lie within a horizontal and a
// vertical distance band from the owner.
#pragma once

#include "game/skills/BQSkillUnitAnimationRange.h"

class BQSkillUnitAnimationRangeOnDistances : public BQSkillUnitAnimationRange {
public:
    // The range init, then the four band bounds.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The range test, then |dx| and |dy| inside their bands, bounds included.
    bool isValidTarget(BQUnit* unit) override;

private:
    float _minHorizontal = 0.0f;
    float _maxHorizontal = 0.0f;
    float _minVertical = 0.0f;
    float _maxVertical = 0.0f;
};
