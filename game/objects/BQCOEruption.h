// BQCOEruption: plays "run", fades and leaves; after "delay_eruption" seconds, while it is still there, it
// makes the level object of its "eruption" entry at its own position and level.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOEruption : public BQCommonObject {
public:
    // The common init, then the performance and the delayed eruption; false only when the common init
    // refuses.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // The "eruption" object, its "level" the eruption's; nothing, logged, without that entry.
    void erupt();
};
