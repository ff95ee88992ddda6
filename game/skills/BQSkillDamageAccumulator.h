// BQSkillDamageAccumulator: a skill that keeps the amount of each hit on its owner, handed to it by the
// modifier that watches the owner's hits (the hero's reflecting melee skill strikes back with it).
#pragma once

class BQSkillDamageAccumulator {
public:
    virtual ~BQSkillDamageAccumulator() = default;
    virtual void setAccumulatedDamage(int damage) = 0;
};
