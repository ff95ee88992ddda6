// BQCOWithAnimationScaleFadeOut: an effect that may appear late, plays one animation, scales in steps and
// fades to a chosen opacity, and removes itself once all of that is over.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOWithAnimationScaleFadeOut : public BQCommonObject {
public:
    // The common init, then every step is started, each after "delay_to_appear"; never refuses after the
    // common init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

private:
    // Starts the scale steps; answers their summed delays and durations.
    float startScaling(float appearDelay);
    // Starts the fade; answers its delay plus duration.
    float startFading(float appearDelay);
};
