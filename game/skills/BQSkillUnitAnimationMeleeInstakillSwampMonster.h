// BQSkillUnitAnimationMeleeInstakillSwampMonster: the swamp monster's instant kill; a kill feeds the monster.
#pragma once

#include "game/skills/BQSkillUnitAnimationMeleeInstakill.h"

class BQSkillUnitAnimationMeleeInstakillSwampMonster : public BQSkillUnitAnimationMeleeInstakill {
public:
    // The melee's, then the owner's "swamp_monster_carnivore" heals it when the unit died.
    void onOwnerDamaged(BQUnit* damagedUnit, int damage) override;
};
