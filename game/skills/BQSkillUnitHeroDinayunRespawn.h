// BQSkillUnitHeroDinayunRespawn ("dinayun_respawn"): the respawn of the storm-dragon hero, whose body
// reassembles as it comes back.
#pragma once

#include "game/skills/BQSkillUnitRespawn.h"

class BQSkillUnitHeroDinayunRespawn : public BQSkillUnitRespawn {
public:
    // The common return, then the reassembly on an owner that has one.
    void startRespawn() override;
};
