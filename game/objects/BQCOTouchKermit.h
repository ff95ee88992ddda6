// BQCOTouchKermit: a frog that taps its foot now and then and takes a drink at each tap, every drink giving
// the touch achievement.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQCOTouchKermit : public BQCOTouch {
public:
    ~BQCOTouchKermit() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;
    // The foot cycle: "foot", the still pose, a random wait; again.
    void appear() override;

private:
    float _cooldownLow = 0.0f;
    float _cooldownHigh = 0.0f;
};
