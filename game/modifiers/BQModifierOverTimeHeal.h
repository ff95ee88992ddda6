// BQModifierOverTimeHeal ("heal"): heals the carrying unit once when it is made, then every tick.
#pragma once

#include "game/modifiers/BQModifierOverTime.h"

class BQModifierOverTimeHeal : public BQModifierOverTime {
public:
    // The over-time init, then one heal of the first present of "healing_points", "healing_percentage" of the
    // max health and "healing_custom_points" x "healing_custom_points_percent" (truncated); none without them.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The base values, then "healing_points_tick" for the level.
    void loadLevelData(int level) override;
    // Heals "healing_points_tick" when present.
    void onTick() override;

private:
    int immediateHealing() const;
};
