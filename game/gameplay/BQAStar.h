// BQAStar: route search over the level's terrain grid for units that move freely, limited to the terrain
// kinds a unit may cross.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "game/gameplay/BQAStarGrid.h"
#include "game/gameplay/BQAStarNode.h"

#include <map>
#include <vector>

class BQAStar : public engine::Ref {
public:
    static constexpr double kStraightCost = 1.0;
    // Exactly 1.414, not the square root of 2: routes depend on it.
    static constexpr double kDiagonalCost = 1.414;
    static constexpr float kDebugSeconds = 3.0f;
    // Columns and rows from this on (or not finite) refuse the grid: its size would overflow.
    static constexpr double kMaxCellIndex = 65536.0;

    // Builds the grid from the level's cell entries ({"column", "row", "walkable", "terrainType"}).
    static BQAStar* create(const engine::ValueVector& cells);
    ~BQAStar() override;

    // Cells are placed by their "column" and "row"; a grid with a missing, doubled or unreadable cell, or
    // with other than 50 rows, is logged and refused, leaving no grid: no route, nothing walkable.
    virtual bool init(const engine::ValueVector& cells);
    virtual BQAStarGrid* getGrid() const { return _grid; }
    // Retains the new grid and forgets the regions of the old one.
    virtual void setGrid(BQAStarGrid* grid);
    virtual bool getDebugDraw() const { return _debugDraw; }
    // When set, every route found shows its cells in the running scene for a few seconds.
    virtual void setDebugDraw(bool debugDraw) { _debugDraw = debugDraw; }

    // The route's cells from the goal back towards the start (the start's cell left out); empty when there
    // is no route, and when start and goal share a cell.
    engine::Vector<BQAStarNode*> findPath(const engine::Vec2& start, const engine::Vec2& goal, int terrainMask);
    // The cell at the point when its terrain has no bit outside the mask, else the nearest such cell on the
    // first ring around it that has one; null when no ring has one.
    BQAStarNode* findNearestAcceptableNode(const engine::Vec2& point, int terrainMask) const;

protected:
    BQAStar() = default;

private:
    int indexOf(const BQAStarNode* node) const;
    const std::vector<int>& regionsFor(int terrainMask);
    double estimate(const BQAStarNode* node) const;
    bool search(int terrainMask);
    void showDebugCell(const BQAStarNode* node) const;

    BQAStarGrid* _grid = nullptr;
    // Plain pointers: the grid keeps every node alive while a search runs.
    std::vector<BQAStarNode*> _openList;
    engine::Vector<BQAStarNode*> _path;
    // Per terrain mask, a region label per cell (-1 for impassable cells).
    std::map<int, std::vector<int>> _regions;
    std::vector<bool> _closed;
    std::vector<bool> _open;
    bool _debugDraw = false;
    BQAStarNode* _start = nullptr;
    BQAStarNode* _goal = nullptr;
};
