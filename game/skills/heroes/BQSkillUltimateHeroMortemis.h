// BQSkillUltimateHeroMortemis ("ultimate_hero_mortemis"): a unit of the hero's army at the touched point whose
// melee strikes harder with the ultimate's level.
#pragma once

#include "game/skills/heroes/BQSkillUltimate.h"

class BQSkillUltimateHeroMortemis : public BQSkillUltimate {
public:
    void startUltimate() override;
};
