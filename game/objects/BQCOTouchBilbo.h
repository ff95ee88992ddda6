// BQCOTouchBilbo: now and then comes in and plays its "loop" a set number of times, the only time it takes a
// tap; a tap sends it out with its scene and three sounds and gives the touch achievement. It reacts once.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQCOTouchBilbo : public BQCOTouch {
public:
    ~BQCOTouchBilbo() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;

    // A random wait, then a visit.
    void scheduleReveal();
    void reveal();
};
