// BQUIMapCloudLoad: the popup that tells the player a cloud copy further on than the local save was taken over.
#pragma once

#include "engine/scene/Sprite.h"

class BQUIMapCloudLoad : public engine::Sprite {
public:
    ENGINE_CREATE_FUNC(BQUIMapCloudLoad)

    // Centred in the window, with the "REMOTE_SAVE_BETTER" text.
    bool init() override;

private:
    BQUIMapCloudLoad() = default;
};
