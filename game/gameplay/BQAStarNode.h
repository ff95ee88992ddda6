// BQAStarNode: one cell of the level's terrain grid, with the search state the route search keeps in it.
#pragma once

#include "engine/foundation/Ref.h"

class BQAStarNode : public engine::Ref {
public:
    // A new autoreleased cell.
    static BQAStarNode* create(float column, float row, bool walkable, int terrainType);

    // Places the cell again and resets its weight to 1.
    virtual void setCell(float column, float row, bool walkable, int terrainType);

    float getColumn() const { return _column; }
    float getRow() const { return _row; }
    bool isWalkable() const { return _walkable; }
    int getTerrainType() const { return _terrainType; }
    // A cell is passable for a mask when its terrain shares a bit with it.
    bool isPassable(int mask) const { return (_terrainType & mask) != 0; }

    // Search state: total, cost so far and estimate to the goal; the weight multiplies the step cost into
    // this cell; the parent is not retained (the grid holds every node).
    double f = 0.0;
    double g = 0.0;
    double h = 0.0;
    double weight = 1.0;
    BQAStarNode* parent = nullptr;

protected:
    BQAStarNode() = default;

private:
    float _column = 0.0f;
    float _row = 0.0f;
    bool _walkable = false;
    int _terrainType = 0;
};
