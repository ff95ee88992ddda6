// BQCOCondor: a bird that crosses from a start to an end point after random pauses of whole seconds.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOCondor : public BQCommonObject {
public:
    // The common init, then its "single_frame" and the first flight. Never refuses after the common init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

private:
    // Back at "position", a pause, the crossing to "end_position", then the next flight.
    void fly();
};
