// BQLayerTop: the plain layer above the entities, for what must be drawn over the level's units (bullets,
// effects).
#pragma once

#include "engine/scene/Layer.h"

class BQLayerTop : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(BQLayerTop)

private:
    BQLayerTop() = default;
};
