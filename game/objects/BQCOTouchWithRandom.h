// BQCOTouchWithRandom: a touchable decoration that idles with a random animation between random pauses;
// taps play a short reaction until their number makes its event, which may happen again or only once.
#pragma once

#include "game/objects/BQCOTouch.h"

#include <string>

class BQCOTouchWithRandom : public BQCOTouch {
public:
    ~BQCOTouchWithRandom() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;

    int getTapCounter() const { return _tapCounter; }
    bool isEventDone() const { return _eventDone; }
    int getIdleRepeats() const { return _idleRepeats; }

private:
    // The idle animation a drawn number of times, then the random animation, then again; after a one-time
    // event the idle animation for ever.
    void playIdleCycle();
    void playTapReaction();
    void playEndEvent();

    int _tapCounter = 0;
    int _touchesForEvent = 0;
    bool _eventDone = false;
    std::string _randomAnimation;
    std::string _tapAnimation;
    std::string _endAnimation;
    std::string _idleAnimation;
    float _cooldownLow = 0.0f;
    float _cooldownHigh = 0.0f;
    int _idleRepeats = 0;
};
