// BQSkillDefeatOnDeath ("defeat_on_death"): the owner's death costs the player every life left, after
// "delay" seconds. Before its "wave_start" it sleeps like any skill, and the death is an ordinary one.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillDefeatOnDeath : public BQSkill {
public:
    // The wait runs on the level itself: the owner's own nodes may go with its body before it ends.
    bool onDeath(bool byAttack) override;
};
