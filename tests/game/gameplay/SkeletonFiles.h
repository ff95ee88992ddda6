// Builders of skeletal animation files as the skeleton tests need them, element by element, and of nodes
// showing them.
#pragma once

#include "engine/foundation/Value.h"
#include "game/gameplay/BQExoSkeletonData.h"
#include "game/gameplay/BQExoSkeletonDataAsset.h"
#include "game/gameplay/BQExoSkeletonNode.h"

#include <initializer_list>

namespace bqtest {

inline engine::Value matrix(std::initializer_list<float> numbers)
{
    engine::ValueVector list;
    for (float n : numbers) list.emplace_back(n);
    return engine::Value(list);
}

inline engine::Value identity()
{
    return matrix({1, 0, 0, 1, 0, 0});
}

// A part drawn in a frame.
inline engine::Value drawn(const char* name, engine::Value m = identity())
{
    return engine::Value(engine::ValueMap{{"name", engine::Value(name)}, {"matrix", m}});
}

inline engine::Value attachPoint(const char* name, int index, engine::Value m = identity())
{
    return engine::Value(
        engine::ValueMap{{"name", engine::Value(name)}, {"matrix", m}, {"index", engine::Value(index)}});
}

inline engine::Value frame(float duration, engine::ValueVector parts, engine::ValueVector attachPoints = {},
                           engine::ValueVector events = {})
{
    return engine::Value(engine::ValueMap{{"duration", engine::Value(duration)},
                                          {"parts", engine::Value(parts)},
                                          {"events", engine::Value(events)},
                                          {"attachPoints", engine::Value(attachPoints)}});
}

inline engine::Value animation(const char* name, engine::ValueVector frames)
{
    return engine::Value(engine::ValueMap{{"name", engine::Value(name)}, {"frames", engine::Value(frames)}});
}

// A part of the asset, its sprite frame named name + ".png".
inline engine::Value part(const char* name, float offsetX = 0, float offsetY = 0)
{
    return engine::Value(engine::ValueMap{
        {"name", engine::Value(name)}, {"offsetX", engine::Value(offsetX)}, {"offsetY", engine::Value(offsetY)}});
}

inline engine::ValueMap skeleton(engine::ValueVector parts, engine::ValueVector animations, float scale = 1.0f)
{
    return {{"parts", engine::Value(parts)},
            {"partScaleCompensation", engine::Value(scale)},
            {"animations", engine::Value(animations)}};
}

// A node showing the first frame of the skeleton read from the map (its part frames loaded); null when the
// file is refused.
inline BQExoSkeletonNode* skeletonNode(const engine::ValueMap& map)
{
    BQExoSkeletonDataAsset* asset = BQExoSkeletonDataAsset::create();
    if (!asset->loadFromValueMap(map)) return nullptr;
    BQExoSkeletonData* pose = BQExoSkeletonData::create();
    if (!pose->initWithAsset(asset)) return nullptr;
    return BQExoSkeletonNode::create(pose);
}

} // namespace bqtest
