// BQSkillUnitMainData: the per-level stats of a unit that grows with an upgradeable skill. Each load of its level
// data multiplies the owner's speed, sets its walk style, adds armour and health and sets other skills' levels;
// nothing is undone at the next load. Never run by the skill loop.
#pragma once

#include "game/skills/BQSkill.h"

#include <string>

class BQSkillUnitMainData : public BQSkill {
public:
    // The base init (which loads the level's data at a level above 0), then a dummy.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base load, the level's values, then applied to the owner.
    void loadLevelData() override;

    float getSpeedFactor() const { return _speedFactor; }
    const std::string& getWalkPrefix() const { return _walkPrefix; }
    int getGainHealth() const { return _gainHealth; }

    // The health and armour its loads have given, put back on an owner whose health and armour of its level
    // were just set anew (at its init, after the skills' first load, and at every level change).
    void reapplyGains();

private:
    void applyToOwner();

    float _speedFactor = 1.0f;
    std::string _walkPrefix;
    int _gainHealth = 0;
    // What the loads have added so far: the health, and the armour an adding (not raising) skill added.
    int _healthGiven = 0;
    int _armorGiven = 0;
};
