// BQSkillUnitAnimationSwapUnit ("transform_unit"): once enough units of one kind stand in range, the caster's
// animation turns each of them (up to a limit) into a unit of another kind with the same share of health.
#pragma once

#include "game/skills/BQSkillUnitAnimation.h"

class BQSkillUnitAnimationSwapUnit : public BQSkillUnitAnimation {
public:
    // The animation base's init, then "min_units" and "max_units" (1 each by default).
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The skill conditions, then at least "min_units" valid units.
    bool canExecute() override;
    // Each valid unit, up to "max_units", replaced by "new_unit".
    void execAction() override;
    // The base test, the node name "unit_to_swap" and the position within "range" of the owner.
    bool isValidTarget(BQUnit* unit) override;

    // The replacement of one unit, added to the level with the old unit's share of health; the old unit leaves.
    BQUnit* transform(BQUnit* unit);

    int getMinUnits() const { return _minUnits; }
    int getMaxUnits() const { return _maxUnits; }

private:
    int _minUnits = 1;
    int _maxUnits = 1;
};
