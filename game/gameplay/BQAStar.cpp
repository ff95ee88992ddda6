/*
 * Turns the level's cell entries into a retained grid and searches it for routes between two level
 * points. findPath snaps the start to an acceptable cell, turns down a goal in another connected
 * region, then lets search expand cells by lowest total and trace the parents back from the goal.
 * Costs and parents live in the grid's nodes, while the open and closed flags are arrays indexed
 * by indexOf. setGrid keeps those arrays and the cached regions in step with the grid.
 */
#include "game/gameplay/BQAStar.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Scene.h"
#include "game/app/BQUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

const Value& entryValue(const ValueMap& map, const char* key)
{
    const auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

bool present(const Value& value)
{
    return value.getType() != Value::Type::NONE;
}

// A column or row a grid can hold: NaN or a huge number would overflow the grid's size.
bool isCellIndex(const Value& value)
{
    const double index = value.asDouble();
    return std::isfinite(index) && index >= 0.0 && index < BQAStar::kMaxCellIndex;
}

int cellColumn(const BQAStarNode* node)
{
    return static_cast<int>(node->getColumn());
}

int cellRow(const BQAStarNode* node)
{
    return static_cast<int>(node->getRow());
}

} // namespace

// A refused grid still gives a search object, one without a grid; null comes only when the
// allocation or init fails.
BQAStar* BQAStar::create(const ValueVector& cells)
{
    BQAStar* search = new (std::nothrow) BQAStar();
    if (search == nullptr) return nullptr;
    if (!search->init(cells)) {
        delete search;
        return nullptr;
    }
    search->autorelease();
    return search;
}

BQAStar::~BQAStar()
{
    if (_grid != nullptr) _grid->release();
}

// Reads and checks the entries first and creates nodes only afterwards. Bad cell data returns true
// with no grid set; false is kept for a node or grid that could not be created.
bool BQAStar::init(const ValueVector& cells)
{
    struct Cell {
        int column;
        int row;
        bool walkable;
        int terrainType;
    };
    // The old grid goes first, so that each refusal below leaves none behind.
    setGrid(nullptr);
    std::vector<Cell> read;
    read.reserve(cells.size());
    int columnCount = 0;
    int rowCount = 0;
    for (const Value& entry : cells) {
        const ValueMap& map = entry.asValueMap();
        const Value& column = entryValue(map, "column");
        const Value& row = entryValue(map, "row");
        const Value& walkable = entryValue(map, "walkable");
        const Value& terrainType = entryValue(map, "terrainType");
        if (!present(column) || !present(row) || !present(walkable) || !isCellIndex(column) || !isCellIndex(row)) {
            engine::log("ERROR: BQAStar::init: grid refused, a cell without a valid \"column\", \"row\" or \"walkable\"");
            return true;
        }
        // Without a terrain type, a walkable cell becomes 1 and any other 2. A given type
        // overrides the flag: walkable true with type 4 ends as not walkable. The route search
        // reads the terrain bits, not this flag.
        Cell cell{column.asInt(), row.asInt(), walkable.asBool(), walkable.asBool() ? 1 : 2};
        if (present(terrainType)) {
            cell.terrainType = terrainType.asInt();
            cell.walkable = cell.terrainType == 1;
        }
        columnCount = std::max(columnCount, cell.column + 1);
        rowCount = std::max(rowCount, cell.row + 1);
        read.push_back(cell);
    }
    if (read.empty()) {
        engine::log("ERROR: BQAStar::init: grid refused, it has no cells");
        return true;
    }
    if (rowCount != BQAStarGrid::kRowCount) {
        engine::log("ERROR: BQAStar::init: grid refused, it has %d rows instead of %d", rowCount,
                    BQAStarGrid::kRowCount);
        return true;
    }
    // With 80 columns, 50 rows need exactly 4000 entries. A gap hidden by a doubled cell passes
    // this count but is caught below when the doubled slot is already filled, so after both checks
    // no slot stays null.
    if (static_cast<long long>(columnCount) * rowCount != static_cast<long long>(read.size())) {
        engine::log("ERROR: BQAStar::init: grid refused, %zu cells do not fill %d columns of %d rows", read.size(),
                    columnCount, rowCount);
        return true;
    }

    // Placed by their own coordinates, so the order of the entries does not matter.
    std::vector<BQAStarNode*> placed(read.size(), nullptr);
    engine::Vector<BQAStarNode*> keep;
    for (const Cell& cell : read) {
        BQAStarNode*& slot = placed[static_cast<std::size_t>(cell.column + cell.row * columnCount)];
        if (slot != nullptr) {
            engine::log("ERROR: BQAStar::init: grid refused, cell (%d, %d) is given twice", cell.column, cell.row);
            return true;
        }
        slot = BQAStarNode::create(static_cast<float>(cell.column), static_cast<float>(cell.row), cell.walkable,
                                   cell.terrainType);
        if (slot == nullptr) return false;
        keep.pushBack(slot);
    }
    // The slots run row by row but the grid takes one list per column: with 80 columns, cell (3,
    // 2) comes from slot 3 + 2 * 80 = 163.
    std::vector<BQAStarGrid::Column> columns(static_cast<std::size_t>(columnCount));
    for (int column = 0; column < columnCount; ++column) {
        BQAStarGrid::Column& list = columns[static_cast<std::size_t>(column)];
        list.reserve(rowCount);
        for (int row = 0; row < rowCount; ++row) {
            list.pushBack(placed[static_cast<std::size_t>(column + row * columnCount)]);
        }
    }
    BQAStarGrid* grid = BQAStarGrid::create(columns);
    if (grid == nullptr) return false;
    setGrid(grid);
    return true;
}

// Region labels and search flags are indexed by the cells of one grid, so they are reset together
// with it. Passing the current grid again changes nothing, and the cached regions stay.
void BQAStar::setGrid(BQAStarGrid* grid)
{
    if (grid == _grid) return;
    if (grid != nullptr) grid->retain();
    if (_grid != nullptr) _grid->release();
    _grid = grid;
    _regions.clear();
    const std::size_t cells =
        _grid == nullptr ? 0 : static_cast<std::size_t>(_grid->getColumnCount()) * _grid->getRowCount();
    _closed.assign(cells, false);
    _open.assign(cells, false);
}

int BQAStar::indexOf(const BQAStarNode* node) const
{
    return cellColumn(node) + cellRow(node) * _grid->getColumnCount();
}

// Acceptable differs from isPassable. With mask 1, terrain 3 is passable but not acceptable, as
// bit 2 lies outside the mask, and terrain 0 is acceptable but not passable. That is why findPath
// tests the start's cell again.
BQAStarNode* BQAStar::findNearestAcceptableNode(const engine::Vec2& point, int terrainMask) const
{
    if (_grid == nullptr) return nullptr;
    const auto acceptable = [terrainMask](const BQAStarNode* node) {
        return node != nullptr && (node->getTerrainType() & ~terrainMask) == 0;
    };
    const int column = _grid->columnAt(point.x);
    const int row = _grid->rowAt(point.y);
    BQAStarNode* here = _grid->getNode(column, row);
    if (acceptable(here)) return here;

    const int columns = _grid->getColumnCount();
    const int rows = _grid->getRowCount();
    const auto distanceTo = [&point](const BQAStarNode* node) {
        return point.distance(BQAStarGrid::getCellCentre(cellColumn(node), cellRow(node)));
    };
    // Rings grow until they have passed all four borders: from cell (0, 0) in a grid of 80 by 50,
    // the search gives up at radius 80.
    for (int radius = 1;; ++radius) {
        if (column - radius < 0 && column + radius >= columns && row - radius < 0 && row + radius >= rows) {
            return nullptr;
        }
        // Edges off the grid are pulled in to the border, where they may meet cells of inner rings
        // again; those were already refused, so the repeat cannot change the result.
        const int left = std::max(column - radius, 0);
        const int right = std::min(column + radius, columns - 1);
        const int top = std::max(row - radius, 0);
        const int bottom = std::min(row + radius, rows - 1);

        BQAStarNode* candidate = nullptr;
        for (int c = left; c <= right && candidate == nullptr; ++c) {
            for (int r : {top, bottom}) {
                BQAStarNode* node = _grid->getNode(c, r);
                if (acceptable(node)) {
                    candidate = node;
                    break;
                }
            }
        }
        for (int r = top; r <= bottom; ++r) {
            for (int c : {left, right}) {
                BQAStarNode* node = _grid->getNode(c, r);
                if (!acceptable(node)) continue;
                if (candidate == nullptr || distanceTo(node) < distanceTo(candidate)) return node;
            }
        }
        if (candidate != nullptr) return candidate;
    }
}

// Flood fill that gives one positive label to all cells joined by passable steps in the eight
// directions search uses, so the two must change together. Labels are made once per mask and kept
// until the grid is replaced, so they show the terrain as it was at the first request. The
// returned reference survives later insertions, because map entries do not move.
const std::vector<int>& BQAStar::regionsFor(int terrainMask)
{
    const auto cached = _regions.find(terrainMask);
    if (cached != _regions.end()) return cached->second;

    const int columns = _grid->getColumnCount();
    const int rows = _grid->getRowCount();
    std::vector<int> labels(static_cast<std::size_t>(columns) * rows, 0);
    std::vector<BQAStarNode*> pending;
    int nextLabel = 1;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            BQAStarNode* seed = _grid->getNode(column, row);
            int& label = labels[static_cast<std::size_t>(indexOf(seed))];
            if (label != 0) continue;
            if (!seed->isPassable(terrainMask)) {
                label = -1;
                continue;
            }
            label = nextLabel;
            pending.push_back(seed);
            while (!pending.empty()) {
                const BQAStarNode* node = pending.back();
                pending.pop_back();
                for (int dc = -1; dc <= 1; ++dc) {
                    for (int dr = -1; dr <= 1; ++dr) {
                        BQAStarNode* next = _grid->getNode(cellColumn(node) + dc, cellRow(node) + dr);
                        if (next == nullptr || !next->isPassable(terrainMask)) continue;
                        int& nextLabelSlot = labels[static_cast<std::size_t>(indexOf(next))];
                        if (nextLabelSlot != 0) continue;
                        // Labelled when pushed, not when popped, so a cell enters the pending list
                        // only once.
                        nextLabelSlot = nextLabel;
                        pending.push_back(next);
                    }
                }
            }
            ++nextLabel;
        }
    }
    return _regions.emplace(terrainMask, std::move(labels)).first->second;
}

// Counts columns plus rows: (2, 3) to (5, 7) gives 3 + 4 = 7, although three diagonal steps and a
// straight one cost 5.242 at weight 1. As the estimate can exceed the real cost, the route found
// need not be the cheapest. search repeats this formula inline, so keep both equal.
double BQAStar::estimate(const BQAStarNode* node) const
{
    return kStraightCost * std::abs(cellColumn(node) - cellColumn(_goal)) +
           kStraightCost * std::abs(cellRow(node) - cellRow(_goal));
}

// Only the start is moved to an acceptable cell; the goal's own cell must be passable, or the
// result is empty.
engine::Vector<BQAStarNode*> BQAStar::findPath(const engine::Vec2& start, const engine::Vec2& goal, int terrainMask)
{
    engine::Vector<BQAStarNode*> route;
    if (_grid == nullptr) return route;
    BQAStarNode* startNode = findNearestAcceptableNode(start, terrainMask);
    BQAStarNode* goalNode = _grid->getNodeAt(goal);
    if (startNode == nullptr || goalNode == nullptr || !startNode->isPassable(terrainMask) ||
        !goalNode->isPassable(terrainMask)) {
        return route;
    }
    const std::vector<int>& regions = regionsFor(terrainMask);
    // Both cells are passable here, so their labels are positive, and different labels prove there
    // is no route without searching the whole region.
    if (regions[static_cast<std::size_t>(indexOf(startNode))] != regions[static_cast<std::size_t>(indexOf(goalNode))]) {
        return route;
    }

    _start = startNode;
    _goal = goalNode;
    // Only the start's node needs fresh values: with both flags cleared, search overwrites the
    // other cells when it first reaches them.
    std::fill(_closed.begin(), _closed.end(), false);
    std::fill(_open.begin(), _open.end(), false);
    _start->g = 0.0;
    _start->h = estimate(_start);
    _start->f = _start->h;
    _start->parent = nullptr;

    // The route is copied before _path is emptied, and the cleanup also follows a failed search,
    // so nothing carries over into the next one.
    if (search(terrainMask)) route = _path;
    _path.clear();
    _openList.clear();
    _start = nullptr;
    _goal = nullptr;
    return route;
}

// Runs until the goal is taken from the open list, not merely reached, so a cheaper parent found
// meanwhile still counts. When start and goal are the same cell, the loop is skipped and the path
// stays empty.
bool BQAStar::search(int terrainMask)
{
    const int columns = _grid->getColumnCount();
    const int rows = _grid->getRowCount();
    const int goalColumn = cellColumn(_goal);
    const int goalRow = cellRow(_goal);
    BQAStarNode* current = _start;
    while (current != _goal) {
        const int column = cellColumn(current);
        const int row = cellRow(current);
        for (int c = std::max(column - 1, 0); c <= std::min(column + 1, columns - 1); ++c) {
            for (int r = std::max(row - 1, 0); r <= std::min(row + 1, rows - 1); ++r) {
                if (c == column && r == row) continue;
                BQAStarNode* next = _grid->getNode(c, r);
                // Corners may be cut: a diagonal step needs only its own cell passable.
                if (!next->isPassable(terrainMask)) continue;
                const double step = (c == column || r == row) ? kStraightCost : kDiagonalCost;
                // From (4, 4) with g 2 to (5, 5) at weight 1, with the goal at (8, 5): g is 3.414,
                // h is 3 and f is 6.414.
                const double g = current->g + step * next->weight;
                const double h = kStraightCost * (std::abs(c - goalColumn) + std::abs(r - goalRow));
                const double f = g + h;
                const std::size_t index = static_cast<std::size_t>(indexOf(next));
                if (!_open[index] && !_closed[index]) {
                    next->f = f;
                    next->g = g;
                    next->h = h;
                    next->parent = current;
                    _openList.push_back(next);
                    _open[index] = true;
                } else if (f < next->f) {
                    // A closed cell takes the cheaper parent but is not searched again.
                    next->f = f;
                    next->g = g;
                    next->h = h;
                    next->parent = current;
                }
            }
        }
        _closed[static_cast<std::size_t>(indexOf(current))] = true;
        if (_openList.empty()) return false;
        // Totals of open cells can drop during an expansion, so the list is sorted again each
        // round; std::sort leaves the order of equal totals open.
        std::sort(_openList.begin(), _openList.end(),
                  [](const BQAStarNode* a, const BQAStarNode* b) { return a->f < b->f; });
        current = _openList.front();
        _openList.erase(_openList.begin());
        _open[static_cast<std::size_t>(indexOf(current))] = false;
    }

    // Parents always lead to cells of lower cost, so the walk back ends at the start.
    for (BQAStarNode* node = _goal; node != nullptr && node != _start; node = node->parent) {
        _path.pushBack(node);
        if (_debugDraw) showDebugCell(node);
    }
    return true;
}

// Steps back half a cell both ways, because the rectangle is given by its corner and size.
void BQAStar::showDebugCell(const BQAStarNode* node) const
{
    // The level's scene is the running one while a level plays.
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (scene == nullptr) return;
    const engine::Vec2 corner = BQAStarGrid::getCellCentre(cellColumn(node), cellRow(node)) -
                                engine::Vec2(BQAStarGrid::kHalfCell, BQAStarGrid::kHalfCell);
    engine::DrawNode* rect =
        BQUtils::showDebugRect(corner, engine::Vec2(BQAStarGrid::kCellSize, BQAStarGrid::kCellSize),
                               engine::RGBAFloatColor(1.0f, 0.0f, 1.0f, 0.4f), kDebugSeconds);
    if (rect != nullptr) scene->addChild(rect);
}
