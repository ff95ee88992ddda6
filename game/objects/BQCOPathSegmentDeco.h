// BQCOPathSegmentDeco: scenery beside a path segment that its segment switches on while units are inside
// and off when the last one has left; its kinds decide how it shows that.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOPathSegmentDeco : public BQCommonObject {
public:
    // The common init, then the node name from "name" (what the segment looks the decoration up by) and the
    // "single_frame" when given.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // The first unit entered the segment.
    virtual void activate() {}
    // The last unit left the segment.
    virtual void deactivate() {}
};
