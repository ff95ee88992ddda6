// BQLayerDecals: the layer of ground marks, drawn above the stage picture and below every unit.
#pragma once

#include "engine/scene/Layer.h"

class BQLayerDecals : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(BQLayerDecals)

private:
    BQLayerDecals() = default;
};
