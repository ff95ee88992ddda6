// BQCOTouchDwarfBossDeco: a stage decoration idling with one of two random gestures every few seconds; a
// tap makes it run, then it idles again.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQCOTouchDwarfBossDeco : public BQCOTouch {
public:
    ~BQCOTouchDwarfBossDeco() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;
    // "anim1" or "anim2" at even odds, then a pause of 3 to 7 whole seconds, then again.
    void playRandomIdle();
};
