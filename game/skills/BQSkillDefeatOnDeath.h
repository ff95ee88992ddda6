// BQSkillDefeatOnDeath ("defeat_on_death"): the owner's death costs the player every life left, after
// "delay" seconds.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillDefeatOnDeath : public BQSkill {
public:
    // The wait runs on the level itself: the owner's own nodes may go with its body before it ends.
    bool onDeath(bool byAttack) override;
};
