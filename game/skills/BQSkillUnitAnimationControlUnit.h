// BQSkillUnitAnimationControlUnit: a unit's cast of its modifier on the strongest unit (highest max health)
// inside its range band.
#pragma once

#include "game/skills/BQSkillUnitAnimation.h"

class BQSkillUnitAnimationControlUnit : public BQSkillUnitAnimation {
public:
    // The base conditions and one valid unit.
    bool canExecute() override;
    // Of at most 50 valid units the one of the highest max health takes the modifier; experience always.
    void execAction() override;
    // The base filter, then the band "range_min".."range" round the owner.
    bool isValidTarget(BQUnit* unit) override;

    // The unit, when still valid, takes "modifier" with the factory's checks skipped.
    void applyControl(BQUnit* unit);
};
