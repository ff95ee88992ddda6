// BQSkillTowerRangeModifier: a tower's passive that lays its "modifier" on the enemies in reach whenever its
// cooldown allows, at once and without becoming the tower's current skill, so the tower's attacks keep
// their turns.
#pragma once

#include "engine/foundation/Vector.h"
#include "game/skills/BQSkillTowerInstantPassive.h"

class BQSkillTowerRangeModifier : public BQSkillTowerInstantPassive {
public:
    ~BQSkillTowerRangeModifier() override;

    // The modifier on every listed target, else on the fixed one.
    void execAction() override;
    // The base conditions; the unit's floor point inside the range band round the tower's base; a unit that
    // refuses the modifier's id is left alone.
    bool isValidTarget(BQUnit* unit) override;
    // {"damage": {"min", "max"} of "damage", "cooldown", "range"}.
    engine::ValueMap getInfo() override;

protected:
    // The targets the action reaches: the listed ones, else the fixed one.
    engine::Vector<BQTarget*> actionTargets() const;
    // The modifier on the unit of each target still in play, at the skill's level, from the player's side.
    void applyTo(const engine::Vector<BQTarget*>& targets);
};
