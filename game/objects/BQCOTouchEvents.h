// BQCOTouchEvents: a touchable decoration that loops an idle animation, answers each tap with the tap
// animation and sounds of that tap, and at the configured tap plays its event, after which it takes no
// more taps (it may remove itself).
#pragma once

#include "game/objects/BQCOTouch.h"

#include <string>

class BQCOTouchEvents : public BQCOTouch {
public:
    ~BQCOTouchEvents() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;

    int getTapCounter() const { return _tapCounter; }
    const std::string& getCurrentTapAnimation() const { return _currentTapAnimation; }

private:
    // A plain name serves every tap; from a list of N, tap c takes entry max(c - 1, 0) while c < N.
    std::string chooseTouchAnimation() const;
    void playTapReaction();
    void playEndEvent();
    void loopIdle();

    int _tapCounter = 0;
    int _touchesForEvent = 1;
    std::string _currentTapAnimation;
    std::string _endAnimation;
    std::string _idleAnimation;
    bool _removeOnEnd = false;
    bool _oneTimeEvent = false;
};
