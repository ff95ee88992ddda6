// BQModifierInstantDamage ("instant_damage"): one hit on its unit as it is applied; never attached.
#pragma once

#include "game/modifiers/BQModifier.h"

class BQModifierInstantDamage : public BQModifier {
public:
    // Units only; the base init, then "damage" (or a draw between "damage_min" and "damage_max", both
    // included) dealt as "damage_type" through the unit's shields, factor and armour; instant.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The base, then "damage" for the level into the working settings.
    void loadLevelData(int level) override;
    // None: nothing would ever take them away again.
    void createEffects() override {}
};
