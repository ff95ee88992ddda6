// BQModifierOverTImeArmorDamage ("damage_armor_over_time"): every tick takes armour off the carrying unit,
// for good.
#pragma once

#include "game/modifiers/BQModifierOverTime.h"

class BQModifierOverTImeArmorDamage : public BQModifierOverTime {
public:
    // The base values, then "armor_damage" for the level (0 when absent).
    void loadLevelData(int level) override;
    // The armour of "armor_type" (0 armour, 1 magic armour) drops by "armor_damage", kept within 0 to 100,
    // on units whose armour may change.
    void onTick() override;
};
