// BQModifierLayer ("modifier_layer"): moves its unit to another gameplay layer and z order while it lasts
// ("layer", "z"), and at its end to "layer_out" and "z_out"; the unit's running actions go on.
#pragma once

#include "game/modifiers/BQModifier.h"

#include <string>

class BQModifierLayer : public BQModifier {
public:
    // Refused (logged) on a target that is not a unit; otherwise the base init, then the unit into "layer"
    // (absent: the entities layer) at "z".
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The unit into "layer_out" (absent: the entities layer) at "z_out", then the base removal.
    void remove() override;

private:
    // The unit leaves its parent without clean-up for the layer; a name that is no layer leaves it there
    // (logged).
    void moveUnit(const std::string& layer, int z);
};
