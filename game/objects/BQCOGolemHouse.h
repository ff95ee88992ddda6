// BQCOGolemHouse: a house that becomes a ground decal when its golem comes out of it.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOGolemHouse : public BQCommonObject {
public:
    // The common init, then the house's frame. Never refuses after the common init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // Moves the house, hidden, into the decals layer (no longer a target listener), shows its decal frame
    // 1.667 s later; answers 0. The parameters are not read.
    float playOnce(const engine::ValueMap& params) override;
};
