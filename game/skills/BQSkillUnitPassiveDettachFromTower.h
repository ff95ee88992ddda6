// BQSkillUnitPassiveDettachFromTower ("deattach_on_death"): a crew unit's death frees its seat on the tower's
// attach skill named by "skill_id".
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitPassiveDettachFromTower : public BQSkill {
public:
    // No tower, no such skill or one of another kind: nothing changes.
    bool onDeath(bool byAttack) override;
};
