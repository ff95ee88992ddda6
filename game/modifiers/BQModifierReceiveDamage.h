// BQModifierReceiveDamage ("receive_damage_multiplier"): every hit a unit takes times
// "damage_receive_multiplier" while attached.
#pragma once

#include "game/modifiers/BQModifier.h"

class BQModifierReceiveDamage : public BQModifier {
public:
    // Units only, and a factor of 0 for the level is refused (removal divides by it); then the base init
    // and the unit's received-damage multiplier times the factor.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The base, then the factor for the level into the working settings.
    void loadLevelData(int level) override;
    // Exactly the factor put on taken off, then the base removal.
    void remove() override;

    float getAppliedFactor() const { return _applied; }

private:
    // What init multiplied by: a later level's value may differ, and dividing by that would leave the unit's
    // factor off 1.
    float _applied = 0.0f;
};
