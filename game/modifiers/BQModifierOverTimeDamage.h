// BQModifierOverTimeDamage ("damage_over_time"): every tick hurts the carrying unit, with blood while it
// lives and an achievement and a comic pop when the tick kills it.
#pragma once

#include "game/modifiers/BQModifierOverTime.h"

class BQModifierOverTimeDamage : public BQModifierOverTime {
public:
    // The base values, then "damage" and "hp_damage_factor" for the level.
    void loadLevelData(int level) override;
    // "hp_damage_factor" x the max health (truncated), else "damage", through the unit's damage; then blood
    // on a survivor that was hurt, or the achievement and the pop on a unit the tick killed.
    void onTick() override;
};
