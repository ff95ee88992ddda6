// BQModifierRangeMultiplier ("range_multiplier"): the range of its target's main skill and of its owned
// units' main skills, times "multiplier" for the level.
#pragma once

#include "game/modifiers/BQModifierChangedSkills.h"
#include "game/modifiers/BQModifierLevelledFactor.h"

class BQModifierRangeMultiplier : public BQModifierLevelledFactor {
public:
    // The target's main skill, then its owned units' main skills; objects without one are skipped.
    void applyMultiplier(float factor);
    // Exactly the skills changed, owned units' first; skills of units gone from the level are skipped.
    void removeMultiplier(float factor);

protected:
    void putFactorOn(float factor) override { applyMultiplier(factor); }
    void takeFactorOff(float factor) override { removeMultiplier(factor); }

private:
    BQModifierChangedSkills _changed;
};
