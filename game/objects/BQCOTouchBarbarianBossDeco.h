// BQCOTouchBarbarianBossDeco: a stage decoration that flinches at each of three taps, with an effect on the
// ground each time, and runs off at the third.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQCOTouchBarbarianBossDeco : public BQCOTouch {
public:
    ~BQCOTouchBarbarianBossDeco() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;
};
