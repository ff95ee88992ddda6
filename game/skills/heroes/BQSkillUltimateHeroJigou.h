// BQSkillUltimateHeroJigou ("ultimate_hero_jigou"): its "ice" object at the touched point, on its own.
#pragma once

#include "game/skills/heroes/BQSkillUltimate.h"

class BQSkillUltimateHeroJigou : public BQSkillUltimate {
public:
    void startUltimate() override;
};
