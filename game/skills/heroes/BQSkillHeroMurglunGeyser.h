// BQSkillHeroMurglunGeyser ("murglun_geyser"): seizes one enemy, stuns it, raises the geyser object under it
// and kills it outright a moment later when it is still alive.
#pragma once

#include "game/skills/BQSkillUnitAnimation.h"

class BQSkillHeroMurglunGeyser : public BQSkillUnitAnimation {
public:
    // The base conditions and one qualifying enemy.
    bool canExecute() override;
    // The base filter and the unit within range of the hero.
    bool isValidTarget(BQUnit* unit) override;
    // One unit by the search type: stun (level 1), geyser object, the kill after kKillDelay; experience always.
    void execAction() override;
    // The seized unit dies with "fx_instakill" when it is still there and alive.
    void finishTarget();

    static constexpr float kKillDelay = 0.266f;
};
