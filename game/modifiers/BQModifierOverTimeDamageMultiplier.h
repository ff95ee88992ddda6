// BQModifierOverTimeDamageMultiplier ("overtime_damage_mult"): while its unit fights, the damage it deals
// grows by "multiplier_per_tick" a tick up to "total_ticks" stacks.
#pragma once

#include "game/modifiers/BQModifierOverTimeFighting.h"

class BQModifierOverTimeDamageMultiplier : public BQModifierOverTimeFighting {
public:
    // The damage multiplier times the factor.
    void applyMultiplier() override;
    // The damage multiplier divided by the factor.
    void removeMultiplier() override;
};
