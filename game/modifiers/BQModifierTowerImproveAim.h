// BQModifierTowerImproveAim ("tower_improve_aim"): the range multiplier shown by one pulsing effect node that
// stays where it was put.
#pragma once

#include "game/modifiers/BQModifierRangeMultiplier.h"

class BQModifierTowerImproveAim : public BQModifierRangeMultiplier {
public:
    // One node from "effect" ("effects" is not read), placed, in its "layer" or on the target, showing its
    // frame, started, and pulsing between scale 1.0 and 1.03 for as long as it lasts.
    void createEffects() override;
    // The node keeps the place it got at init.
    void moveEffects() override {}
};
