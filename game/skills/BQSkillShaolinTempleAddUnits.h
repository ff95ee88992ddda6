// BQSkillShaolinTempleAddUnits ("shaolin_monks"): a skill of the temple; every level-up adds one monk that the
// temple hosts under its animation node.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillShaolinTempleAddUnits : public BQSkill {
public:
    // The base level-up, then one monk of "unit" "key" at "unit" "position", of the temple's army; a "unit"
    // without either entry adds none ("ERROR: " line).
    void levelUp() override;
};
