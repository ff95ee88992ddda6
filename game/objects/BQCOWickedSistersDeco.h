// BQCOWickedSistersDeco: a decoration of the witch tower's stage that loops "loop" and plays "run" after
// random pauses.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOWickedSistersDeco : public BQCommonObject {
public:
    // The common init, then its animations, the pause bounds "min_cooldown" and "max_cooldown", and the
    // loop. Never refuses after the common init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // "loop" for ever, and "run" after a pause from the shortest up to the longest.
    void loop();
    // "run" once, then the loop again.
    void run();

private:
    float _shortestPause = 0.0f;
    float _longestPause = 0.0f;
};
