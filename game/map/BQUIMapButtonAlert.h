// BQUIMapButtonAlert: the pulsing badge on a map button that says something new waits behind it; the map's
// interface decides when it shows.
#pragma once

#include "engine/scene/Sprite.h"

class BQUIMapButtonAlert : public engine::Sprite {
public:
    // Null when the badge's frame is missing.
    static BQUIMapButtonAlert* create(const engine::Vec2& position);

    virtual bool init(const engine::Vec2& position);

protected:
    BQUIMapButtonAlert() = default;
};
