// BQCloudsTransition: the bank of clouds that covers the map on arrival from the title and bursts apart
// towards the edges while the doors open; it leaves only transparent groups behind after 1.1 s.
#pragma once

#include "engine/foundation/Vec2.h"
#include "engine/scene/Sprite.h"

class BQCloudsTransition : public engine::Sprite {
public:
    // The whole burst: the last fade ends this long after the transition is made.
    static constexpr float kDuration = 1.1f;

    ENGINE_CREATE_FUNC(BQCloudsTransition)

    // The ten pieces, in scene points, already on their way.
    bool init() override;
    // After the common delay the cloud passes from start through middle to end and removes itself.
    void addPassingCloud(const engine::Vec2& start, const engine::Vec2& middle, const engine::Vec2& end,
                         engine::Node* cloud);

protected:
    BQCloudsTransition() = default;
};
