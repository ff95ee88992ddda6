// BQCOPathSegmentDeco: scenery beside a path segment that its segment switches on while units are inside
// and off when the last one has left; its kinds decide how it shows that.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOPathSegmentDeco : public BQCommonObject {
public:
    // The first unit entered the segment.
    virtual void activate() {}
    // The last unit left the segment.
    virtual void deactivate() {}
};
