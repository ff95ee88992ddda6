// BQCOPathSegmentDecoGlow: a path decoration hidden until its segment is first entered, then pulsing between
// two opacities while units are inside and fading out when the last one has left.
#pragma once

#include "game/objects/BQCOPathSegmentDeco.h"

class BQCOPathSegmentDecoGlow : public BQCOPathSegmentDeco {
public:
    // The decoration's init, then hidden.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // Shown at "fade_min", pulsing to "fade_max" and back, each half "fade_time" long; whatever ran before
    // (a fade-out under way) is stopped.
    void activate() override;
    // A fade-out of "fade_time", then hidden.
    void deactivate() override;

private:
    float fadeTime() const;
};
