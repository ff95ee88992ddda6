// BQHeroMammothAttackSpeedMultiplier ("hero_mammoth_attack_speed_multiplier"): the cooldowns of a hero's main
// skill and of its "whirlwind" skill times "multiplier" for the level; below 1 the hero attacks faster.
#pragma once

#include "game/modifiers/BQModifierChangedSkills.h"
#include "game/modifiers/BQModifierLevelledFactor.h"

class BQHeroMammothAttackSpeedMultiplier : public BQModifierLevelledFactor {
public:
    // The main skill, then the "whirlwind" skill, each when the unit has it.
    void applyMultiplier(float factor);
    // The same skills, main skill first.
    void removeMultiplier(float factor);

protected:
    void putFactorOn(float factor) override { applyMultiplier(factor); }
    void takeFactorOff(float factor) override { removeMultiplier(factor); }

private:
    BQModifierChangedSkills _changed;
};
