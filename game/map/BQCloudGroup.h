// BQCloudGroup: a bank of eight large clouds round one point that grows and fades as one.
#pragma once

#include "engine/foundation/Vec2.h"
#include "engine/scene/Node.h"

class BQCloudGroup : public engine::Node {
public:
    static constexpr int kCloudCount = 8;

    ENGINE_CREATE_FUNC(BQCloudGroup)

    // Cascading opacity, so fading the group fades its clouds; the eight clouds at their offsets.
    bool init() override;
    // One large cloud at that offset from the group's position.
    void addCloud(const engine::Vec2& offset);

protected:
    BQCloudGroup() = default;
};
