// BQSkillSwampMonsterMovement ("swamp_monster_walk"): the swamp monster's movement skill: its arrivals go to the
// swamp-monster tower that owns it.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillSwampMonsterMovement : public BQSkill {
public:
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The owner's tower's answer; false without a swamp-monster tower.
    bool handleMoveOrder() override;
};
