// BQAStarGrid: the level's terrain cells in columns, and the conversions between level points and cells.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "game/gameplay/BQAStarNode.h"

#include <vector>

class BQAStarGrid : public engine::Ref {
public:
    using Column = engine::Vector<BQAStarNode*>;

    // 1024 / 60 points square.
    static constexpr float kCellSize = 17.066668f;
    static constexpr float kHalfCell = 8.533334f;
    // The grid reaches this far below and above the 768-point screen.
    static constexpr float kVerticalOffset = 42.666668f;
    // The only row count for which the point-to-cell and cell-to-point formulas agree.
    static constexpr int kRowCount = 50;

    // Null when init refuses the columns.
    static BQAStarGrid* create(const std::vector<Column>& columns);

    // Needs at least one column, all of the same non-zero length.
    virtual bool init(const std::vector<Column>& columns);

    int getColumnCount() const { return _columnCount; }
    int getRowCount() const { return _rowCount; }
    // Null outside the grid.
    BQAStarNode* getNode(int column, int row) const;
    // The cell under a level point; points off the grid clamp to its border cells.
    BQAStarNode* getNodeAt(const engine::Vec2& point) const;
    int columnAt(float x) const;
    int rowAt(float y) const;
    // The centre of a cell in level points; row 0 is the top row.
    static engine::Vec2 getCellCentre(int column, int row);

protected:
    BQAStarGrid() = default;

private:
    std::vector<Column> _columns;
    int _columnCount = 0;
    int _rowCount = 0;
};
