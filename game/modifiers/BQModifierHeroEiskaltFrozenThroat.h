// BQModifierHeroEiskaltFrozenThroat ("eiskalt_frozen_throat_slow"): the unit-data change of a hero's slowing
// attack, with an icy tint on the unit that deepens while it lasts.
#pragma once

#include "game/modifiers/BQModifierUnitMainData.h"

class BQModifierHeroEiskaltFrozenThroat : public BQModifierUnitMainData {
public:
    // The unit-data init, then the icy tint from a mix of 0.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The mix 1.5 a second deeper, up to 0.65.
    void update() override;
    // The base, then the tint let go.
    void customRemove() override;
    void removeEffects() override;

    float getFreezeMix() const { return _freezeMix; }

private:
    float _freezeMix = 0.0f;
};
