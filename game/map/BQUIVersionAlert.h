// BQUIVersionAlert: the popup that tells the player the cloud copy of the save comes from a newer version.
#pragma once

#include "engine/scene/Sprite.h"

class BQUIVersionAlert : public engine::Sprite {
public:
    ENGINE_CREATE_FUNC(BQUIVersionAlert)

    // Named "dialog_version_alert", centred in the window, with the "ALERT_VERSION" text.
    bool init() override;

private:
    BQUIVersionAlert() = default;
};
