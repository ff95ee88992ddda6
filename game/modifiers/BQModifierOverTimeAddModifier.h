// BQModifierOverTimeAddModifier ("add_modifier_overtime", and "add_modifier_overtime_heal", which builds the
// same: what it hands out lies in its description): makes its unit a travelling aura: every tick it hands its
// "modifier" description to the units of an army round it.
#pragma once

#include "game/modifiers/BQModifierOverTime.h"

class BQUnit;

class BQModifierOverTimeAddModifier : public BQModifierOverTime {
public:
    // The over-time init, then "target_army" (0: the other army than the carrier's, 1 its own, 2 both).
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The units of the army, in list order, each counting towards "max_targets" (0: all): those that do not
    // exclude the description's id, that the kind accepts and that stand in the "range" ellipse round the
    // carrier receive the description at level 1, checks on, with no source army.
    void onTick() override;
    // Whether a unit may receive; every unit here.
    virtual bool acceptsUnit(BQUnit* /*unit*/) { return true; }

    int getTargetArmyType() const { return _targetArmyType; }

protected:
    int _targetArmyType = 0;
};

