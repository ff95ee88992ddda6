// BQModifierUnitInvisible ("invisible"): hides its unit and removes its other modifiers but those listed in
// "modifiers_not_remove".
#pragma once

#include "game/modifiers/BQModifier.h"

class BQModifierUnitInvisible : public BQModifier {
public:
    // Refused (logged) on a target that is not a unit; otherwise the base init, the unit hidden, and every
    // other modifier removed but the listed ones.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The unit shown again, then the base removal.
    void remove() override;
};
