/*
 * Holds the parallel node lines of a path and answers questions about node indexes on them. create
 * is the checked way in, while the public constructor tests nothing, which is why getNodeCount and
 * scaleWidth look at the lists again. The lists are shared, so nodes moved by scaleWidth move for
 * everyone who holds them.
 */
#include "game/gameplay/BQPath.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"

#include <algorithm>

std::shared_ptr<BQPath> BQPath::create(const Subpaths& subpaths)
{
    if (subpaths.size() < 3) {
        engine::log("ERROR: BQPath: a path needs three sub-paths, it has %zu", subpaths.size());
        return nullptr;
    }
    for (const std::shared_ptr<Nodes>& nodes : subpaths) {
        // The first round tests the front list itself for null, so later rounds can ask for its
        // size.
        if (nodes == nullptr || nodes->size() != subpaths.front()->size()) {
            engine::log("ERROR: BQPath: sub-paths of unequal length");
            return nullptr;
        }
    }
    return std::make_shared<BQPath>(subpaths);
}

BQPath::BQPath(const Subpaths& subpaths) : _subpaths(subpaths) {}

std::shared_ptr<BQPath::Nodes> BQPath::getSubpath(int index) const
{
    if (index < 0 || index >= getSubpathCount()) {
        engine::log("ERROR: BQPath::getSubpath: no sub-path %d", index);
        return nullptr;
    }
    return _subpaths[static_cast<std::size_t>(index)];
}

int BQPath::getNodeCount() const
{
    if (_subpaths.empty() || _subpaths.front() == nullptr) return 0;
    return static_cast<int>(_subpaths.front()->size());
}

void BQPath::scaleWidth(int firstNode, int lastNode, float fromScale, float toScale)
{
    if (_subpaths.size() < 3 || _subpaths[0] == nullptr || _subpaths[1] == nullptr || _subpaths[2] == nullptr) return;
    const int count = static_cast<int>(
        std::min({_subpaths[0]->size(), _subpaths[1]->size(), _subpaths[2]->size()}));
    // The range is cut before the scale is spread over it: on 20 nodes, -3 to 30 becomes 0 to 19,
    // and node 0 gets the full fromScale.
    const int first = std::max(firstNode, 0);
    const int last = lastNode < count ? lastNode : count - 1;
    if (first > last) return;
    const Nodes& centre = *_subpaths[0];
    for (int k = first; k <= last; ++k) {
        // A single node would interpolate 0 / 0: it takes the starting scale.
        const float scale = first == last ? fromScale
                                          : BQUtils::interpolate(static_cast<float>(first), static_cast<float>(last),
                                                                 fromScale, toScale, static_cast<float>(k));
        const engine::Vec2& c = centre[static_cast<std::size_t>(k)];
        for (std::size_t side = 1; side <= 2; ++side) {
            engine::Vec2& node = (*_subpaths[side])[static_cast<std::size_t>(k)];
            // With the centre at x 100 and a side node at 140, a scale of 0.5 gives 120. The
            // result is written back, so a second call scales the already scaled width.
            node = c + (node - c) * scale;
        }
    }
}

bool BQPath::isInProtectiveZone(int node) const
{
    // With 50 nodes and both margins at 10, nodes 0 to 9 and 41 to 49 are inside and 10 to 40 are
    // outside. Negative indexes count as inside as long as the start margin is not negative.
    return node < _protectiveZoneStart || node > getNodeCount() - _protectiveZoneEnd;
}

void BQPath::setProtectiveZone(int start, int end)
{
    _protectiveZoneStart = start;
    _protectiveZoneEnd = end;
}
