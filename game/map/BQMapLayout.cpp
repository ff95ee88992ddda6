/*
 * Measures nodes as upright rectangles on the screen and compares such rectangles. BQMapScene uses
 * the results to see whether a flag is cut off or lies under a button.
 */
#include "game/map/BQMapLayout.h"

#include "engine/scene/Node.h"

#include <algorithm>

namespace {

// The box of a rectangle given in the node's space, on the screen.
engine::Rect worldBox(const engine::Node* node, const engine::Rect& local)
{
    // All four corners are converted because a turned node can have any of them outermost: a 10 by
    // 20 box turned by 90 degrees comes out 20 by 10.
    const engine::Vec2 corners[] = {
        node->convertToWorldSpace(engine::Vec2(local.getMinX(), local.getMinY())),
        node->convertToWorldSpace(engine::Vec2(local.getMaxX(), local.getMinY())),
        node->convertToWorldSpace(engine::Vec2(local.getMinX(), local.getMaxY())),
        node->convertToWorldSpace(engine::Vec2(local.getMaxX(), local.getMaxY())),
    };
    // Starting from a corner, not from zero, keeps the screen's origin out of the box.
    float left = corners[0].x;
    float right = corners[0].x;
    float bottom = corners[0].y;
    float top = corners[0].y;
    for (const engine::Vec2& corner : corners) {
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        bottom = std::min(bottom, corner.y);
        top = std::max(top, corner.y);
    }
    return engine::Rect(left, bottom, right - left, top - bottom);
}

// The smallest rectangle around both, any gap included: spans 0 to 10 and 20 to 30 give 0 to 30.
engine::Rect unite(const engine::Rect& a, const engine::Rect& b)
{
    const float left = std::min(a.getMinX(), b.getMinX());
    const float bottom = std::min(a.getMinY(), b.getMinY());
    return engine::Rect(left, bottom, std::max(a.getMaxX(), b.getMaxX()) - left,
                        std::max(a.getMaxY(), b.getMaxY()) - bottom);
}

} // namespace

engine::Rect BQMapLayout::screenBox(const engine::Node* node, bool withChildren)
{
    const engine::Size& size = node->getContentSize();
    engine::Rect box = worldBox(node, engine::Rect(0.0f, 0.0f, size.width, size.height));
    if (!withChildren) return box;
    for (const engine::Node* child : node->getChildren()) {
        const engine::Size& childSize = child->getContentSize();
        // An empty child would still stretch the box to its own position, so it is skipped like a
        // hidden one. Only direct children count.
        if (!child->isVisible() || childSize.width <= 0.0f || childSize.height <= 0.0f) continue;
        box = unite(box, worldBox(child, engine::Rect(0.0f, 0.0f, childSize.width, childSize.height)));
    }
    return box;
}

// Strict comparisons: spans 0 to 10 and 10 to 20 do not overlap.
bool BQMapLayout::overlap(const engine::Rect& a, const engine::Rect& b)
{
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

// Edges may touch, so a box contains itself.
bool BQMapLayout::contains(const engine::Rect& outer, const engine::Rect& inner)
{
    return inner.getMinX() >= outer.getMinX() && inner.getMaxX() <= outer.getMaxX() &&
           inner.getMinY() >= outer.getMinY() && inner.getMaxY() <= outer.getMaxY();
}
