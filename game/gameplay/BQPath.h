// BQPath: one path of a level: three parallel node lines from entrance to exit, and the flags and margins
// that tell where the game may place things on it.
#pragma once

#include "engine/foundation/Vec2.h"

#include <memory>
#include <vector>

class BQPath {
public:
    using Nodes = std::vector<engine::Vec2>;
    using Subpaths = std::vector<std::shared_ptr<Nodes>>;

    static constexpr int kDefaultProtectiveZone = 10;

    // The path over the sub-paths when there are at least three, all of the same length; else null, logged,
    // so that node queries may take every node index to exist on every sub-path.
    static std::shared_ptr<BQPath> create(const Subpaths& subpaths);

    // Shares the node lists; active, not secondary, margins of 10 nodes at both ends.
    explicit BQPath(const Subpaths& subpaths);
    virtual ~BQPath() = default;

    // The node list, shared with the units that walk it; null (logged) for a sub-path the path lacks.
    std::shared_ptr<Nodes> getSubpath(int index) const;
    int getSubpathCount() const { return static_cast<int>(_subpaths.size()); }
    // Nodes on the centre line (sub-path 0).
    int getNodeCount() const;

    // Moves the side sub-paths towards (scale below 1) or away from the centre line between the two nodes,
    // the scale running linearly from fromScale to toScale; the range is cut to the path.
    void scaleWidth(int firstNode, int lastNode, float fromScale, float toScale);
    // Within the first `start` nodes, or past node count - `end`.
    bool isInProtectiveZone(int node) const;
    void setProtectiveZone(int start, int end);
    int getProtectiveZoneStart() const { return _protectiveZoneStart; }
    int getProtectiveZoneEnd() const { return _protectiveZoneEnd; }

    bool isActive() const { return _active; }
    void setActive(bool active) { _active = active; }
    bool isSecondary() const { return _secondary; }
    void setSecondary(bool secondary) { _secondary = secondary; }

private:
    Subpaths _subpaths;
    bool _active = true;
    bool _secondary = false;
    int _protectiveZoneStart = kDefaultProtectiveZone;
    int _protectiveZoneEnd = kDefaultProtectiveZone;
};
