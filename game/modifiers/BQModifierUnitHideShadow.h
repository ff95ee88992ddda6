// BQModifierUnitHideShadow ("hide_shadow"): hides its unit's shadow while it lasts.
#pragma once

#include "game/modifiers/BQModifier.h"

class BQModifierUnitHideShadow : public BQModifier {
public:
    // Refused (logged) on a target that is not a unit; otherwise the base init, then the shadow hidden.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The shadow shown again, then the base removal.
    void remove() override;
};
