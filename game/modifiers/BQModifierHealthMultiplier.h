// BQModifierHealthMultiplier ("health_multiplier"): a unit's maximum health times "multiplier" while attached,
// its health raised in proportion; at removal both come back down in the same proportion.
#pragma once

#include "game/modifiers/BQModifier.h"

class BQModifierHealthMultiplier : public BQModifier {
public:
    // Units only, and a "multiplier" of 0 is refused (removal divides by the ratio); then the base init and
    // the new maximum (rounded up), the health in proportion, the health bar.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The base removal, then maximum and health divided by the ratio (cut toward zero, a quotient within a
    // hair of a whole number taken as that number), the health bar.
    void remove() override;

    float getMultiplier() const { return _multiplier; }
    double getHealthRatio() const { return _healthRatio; }

private:
    float _multiplier = 0.0f;
    // The new maximum over the old one, kept exact enough to give the old one back.
    double _healthRatio = 1.0;
};
