// BQCOWall: a stage wall assembled from fixed tile, flag and balcony sprites.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOWall : public BQCommonObject {
public:
    // The common init, then its 29 sprites in drawing order (a frame the cache lacks adds none). Never
    // refuses after the common init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
};
