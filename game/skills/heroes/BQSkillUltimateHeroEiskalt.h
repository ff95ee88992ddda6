// BQSkillUltimateHeroEiskalt ("ultimate_hero_eiskalt"): its object at the touched point; the object outlives the
// modifiers it hands out by "delay_tranistion" seconds.
#pragma once

#include "game/skills/heroes/BQSkillUltimate.h"

class BQSkillUltimateHeroEiskalt : public BQSkillUltimate {
public:
    void startUltimate() override;
};
