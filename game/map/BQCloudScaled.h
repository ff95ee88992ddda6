// BQCloudScaled: the large cloud of which the clouds transition builds its moving bank over the map.
#pragma once

#include "engine/scene/Sprite.h"

class BQCloudScaled : public engine::Sprite {
public:
    static constexpr float kScale = 1.5f;

    ENGINE_CREATE_FUNC(BQCloudScaled)

    // The frame "NubeGrande.png" at one and a half times its size; without the frame an empty sprite so scaled.
    bool init() override;

protected:
    BQCloudScaled() = default;
};
