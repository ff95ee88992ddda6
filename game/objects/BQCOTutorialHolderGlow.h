// BQCOTutorialHolderGlow: the pulsing glow the tutorial puts over a holder, an enemy or an interface element
// and takes away when its step is done.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOTutorialHolderGlow : public BQCommonObject {
public:
    // The common init, then the "single_frame" when given, a fade-in from transparent and the endless pulse
    // (smaller with "big_scale"); never refuses after the common init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // Fades out, then leaves its parent with clean-up.
    void dismiss();

    static constexpr float kFadeTime = 0.33f;
    static constexpr float kBigPulse = 1.013f;
    static constexpr float kPulse = 1.077f;
    static constexpr float kPulseLow = 0.98f;
};
