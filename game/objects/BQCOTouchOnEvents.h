// BQCOTouchOnEvents: a touchable object that shows itself after random pauses, maybe at a random place and
// flipped, and can be tapped only while its event animation plays; a tapped showing ends with its end
// animation and achievement progress (and may remove it), an untapped one with its not-touched animation.
#pragma once

#include "game/objects/BQCOTouch.h"

#include <string>
#include <vector>

class BQCOTouchOnEvents : public BQCOTouch {
public:
    ~BQCOTouchOnEvents() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void appear() override;
    void onTouch() override;
    // The end of a showing, from the last step of its sequence.
    virtual void leave();

    bool isTouched() const { return _touched; }

private:
    // A wait drawn between the cooldown bounds.
    engine::FiniteTimeAction* cooldownWait() const;

    bool _touched = false;
    std::string _eventAnimation;
    std::string _notTouchedAnimation;
    std::string _endAnimation;
    bool _randomFlip = false;
    float _cooldownLow = 0.0f;
    float _cooldownHigh = 0.0f;
    std::vector<engine::Vec2> _randomPositions;
};
