// BQCOTouchGollum: a ring on the ground; a tap brings its owner out, a tap while he comes out makes him take
// the ring, and further taps make him grumble until the last sends him into the lava, for the touch
// achievement.
#pragma once

#include "game/objects/BQCOTouch.h"

#include <string>

class BQCOTouchGollum : public BQCOTouch {
public:
    ~BQCOTouchGollum() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;
    // "out" (the ring lies there), "appear" (he is coming out), "taked" (he has the ring).
    virtual std::string getState() const { return _state; }
    virtual void setState(std::string state) { _state = std::move(state); }

    // When the ring animation ends: a smaller tap area while he comes out.
    void gollumAppears();
    void onGollumOut();
    // The insets of "touch_offset" again.
    void restoreTouchOffset();

    int getTapsLeft() const { return _tapsLeft; }

private:
    std::string _state;
    bool _ringGrabbed = false;
    int _tapsLeft = 0;
};
