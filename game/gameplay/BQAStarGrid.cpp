/*
 * Stores the terrain cells by column and converts between level points and cell indices. Level y
 * grows upwards while rows count downwards from the top, so the row formulas flip the axis. Point
 * lookups clamp to the border, whereas getNode returns null outside.
 */
#include "game/gameplay/BQAStarGrid.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/MathUtil.h"

#include <new>

BQAStarGrid* BQAStarGrid::create(const std::vector<Column>& columns)
{
    BQAStarGrid* grid = new (std::nothrow) BQAStarGrid();
    if (grid == nullptr) return nullptr;
    if (!grid->init(columns)) {
        delete grid;
        return nullptr;
    }
    grid->autorelease();
    return grid;
}

bool BQAStarGrid::init(const std::vector<Column>& columns)
{
    if (columns.empty() || columns.front().empty()) {
        engine::log("ERROR: BQAStarGrid::init: a grid needs at least one cell");
        return false;
    }
    // Equal lengths let getNode check rows against one count taken from the first column.
    for (const Column& column : columns) {
        if (column.size() != columns.front().size()) {
            engine::log("ERROR: BQAStarGrid::init: columns of unequal length");
            return false;
        }
    }
    _columns = columns;
    _columnCount = static_cast<int>(_columns.size());
    _rowCount = static_cast<int>(_columns.front().size());
    return true;
}

BQAStarNode* BQAStarGrid::getNode(int column, int row) const
{
    if (column < 0 || column >= _columnCount || row < 0 || row >= _rowCount) return nullptr;
    return _columns[static_cast<std::size_t>(column)].at(row);
}

namespace {

int clampIndex(int value, int count)
{
    if (value < 0) return 0;
    if (value >= count) return count - 1;
    return value;
}

} // namespace

// For x = 100, 100 / 17.066668 is about 5.86, so the column is 5.
int BQAStarGrid::columnAt(float x) const
{
    return clampIndex(engine::truncateSaturated<int>(x / kCellSize), _columnCount);
}

// With 50 rows, y = 0 gives 50 - 2.5 = 47.5, so row 47, whose centre getCellCentre puts back at
// about y = 0.
int BQAStarGrid::rowAt(float y) const
{
    return clampIndex(engine::truncateSaturated<int>(static_cast<float>(_rowCount) - (y + kVerticalOffset) / kCellSize),
                      _rowCount);
}

BQAStarNode* BQAStarGrid::getNodeAt(const engine::Vec2& point) const
{
    return getNode(columnAt(point.x), rowAt(point.y));
}

engine::Vec2 BQAStarGrid::getCellCentre(int column, int row)
{
    return engine::Vec2(static_cast<float>(column) * kCellSize + kHalfCell,
                        768.0f - (static_cast<float>(row) * kCellSize + kHalfCell) + kVerticalOffset);
}
