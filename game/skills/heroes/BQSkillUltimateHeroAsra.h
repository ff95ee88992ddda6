// BQSkillUltimateHeroAsra ("ultimate_hero_asra"): its object on the path node nearest the touched point, which becomes
// the target point, at level + 1.
#pragma once

#include "game/skills/heroes/BQSkillUltimate.h"

class BQSkillUltimateHeroAsra : public BQSkillUltimate {
public:
    void startUltimate() override;
};
