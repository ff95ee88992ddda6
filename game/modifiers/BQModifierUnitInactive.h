// BQModifierUnitInactive ("inactive"): takes its unit out of play while it lasts: disabled, its skills
// cancelled, and out of the info panel (and unselectable) when it was shown there.
#pragma once

#include "game/modifiers/BQModifier.h"

class BQModifierUnitInactive : public BQModifier {
public:
    // Refused (logged) on a target that is not a unit; otherwise the base init, then out of play, skills
    // cancelled, disabled; a selected unit leaves the info panel and holds selection off.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // Selection back to the unit's own value (when this held it), in play again, and enabled unless a stun
    // or another hold keeps it; then the base removal.
    void remove() override;

private:
    bool _heldSelection = false;
};
