// BQCOTheThing: a dog that sniffs and digs and barks at the first taps; at a set tap it turns into a tentacled
// thing, which dies at the next tap or 5 s later, for the touch achievement.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQCOTheThing : public BQCOTouch {
public:
    ~BQCOTheThing() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;

    // A random wait, "sniff" or "dig", the still pose; again.
    void idleCycle();
    // The looping sound and "thingLoop", and the death 5 s on.
    void startTentacleLoop();

private:
    int _touchesToThing = 0;
    float _cooldownLow = 0.0f;
    float _cooldownHigh = 0.0f;
};
