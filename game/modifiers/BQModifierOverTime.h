// BQModifierOverTime: a modifier with a tick: its kind's effect fires on the first update and then every
// "tick_time" seconds while the modifier runs; meant for unit targets.
#pragma once

#include "game/modifiers/BQModifier.h"

class BQModifierOverTime : public BQModifier {
public:
    // Refused (logged with "ERROR: ") on a target that is not a unit, before anything is made; otherwise the
    // base init, then the tick time from "tick_time" and the first tick due at once.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // Counts down by the last step time; at 0 or below, a tick and, when rearming, the full tick time again
    // (what went below 0 is not carried over).
    void update() override;
    // The kind's effect of one tick; nothing here.
    virtual void onTick() {}

    float getTickTime() const { return _tickTime; }
    float getTimeToNextTick() const { return _timeToNextTick; }

protected:
    float _tickTime = 0.0f;
    float _timeToNextTick = 0.0f;
    bool _rearm = true;
};
