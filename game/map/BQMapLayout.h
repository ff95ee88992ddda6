// BQMapLayout: the boxes the map's pieces take on the screen, so that the view can keep the flags clear of the
// interface's buttons and a test can check that it does.
#pragma once

#include "engine/foundation/Geometry.h"

namespace engine {
class Node;
}

class BQMapLayout {
public:
    // The node's box on the screen; with its children, the boxes of those shown are added (a flag's stars, wings
    // and mode mark).
    static engine::Rect screenBox(const engine::Node* node, bool withChildren);
    // Whether the two boxes share more than an edge.
    static bool overlap(const engine::Rect& a, const engine::Rect& b);
    // Whether the inner box lies wholly within the outer one.
    static bool contains(const engine::Rect& outer, const engine::Rect& inner);
};
