// BQHolderCache: a tower holder's position and the path nodes near it, worked out once when the level loads
// so that a tower need not scan the paths.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Vec2.h"

#include <new>
#include <vector>

class BQHolderCache : public engine::Ref {
public:
    // A new autoreleased cache with no nodes yet; null when memory runs out.
    static BQHolderCache* create(const engine::Vec2& position)
    {
        auto* cache = new (std::nothrow) BQHolderCache();
        if (cache == nullptr) return nullptr;
        if (!cache->init(position)) {
            delete cache;
            return nullptr;
        }
        cache->autorelease();
        return cache;
    }

    virtual bool init(const engine::Vec2& position)
    {
        _position = position;
        return true;
    }

    const engine::Vec2& getPosition() const { return _position; }
    // Triples of one node each, its points on sub-paths 0, 1 and 2, in path and node order.
    const std::vector<engine::Vec2>& getNodes() const { return _nodes; }
    void addNode(const engine::Vec2& node) { _nodes.push_back(node); }

private:
    BQHolderCache() = default;

    engine::Vec2 _position;
    std::vector<engine::Vec2> _nodes;
};
