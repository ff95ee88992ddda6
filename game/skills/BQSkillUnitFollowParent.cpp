#include "game/skills/BQSkillUnitFollowParent.h"

#include "game/entities/BQUnit.h"

BQUnit* BQSkillUnitFollowParent::getParentUnit() const
{
    return _leaderSkill != nullptr ? dynamic_cast<BQUnit*>(_leaderSkill->getOwner()) : nullptr;
}
