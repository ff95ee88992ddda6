// BQSkillUnitBossDeath ("boss_death"): the boss's death ends the fight: its army dies, spawning stops and,
// with "win_level_delay", the level is won that long after.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitBossDeath : public BQSkill {
public:
    bool onDeath(bool byAttack) override;
};
