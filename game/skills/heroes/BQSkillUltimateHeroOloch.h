// BQSkillUltimateHeroOloch ("ultimate_hero_oloch"): its object on the path node nearest the touched point, at
// level + 1, aimed at that node.
#pragma once

#include "game/skills/heroes/BQSkillUltimate.h"

class BQSkillUltimateHeroOloch : public BQSkillUltimate {
public:
    void startUltimate() override;
};
