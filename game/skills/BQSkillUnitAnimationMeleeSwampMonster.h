// BQSkillUnitAnimationMeleeSwampMonster: the swamp monster's plain blow; a kill feeds the monster.
#pragma once

#include "game/skills/BQSkillUnitAnimationMelee.h"

class BQSkillUnitAnimationMeleeSwampMonster : public BQSkillUnitAnimationMelee {
public:
    // The melee's, then the owner's "swamp_monster_carnivore" heals it when the unit died.
    void onOwnerDamaged(BQUnit* damagedUnit, int damage) override;
};
