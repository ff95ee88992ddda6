// BQCOWithForeverAnimation: scenery that plays one animation for ever, or, with random pauses, a random
// number of plays after each pause, optionally idling while it waits.
#pragma once

#include "game/objects/BQCommonObject.h"

namespace engine {
class ActionInterval;
}

class BQCOWithForeverAnimation : public BQCommonObject {
public:
    // Tag of the idle loop that fills the pauses.
    static constexpr int kIdleLoopTag = 1;

    // The common init, then its "animations": with "max_delay" in them the cycle of pauses and plays,
    // else the animation repeated for ever (faded in over "fadein"); without them the "single_frame".
    // Never refuses after the common init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // One play of "subtype" (else "run"), from a random frame with "random_shift".
    engine::ActionInterval* createMainAnimation();
    // One pause and its plays, then the next cycle.
    void scheduleCycle();
    // Seconds from "min_delay" (read as a whole number) to "max_delay".
    float randomPause();

private:
    const engine::ValueMap& description() const;
};
