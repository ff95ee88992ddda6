// BQSkillUnitSelfDamageOverTime: at each cooldown the owner hurts itself, unreduced by armour.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitSelfDamageOverTime : public BQSkill {
public:
    // The cooldown restarts and the owner takes the damage; a death by it stops the owner's skills at once.
    void start() override;
    // The base level data and "damage_over_time" of the level.
    void loadLevelData() override;

    int getSelfDamage() const { return _selfDamage; }

private:
    int _selfDamage = 0;
};
