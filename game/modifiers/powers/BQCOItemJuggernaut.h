// BQCOItemJuggernaut: the juggernaut item: a juggernaut falls from above the screen onto the tapped point,
// lands with a sound, a shake and a blow to the enemies around, and stays as an allied unit.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOItemJuggernaut : public BQCommonObject {
public:
    static constexpr float kFallTime = 0.3f;
    // The fall starts 100 points above the 768-point design height, whatever the frame's height.
    static constexpr float kDesignHeight = 768.0f;
    static constexpr float kStartAbove = 100.0f;

    // The common init, then the falling sprite and the landing after 0.3 s.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // Sound, shake, the blow, the "juggernaut" unit, and the object leaves.
    void onLanded();

    const engine::Vec2& getLandingPoint() const { return _landing; }

private:
    engine::Vec2 _landing;
};
