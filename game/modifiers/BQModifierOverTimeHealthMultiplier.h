// BQModifierOverTimeHealthMultiplier ("overtime_health_mult"): while its unit fights, its health and max
// health grow by "multiplier_per_tick" a tick up to "total_ticks" stacks.
#pragma once

#include "game/modifiers/BQModifierOverTimeFighting.h"

class BQModifierOverTimeHealthMultiplier : public BQModifierOverTimeFighting {
public:
    // Health and max health times the factor, truncated; the bars take both.
    void applyMultiplier() override;
    // Health divided by the factor rounded up, max health truncated; the bars take both.
    void removeMultiplier() override;
};
