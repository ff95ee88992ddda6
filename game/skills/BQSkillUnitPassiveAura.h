// BQSkillUnitPassiveAura: at each cooldown, a modifier on up to "max_units" units in range of its owner, and a
// modifier on the owner itself, refreshed while the skill may fire or, inverted, applied at each firing.
#pragma once

#include "game/skills/BQSkill.h"

#include <climits>

class BQSkillUnitPassiveAura : public BQSkill {
public:
    // The base init, "max_units" and "inverted".
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions; a plain self modifier is refreshed each time they pass; then a valid unit in range.
    bool canExecute() override;
    // The cooldown restarts; the inverted self modifier (at the count of units in range with
    // "level_with_max"), then "modifier" on each valid unit in range, up to the most.
    void start() override;
    // The base test and inside the range band round the owner.
    bool isValidTarget(BQUnit* unit) override;

    int getMaxUnits() const { return _maxUnits; }
    bool isInverted() const { return _isInverted; }

private:
    int searchedArmy() const;

    int _maxUnits = INT_MAX;
    bool _isInverted = false;
};
