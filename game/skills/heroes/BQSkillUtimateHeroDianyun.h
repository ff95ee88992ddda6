// BQSkillUtimateHeroDianyun ("ultimate_hero_dianyun"): the storm hero calls its electric son down at the
// touched point; the son's shot count grows with the ultimate's level.
#pragma once

#include "game/skills/heroes/BQSkillUltimate.h"

class BQSkillUtimateHeroDianyun : public BQSkillUltimate {
public:
    // The son of "unit" at the point, at level + 1, with its "bullets_to_death" at level + 1.
    void startUltimate() override;
};
