/*
 * Rings the node's origin with eight enlarged clouds, all its children, so moving, scaling or
 * fading the node carries the whole bank.
 */
#include "game/map/BQCloudGroup.h"

#include "game/map/BQCloudScaled.h"

namespace {

const engine::Vec2 kOffsets[BQCloudGroup::kCloudCount] = {
    {-524.0f, 490.0f}, {128.0f, 572.0f}, {562.0f, 388.0f},  {831.0f, 83.0f},
    {487.0f, -376.0f}, {-48.0f, -572.0f}, {-776.0f, 72.0f}, {-690.0f, -336.0f},
};

} // namespace

bool BQCloudGroup::init()
{
    if (!engine::Node::init()) return false;
    setCascadeOpacityEnabled(true);
    for (const engine::Vec2& offset : kOffsets) addCloud(offset);
    return true;
}

void BQCloudGroup::addCloud(const engine::Vec2& offset)
{
    BQCloudScaled* cloud = BQCloudScaled::create();
    // A cloud that cannot be made is skipped and the others still stand.
    if (cloud == nullptr) return;
    cloud->setPosition(offset);
    addChild(cloud);
}
