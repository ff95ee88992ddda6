// BQSkillUnitFollowParent: the skill that keeps a companion unit with the unit it follows, the owner of its
// leader skill.
#pragma once

#include "game/skills/BQSkill.h"

class BQUnit;

class BQSkillUnitFollowParent : public BQSkill {
public:
    // Not retained: the leader's owner outlives its companions.
    virtual BQSkill* getLeaderSkill() const { return _leaderSkill; }
    virtual void setLeaderSkill(BQSkill* skill) { _leaderSkill = skill; }
    // The unit followed: the leader skill's owner; null without a leader or when it is not a unit.
    BQUnit* getParentUnit() const;

private:
    BQSkill* _leaderSkill = nullptr;
};
