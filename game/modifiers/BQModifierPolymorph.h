// BQModifierPolymorph ("polymorph"): turns a unit into a unit of another type where it stands, at once or
// when its time runs out; the new unit takes over health, gold and gems as configured and may carry
// modifiers of its own (a nested "polymorph" turns it back into the old type).
#pragma once

#include "game/modifiers/BQModifier.h"

#include <string>

class BQModifierPolymorph : public BQModifier {
public:
    virtual std::string getNewUnit() const { return _newUnit; }
    virtual void setNewUnit(std::string key) { _newUnit = std::move(key); }

    // Refused (logged with "ERROR: ") on a target that is not a unit, for a "new_unit" that names no unit
    // type, and without "new_unit" when there is no time to be told one; refused (logged) on a boss or a unit
    // that carries a scene of its level, whose state a new unit of its type would not have; the change at once
    // without "duration" (the modifier is then never attached).
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The change, then the base end.
    void customRemove() override;

    // The new unit in the old one's place; the old one leaves play without rewards. Nothing (logged) when the
    // key names no unit type.
    void transform();

    // A turn back gives the unit the health it had when it was changed, less the same share as its changed form
    // lost: that health and maximum, and the form's health as it began.
    void setReturnHealth(int health, int maxHealth, int formHealth);

private:
    std::string _newUnit;
    int _returnHealth = 0;
    int _returnMaxHealth = 0;
    int _formHealth = 0;
};
