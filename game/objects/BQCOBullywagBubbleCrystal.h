// BQCOBullywagBubbleCrystal: a crystal the player taps once it has cooled down: it pulses three times, each
// pulse giving its modifier to the player's units on the ground in its range.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQUnit;

class BQCOBullywagBubbleCrystal : public BQCOTouch {
public:
    static constexpr float kPulseGap = 0.333f;

    // The touchable init, then the first cooldown (taps off).
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // Taps off, the range shows, "shoot" then the cooldown, the "fx", and three pulses 0.333 s apart.
    void onTouch() override;

    // "cooldown" for ever, ready after "cooldown" whole seconds.
    void startCooldown();
    // Taps on, "ready" for ever.
    void onReady();
    // "modifier" at level 1 to each living player unit on the ground in range, up to "max_targets" (0: all).
    void pulse();
    bool isInRange(BQUnit* unit) const;
};
