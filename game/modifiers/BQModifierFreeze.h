// BQModifierFreeze ("freeze"): a stun that tints its unit icy while it lasts.
#pragma once

#include "game/modifiers/BQModifierStun.h"

class BQModifierFreeze : public BQModifierStun {
public:
    // The stun's init, then the icy tint from a mix of 0.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The mix rises by 1.5 a second up to 0.65.
    void update() override;
    // The tint goes as soon as the end begins, while the end effects still play.
    void customRemove() override;
    // The tint goes with the effects.
    void removeEffects() override;

    float getFreezeMix() const { return _freezeMix; }

private:
    float _freezeMix = 0.0f;
};
