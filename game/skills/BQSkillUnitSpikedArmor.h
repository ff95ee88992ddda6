// BQSkillUnitSpikedArmor: armour spikes that return damage to every melee striker of their unit.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitSpikedArmor : public BQSkill {
public:
    // The base init; registers on its unit and never runs in the skill loop.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // "damage" into both bounds, else "damage_min" and "damage_max", at the level.
    void loadLevelData() override;

    // From level 1: the attacker takes a damage between the bounds.
    void reflectDamage(BQUnit* attacker);

    int getDamageMin() const { return _damageMin; }
    int getDamageMax() const { return _damageMax; }

protected:
    int _damageMin = 0;
    int _damageMax = 0;
    int _damageType = 0;
};
