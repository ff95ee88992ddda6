// BQCOMovingCloud: a sprite drifting to an end point and jumping back to a reset point, for ever.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOMovingCloud : public BQCommonObject {
public:
    // The common init, then its "single_frame" and the first leg, at the speed of a whole drift from where
    // it stands. Never refuses after the common init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // The seconds of the first leg: "duration" scaled by the part of the whole drift still ahead; the
    // whole "duration" when the end and reset points share their x.
    float firstLegTime() const;

private:
    // To the end point in the time, then back to the reset point.
    void drift(float seconds);
    void reset();
};
