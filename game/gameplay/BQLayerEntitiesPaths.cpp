// BQLayerEntities: path and node queries, the grid search and the holder caches.
#include "game/gameplay/BQLayerEntities.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Answers questions about the level's paths: which node lies near a point, which nodes are free or
// legal, how wide a path is, and whether a point is on a path or walkable. The node searches walk
// the sub-paths and pass candidates through isPathNodeIllegal, which joins the path's own state
// with the segment controller. Positions travel as path, sub-path and node indices, and a search
// that finds nothing gives back kNotFound. Path indices are places in _paths, so the order of the
// addPath calls decides them. The rest keeps the reference to the search grid and looks up holder
// caches by position.
const bqDataPath kNotFound{};

bqDataPath pathPosition(int path, int subPath, int node)
{
    bqDataPath position;
    position.pathIndex = path;
    position.subPathIndex = subPath;
    position.nodeIndex = node;
    return position;
}

// How many nodes a scan may skip from a node at distance d: the nodes that cannot reach the range.
int skipAhead(float distance, float range)
{
    // The extra tenth of the range keeps the jump shorter than the full gap. With range 100, a
    // node at distance 150 is 40 beyond 110, so 40 / kNodeSpacing nodes are skipped, rounded down.
    const float beyond = distance - 1.1f * range;
    const int nodes = beyond > 0.0f ? static_cast<int>(beyond / BQLayerEntities::kNodeSpacing) : 0;
    // A result of 0 would leave the caller's scan on the same node forever, so a scan moves at
    // least one node on.
    return nodes != 0 ? nodes : 1;
}

} // namespace

BQLayerEntities::~BQLayerEntities()
{
    // Gives back the references taken by setAStar and, below, by registerObjectId.
    if (_aStar != nullptr) _aStar->release();
    for (auto& entry : _objectsById) entry.second->release();
    // The check node may outlive the layer in the scene: its delays call the layer.
    if (_endGameCheckNode != nullptr) {
        _endGameCheckNode->stopAllActions();
        _endGameCheckNode->release();
    }
}

void BQLayerEntities::setAStar(BQAStar* aStar)
{
    // Leaves the reference count alone when the same search object is set again. Null is accepted
    // and clears the field.
    if (aStar == _aStar) return;
    if (aStar != nullptr) aStar->retain();
    if (_aStar != nullptr) _aStar->release();
    _aStar = aStar;
}

void BQLayerEntities::addPath(const std::shared_ptr<BQPath>& path)
{
    _paths.push_back(path);
}

// An index outside the list is logged and gives a null pointer, so callers must test the result
// before using it.
std::shared_ptr<BQPath> BQLayerEntities::getPath(int pathIndex) const
{
    if (pathIndex < 0 || pathIndex >= getPathCount()) {
        engine::log("ERROR: BQLayerEntities::getPath: no path %d of %d", pathIndex, getPathCount());
        return nullptr;
    }
    return _paths[static_cast<std::size_t>(pathIndex)];
}

// A failed lookup gives Vec2(), which looks like a real position at the origin; only the log tells
// the two apart. Callers that can't be sure of their indices should check them first.
Vec2 BQLayerEntities::getPathNodePosition(int pathIndex, int subPathIndex, int nodeIndex) const
{
    if (pathIndex >= 0 && pathIndex < getPathCount() && subPathIndex >= 0 &&
        subPathIndex < _paths[static_cast<std::size_t>(pathIndex)]->getSubpathCount()) {
        const BQPath::Nodes& nodes = *_paths[static_cast<std::size_t>(pathIndex)]->getSubpath(subPathIndex);
        if (nodeIndex >= 0 && nodeIndex < static_cast<int>(nodes.size())) {
            return nodes[static_cast<std::size_t>(nodeIndex)];
        }
    }
    engine::log("ERROR: BQLayerEntities::getPathNodePosition: no node (%d, %d, %d)", pathIndex, subPathIndex,
                nodeIndex);
    return Vec2();
}

bool BQLayerEntities::isPathNodeIllegal(int pathIndex, int nodeIndex, bool allowSecondary) const
{
    // Out-of-range indices count as illegal and aren't logged, because the searches probe past the
    // ends of paths on purpose.
    if (pathIndex < 0 || pathIndex >= getPathCount()) return true;
    const BQPath& path = *_paths[static_cast<std::size_t>(pathIndex)];
    if (!path.isActive()) return true;
    // Secondary paths are closed unless the caller opens them, while an inactive path stays closed
    // either way.
    if (path.isSecondary() && !allowSecondary) return true;
    const int count = path.getNodeCount();
    // The first two and last two nodes are closed to placement: with 10 nodes, 2 to 7 pass and 0,
    // 1, 8 and 9 don't. A path of fewer than five nodes has no legal node.
    if (nodeIndex < 2 || nodeIndex + 2 >= count) return true;
    if (path.isInProtectiveZone(nodeIndex)) return true;
    return _pathSegmentController.isIllegalNode(pathIndex, nodeIndex);
}

// Asks the segment controller alone, so end margins, protective zones and inactive or secondary
// paths play no part here.
bool BQLayerEntities::isSegmentNodeIllegal(int pathIndex, int nodeIndex) const
{
    return _pathSegmentController.isIllegalNode(pathIndex, nodeIndex);
}

void BQLayerEntities::advancePathNode(bqDataPath& position, int steps) const
{
    // Tries the full distance first and then backs off towards the start. From node 10 with 3
    // steps it tries 13, 12 and 11, and if those are illegal it stays on 10. The starting node
    // itself isn't tested, so the position always ends somewhere between start and target.
    const int back = steps > 0 ? -1 : 1;
    int target = position.nodeIndex + steps;
    while (steps != 0 && isPathNodeIllegal(position.pathIndex, target, true)) {
        target += back;
        steps += back;
    }
    position.nodeIndex = target;
}

// Returns the first node in range on one path, in scan order, which need not be the closest one.
// The nearest and nearestFound arguments carry over from path to path, so the caller ends up with
// the best node visited on any of them. Pass nearestFound as false before the first path.
bqDataPath BQLayerEntities::findNearestNodeOnPath(const Vec2& point, int pathIndex, float range, bool reverse,
                                                  int trackNearest, bool ignoreIllegal, bqDataPath& nearest,
                                                  bool& nearestFound, bool allowSecondary) const
{
    if (pathIndex < 0 || pathIndex >= getPathCount()) return kNotFound;
    const BQPath& path = *_paths[static_cast<std::size_t>(pathIndex)];
    const int direction = reverse ? -1 : 1;
    // At most the first three sub-paths are searched, even if the path has more.
    for (int subPath = 0; subPath < std::min(path.getSubpathCount(), 3); ++subPath) {
        const BQPath::Nodes& nodes = *path.getSubpath(subPath);
        const int count = static_cast<int>(nodes.size());
        for (int node = reverse ? count - 1 : 0; node >= 0 && node < count;) {
            // Illegal nodes are passed one at a time, since no distance has been measured from
            // which a jump could be worked out.
            if (!ignoreIllegal && isPathNodeIllegal(pathIndex, node, allowSecondary)) {
                node += direction;
                continue;
            }
            const float distance = nodes[static_cast<std::size_t>(node)].distance(point);
            // Tracking comes before the range test, so a node that ends the scan is recorded too.
            // Nodes jumped over by skipAhead aren't compared, which makes the tracked node the
            // nearest of those visited.
            if (trackNearest > 0 &&
                (!nearestFound ||
                 distance < getPathNodePosition(nearest.pathIndex, nearest.subPathIndex, nearest.nodeIndex)
                                .distance(point))) {
                nearest = pathPosition(pathIndex, subPath, node);
                nearestFound = true;
            }
            if (distance <= range) return pathPosition(pathIndex, subPath, node);
            node += direction * skipAhead(distance, range);
        }
    }
    return kNotFound;
}

// Collects at most one node per path, in path order. A maxResults of 0 or less sets no limit.
std::vector<bqDataPath> BQLayerEntities::findNearestPathNodes(const Vec2& point, float range, bool reverse,
                                                              int trackNearest, int maxResults, bool ignoreIllegal,
                                                              bool allowSecondary) const
{
    std::vector<bqDataPath> found;
    bqDataPath nearest;
    bool nearestFound = false;
    for (int pathIndex = 0; pathIndex < getPathCount(); ++pathIndex) {
        const bqDataPath node = findNearestNodeOnPath(point, pathIndex, range, reverse, trackNearest, ignoreIllegal,
                                                      nearest, nearestFound, allowSecondary);
        if (!BQUtils::isValidPathNode(node)) continue;
        found.push_back(node);
        if (maxResults > 0 && static_cast<int>(found.size()) >= maxResults) break;
    }
    // The tracked node is a fallback for when no path has a node in range. It is filled in only if
    // trackNearest is above 0; otherwise the result stays empty.
    if (found.empty() && nearestFound) found.push_back(nearest);
    return found;
}

bqDataPath BQLayerEntities::findNearestPathNode(const Vec2& point, float range, bool reverse, int trackNearest,
                                                bool ignoreIllegal, bool allowSecondary) const
{
    // With a limit of 1 the search ends at the first path that has a node in range, so a later
    // path may hold a closer one.
    const std::vector<bqDataPath> found =
        findNearestPathNodes(point, range, reverse, trackNearest, 1, ignoreIllegal, allowSecondary);
    return found.empty() ? kNotFound : found.front();
}

// Does the same job as findNearestPathNode but measures every legal node instead of jumping ahead,
// so its fallback is the true nearest legal node of the sub-paths searched. It costs more on long
// paths. Illegal nodes can't be let in here.
bqDataPath BQLayerEntities::findPathNodeInRange(const Vec2& point, float range, bool reverse, int trackNearest,
                                                bool allowSecondary) const
{
    bqDataPath nearest;
    float nearestDistance = 0.0f;
    bool nearestFound = false;
    for (int pathIndex = 0; pathIndex < getPathCount(); ++pathIndex) {
        const BQPath& path = *_paths[static_cast<std::size_t>(pathIndex)];
        for (int subPath = 0; subPath < std::min(path.getSubpathCount(), 3); ++subPath) {
            const BQPath::Nodes& nodes = *path.getSubpath(subPath);
            const int count = static_cast<int>(nodes.size());
            for (int step = 0; step < count; ++step) {
                const int node = reverse ? count - 1 - step : step;
                if (isPathNodeIllegal(pathIndex, node, allowSecondary)) continue;
                const float distance = nodes[static_cast<std::size_t>(node)].distance(point);
                // The first node in range wins at once, in path, sub-path and scan order.
                if (distance <= range) return pathPosition(pathIndex, subPath, node);
                if (trackNearest > 0 && (!nearestFound || distance < nearestDistance)) {
                    nearest = pathPosition(pathIndex, subPath, node);
                    nearestDistance = distance;
                    nearestFound = true;
                }
            }
        }
    }
    return nearestFound ? nearest : kNotFound;
}

// Spreads out from a node in both directions, changing sub-path at each step. From node 50 with
// firstOffset 2 and step 3 it tries 52 and 48 on sub-path 0, 55 and 45 on 1, 58 and 42 on 2, then
// 61 and 39 on 0 again. The result may hold fewer nodes than asked for.
std::vector<bqDataPath> BQLayerEntities::findFreeNodesAround(int count, int step, int pathIndex, int nodeIndex,
                                                             int firstOffset, int largestOffset,
                                                             bool allowSecondary) const
{
    std::vector<bqDataPath> found;
    int offset = firstOffset;
    bool forwardOpen = true;
    bool backwardOpen = true;
    // Answers whether the search is complete.
    const auto tryNode = [&](bool& open, int subPath, int node) {
        if (!open) return false;
        if (isPathNodeIllegal(pathIndex, node, allowSecondary)) {
            // The first illegal node closes its direction for good, so nodes beyond a blocked
            // stretch aren't offered.
            open = false;
            return false;
        }
        found.push_back(pathPosition(pathIndex, subPath, node));
        return static_cast<int>(found.size()) == count;
    };
    for (int round = 0; round < count; ++round) {
        for (int subPath = 0; subPath < 3; ++subPath) {
            if (tryNode(forwardOpen, subPath, nodeIndex + offset)) return found;
            if (tryNode(backwardOpen, subPath, nodeIndex - offset)) return found;
            offset += step;
            // A largestOffset of 0 or less means no limit; the number of rounds still ends the
            // search.
            if (largestOffset > 0 && offset > largestOffset) return found;
        }
    }
    return found;
}

bqDataPath BQLayerEntities::getRandomPathNode() const
{
    // Drawing until a legal node comes up would never end on a level without one.
    bool anyLegal = false;
    for (int pathIndex = 0; pathIndex < getPathCount() && !anyLegal; ++pathIndex) {
        const int count = _paths[static_cast<std::size_t>(pathIndex)]->getNodeCount();
        for (int node = 0; node < count && !anyLegal; ++node) anyLegal = !isPathNodeIllegal(pathIndex, node, true);
    }
    if (!anyLegal) {
        engine::log("ERROR: BQLayerEntities::getRandomPathNode: the level has no legal path node");
        return kNotFound;
    }
    // The sub-path is drawn once and kept, while path and node are drawn again until they make a
    // legal pair.
    const int subPath = BQUtils::randomInt(0, 2);
    for (;;) {
        const int pathIndex = BQUtils::randomInt(0, getPathCount() - 1);
        const BQPath& path = *_paths[static_cast<std::size_t>(pathIndex)];
        const int count = subPath < path.getSubpathCount() ? static_cast<int>(path.getSubpath(subPath)->size()) : 0;
        const int node = BQUtils::randomInt(0, count - 1);
        if (!isPathNodeIllegal(pathIndex, node, true)) return pathPosition(pathIndex, subPath, node);
    }
}

Vec2 BQLayerEntities::getRandomPathPosition() const
{
    const bqDataPath node = getRandomPathNode();
    // Without a legal node the answer is Vec2(), the same value as the origin.
    if (!BQUtils::isValidPathNode(node)) return Vec2();
    return getPathNodePosition(node.pathIndex, node.subPathIndex, node.nodeIndex);
}

float BQLayerEntities::getPathWidth(int pathIndex, int nodeIndex) const
{
    // Only the segment controller closes a node here, so nodes in the end margins keep their
    // width.
    if (_pathSegmentController.isIllegalNode(pathIndex, nodeIndex)) return 0.0f;
    const auto entryIt = _pathsWidth.find(BQUtils::toString(pathIndex));
    if (entryIt == _pathsWidth.end()) return kDefaultPathWidth;
    const ValueMap& entry = entryIt->second.asValueMap();
    // An interpolated entry runs from start_node over the given number of nodes: start 20 and
    // nodes 10 go from from_width at node 20 to to_width at node 30.
    if (BQUtils::getValue(entry, "interpolate").asBool()) {
        const int start = BQUtils::getValue(entry, "start_node").asInt();
        const int end = start + BQUtils::getValue(entry, "nodes").asInt();
        const float from = BQUtils::getValue(entry, "from_width").asFloat();
        const float to = BQUtils::getValue(entry, "to_width").asFloat();
        // A stretch of no nodes would interpolate 0 / 0.
        if (end <= start) return nodeIndex <= start ? from : to;
        return BQUtils::interpolate(static_cast<float>(start), static_cast<float>(end), from, to,
                                    static_cast<float>(nodeIndex));
    }
    const Value& width = BQUtils::getValue(entry, "width");
    switch (width.getType()) {
    case Value::Type::NONE:
        return 0.0f;
    case Value::Type::VECTOR:
        // Stretches include both of their ends, and where two overlap the first in the list wins.
        // A node outside them all gets the default width.
        for (const Value& stretch : width.asValueVector()) {
            const ValueMap& map = stretch.asValueMap();
            if (BQUtils::getValue(map, "start_node").asInt() <= nodeIndex &&
                nodeIndex <= BQUtils::getValue(map, "end_node").asInt()) {
                return static_cast<float>(BQUtils::getValue(map, "width").asInt());
            }
        }
        return kDefaultPathWidth;
    default:
        return width.asFloat();
    }
}

// Tests the point against the centre line of active main paths, taking the width at each node as a
// radius around it.
bool BQLayerEntities::isPositionOnPath(const Vec2& point) const
{
    for (int pathIndex = 0; pathIndex < getPathCount(); ++pathIndex) {
        const BQPath& path = *_paths[static_cast<std::size_t>(pathIndex)];
        if (!path.isActive() || path.isSecondary()) continue;
        const BQPath::Nodes& centre = *path.getSubpath(0);
        for (int node = 0; node < static_cast<int>(centre.size()); ++node) {
            // The strict comparison matters: a node of width 0 can't match, not even for a point
            // exactly on it.
            if (centre[static_cast<std::size_t>(node)].distance(point) < getPathWidth(pathIndex, node)) return true;
        }
    }
    return false;
}

bool BQLayerEntities::isPositionWalkable(const Vec2& point, int terrainMask) const
{
    // Without a search object or a grid nothing is walkable, and neither is a point for which the
    // grid has no cell.
    if (_aStar == nullptr || _aStar->getGrid() == nullptr) return false;
    const BQAStarNode* cell = _aStar->getGrid()->getNodeAt(point);
    return cell != nullptr && cell->isPassable(terrainMask);
}

// A bad index is logged under the caller's name and skipped, so the other paths in the list are
// still switched.
void BQLayerEntities::setPathsActive(const ValueVector& pathIndices, bool active, const char* caller)
{
    for (const Value& index : pathIndices) {
        const int pathIndex = index.asInt();
        if (pathIndex < 0 || pathIndex >= getPathCount()) {
            engine::log("ERROR: BQLayerEntities::%s: no path %d", caller, pathIndex);
            continue;
        }
        _paths[static_cast<std::size_t>(pathIndex)]->setActive(active);
    }
}

void BQLayerEntities::activatePaths(const ValueVector& pathIndices)
{
    setPathsActive(pathIndices, true, "activatePaths");
}

void BQLayerEntities::deactivatePaths(const ValueVector& pathIndices)
{
    setPathsActive(pathIndices, false, "deactivatePaths");
}

void BQLayerEntities::addHolderCache(BQHolderCache* cache)
{
    if (cache != nullptr) _holderCaches.pushBack(cache);
}

BQHolderCache* BQLayerEntities::getHolderCacheAt(const Vec2& point) const
{
    for (BQHolderCache* cache : _holderCaches) {
        // Compares for exact equality, so the point must be the cache's own position and not one
        // worked out separately or picked by touch.
        if (cache->getPosition() == point) return cache;
    }
    return nullptr;
}
