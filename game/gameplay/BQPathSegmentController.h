// BQPathSegmentController: every path segment of the level, in the order they were added, answering for
// all of them.
#pragma once

#include "engine/foundation/Value.h"
#include "game/gameplay/BQPathSegment.h"

#include <vector>

namespace engine {
class Node;
}

class BQUnit;

class BQPathSegmentController {
public:
    virtual ~BQPathSegmentController() = default;

    // Appends a segment read from the map; one without "start", "end" or "path" is logged and left out.
    void addSegment(const engine::ValueMap& settings);
    // One step of every segment, in order.
    virtual void update(float dt);
    // Every segment may take the unit in (a unit may be inside several).
    void checkUnit(BQUnit* unit);
    // Some segment closes the node to placement.
    bool isIllegalNode(int path, int node) const;
    // Links every segment to its decorations, looked up in the top layer, then the entities layer, then the
    // decals layer of the level.
    void findDecos(engine::Node* topLayer, engine::Node* entitiesLayer, engine::Node* decalsLayer);

    const std::vector<BQPathSegment>& getSegments() const { return _segments; }

private:
    std::vector<BQPathSegment> _segments;
};
