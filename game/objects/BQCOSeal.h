// BQCOSeal: a seal that comes out after a random wait and claps now and then; a tap between claps sends it
// back in, and it comes out again later. No reward.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQCOSeal : public BQCOTouch {
public:
    ~BQCOSeal() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;

    // Shown, "out", then claps after waits.
    void emerge();
    void clap();

private:
    float _appearLow = 0.0f;
    float _appearHigh = 0.0f;
    float _clapLow = 0.0f;
    float _clapHigh = 0.0f;
};
