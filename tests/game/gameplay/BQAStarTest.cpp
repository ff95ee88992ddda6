/*
 * Tests the route search on small terrain grids, mostly 12 columns by 50 rows, built by makeGrid.
 * Points are turned into cells, the start is moved to acceptable ground if necessary, and the
 * resulting route runs goal first without the start cell. A mask of terrain bits decides which
 * cells can be entered: 1 is open ground, 2 is blocked and 4 is a further kind. The tests cover
 * terrain reading, route shape, early refusal between separated regions, malformed grids and
 * replacing the grid.
 */
#include "game/gameplay/BQAStar.h"

#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <utility>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

class BQAStarTest : public bqtest::GameTest {};

constexpr int kColumns = 12;
// The row count is not free: a grid with 40 rows is refused further down, while the number of
// columns can vary.
constexpr int kRows = 50;

// A grid of open ground with some cells given their own terrain; cells are listed by column, then row.
ValueVector makeGrid(const std::map<std::pair<int, int>, int>& terrain = {}, int columns = kColumns,
                     int rows = kRows)
{
    // Cell (column, row) lands at index column * rows + row. Several tests reach into the list by
    // that formula, so the loop order must stay.
    ValueVector cells;
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            ValueMap cell{{"column", Value(column)}, {"row", Value(row)}, {"walkable", Value(true)}};
            const auto it = terrain.find({column, row});
            // Cells missing from the map carry just the walkable flag, which exercises the
            // fallback from terrainType.
            if (it != terrain.end()) cell["terrainType"] = Value(it->second);
            cells.push_back(Value(cell));
        }
    }
    return cells;
}

std::pair<int, int> cellOf(const BQAStarNode* node)
{
    return {static_cast<int>(node->getColumn()), static_cast<int>(node->getRow())};
}

Vec2 centre(int column, int row)
{
    return BQAStarGrid::getCellCentre(column, row);
}

// The route must step between neighbouring cells passable for the mask, from the start's neighbour to the goal.
void expectConnectedRoute(const engine::Vector<BQAStarNode*>& route, std::pair<int, int> start,
                          std::pair<int, int> goal, int mask)
{
    // An ASSERT in a helper returns from the helper and not from the calling test, but it does
    // keep front() from being called on an empty route.
    ASSERT_FALSE(route.empty());
    EXPECT_EQ(cellOf(route.front()), goal);
    // The walk goes from the back of the route to its front, and begins at the start cell because
    // the route itself does not contain it.
    std::pair<int, int> previous = start;
    for (auto it = route.rbegin(); it != route.rend(); ++it) {
        const std::pair<int, int> cell = cellOf(*it);
        EXPECT_TRUE((*it)->isPassable(mask)) << cell.first << "," << cell.second;
        EXPECT_LE(std::abs(cell.first - previous.first), 1);
        EXPECT_LE(std::abs(cell.second - previous.second), 1);
        // Together with the two limits of 1 above, this leaves exactly the eight neighbours of the
        // previous cell.
        EXPECT_NE(cell, previous);
        previous = cell;
    }
}

TEST_F(BQAStarTest, CellsReadTheirTerrainFromTerrainTypeOrWalkable)
{
    ValueVector cells = makeGrid({{{3, 4}, 4}, {{3, 5}, 1}});
    cells[2 * kRows + 7].asValueMap()["walkable"] = Value(false);   // (2, 7): no terrainType
    cells[3 * kRows + 5].asValueMap()["walkable"] = Value(false);   // (3, 5): terrainType 1 wins
    BQAStar* search = BQAStar::create(cells);
    ASSERT_NE(search, nullptr);
    BQAStarGrid* grid = search->getGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getColumnCount(), kColumns);
    EXPECT_EQ(grid->getRowCount(), kRows);

    struct Expect {
        int column, row, terrain;
        bool walkable;
    };
    // The rows cover the default, a terrainType other than 1, walkable false alone, and both keys
    // in conflict. Terrain 4 reports as not walkable although a mask holding 4 can pass it, so
    // isWalkable is no substitute for isPassable.
    for (const Expect& e : {Expect{0, 0, 1, true}, Expect{3, 4, 4, false}, Expect{2, 7, 2, false},
                            Expect{3, 5, 1, true}}) {
        const BQAStarNode* node = grid->getNode(e.column, e.row);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getTerrainType(), e.terrain) << e.column << "," << e.row;
        EXPECT_EQ(node->isWalkable(), e.walkable) << e.column << "," << e.row;
        EXPECT_EQ(node->weight, 1.0);
    }
}

TEST_F(BQAStarTest, TerrainFourIsPassableOnlyForMasksHoldingIt)
{
    // Column 5 is terrain 4 from top to bottom: the only way from the left half to the right half.
    std::map<std::pair<int, int>, int> terrain;
    for (int row = 0; row < kRows; ++row) terrain[{5, row}] = 4;
    BQAStar* search = BQAStar::create(makeGrid(terrain));
    ASSERT_NE(search, nullptr);

    // Mask 1 shares no bit with terrain 4, so the column acts as a wall. Mask 1 | 4 = 5 opens it
    // on the same grid and the same search object.
    EXPECT_TRUE(search->findPath(centre(2, 20), centre(8, 20), 1).empty());
    expectConnectedRoute(search->findPath(centre(2, 20), centre(8, 20), 1 | 4), {2, 20}, {8, 20}, 1 | 4);
    // Mask 4 alone: the start cell (terrain 1) is not acceptable, so it moves to the nearest terrain-4 cell,
    // and the goal on terrain 1 shares no bit with the mask.
    EXPECT_TRUE(search->findPath(centre(2, 20), centre(8, 20), 4).empty());
    // The start moves three columns to (5, 20), and the route then stays inside the terrain-4
    // column down to row 30.
    expectConnectedRoute(search->findPath(centre(2, 20), centre(5, 30), 4), {5, 20}, {5, 30}, 4);
}

TEST_F(BQAStarTest, WalkableFalseIsTerrainTwo)
{
    ValueVector cells = makeGrid();
    // The edited cells have no terrainType, so walkable false makes column 6 terrain 2 from top to
    // bottom.
    for (int row = 0; row < kRows; ++row) cells[6 * kRows + row].asValueMap()["walkable"] = Value(false);
    BQAStar* search = BQAStar::create(cells);
    ASSERT_NE(search, nullptr);

    EXPECT_TRUE(search->findPath(centre(2, 10), centre(9, 10), 1).empty());
    // Mask 3 is 1 | 2, which lets the route cross the column that stopped mask 1.
    expectConnectedRoute(search->findPath(centre(2, 10), centre(9, 10), 1 | 2), {2, 10}, {9, 10}, 3);
}

TEST_F(BQAStarTest, OpenGroundRoutesAreShortestWithCheapDiagonals)
{
    BQAStar* search = BQAStar::create(makeGrid());
    ASSERT_NE(search, nullptr);

    // Three diagonal steps, goal first.
    const engine::Vector<BQAStarNode*> diagonal = search->findPath(centre(1, 1), centre(4, 4), 1);
    ASSERT_EQ(diagonal.size(), 3);
    EXPECT_EQ(cellOf(diagonal.at(0)), std::make_pair(4, 4));
    EXPECT_EQ(cellOf(diagonal.at(1)), std::make_pair(3, 3));
    EXPECT_EQ(cellOf(diagonal.at(2)), std::make_pair(2, 2));
    // The goal's g is the summed cost of the route: three diagonal steps at 1.414 make 4.242, less
    // than the 6 of a route by straight steps.
    EXPECT_DOUBLE_EQ(diagonal.at(0)->g, 3 * 1.414);

    const engine::Vector<BQAStarNode*> straight = search->findPath(centre(0, 10), centre(7, 10), 1);
    // Columns 1 to 7 make seven cells. The length proves the route shortest, and the helper then
    // checks that it is connected.
    ASSERT_EQ(straight.size(), 7);
    expectConnectedRoute(straight, {0, 10}, {7, 10}, 1);
}

TEST_F(BQAStarTest, SameCellGivesAnEmptyRoute)
{
    BQAStar* search = BQAStar::create(makeGrid());
    ASSERT_NE(search, nullptr);
    // The offset (2, -3) is smaller than half a cell in both directions, so two different points
    // fall in one cell and there is nothing to walk.
    EXPECT_TRUE(search->findPath(centre(3, 3), centre(3, 3) + Vec2(2.0f, -3.0f), 1).empty());
    // The search is ready for the next route afterwards.
    EXPECT_EQ(search->findPath(centre(3, 3), centre(3, 4), 1).size(), 1);
}

TEST_F(BQAStarTest, GoalInAnotherRegionAnswersWithoutExpandingANode)
{
    // A wall of blocked ground across the whole grid at column 6.
    std::map<std::pair<int, int>, int> terrain;
    for (int row = 0; row < kRows; ++row) terrain[{6, row}] = 2;
    BQAStar* search = BQAStar::create(makeGrid(terrain));
    ASSERT_NE(search, nullptr);
    BQAStarGrid* grid = search->getGrid();
    for (int column = 0; column < kColumns; ++column) {
        for (int row = 0; row < kRows; ++row) {
            // -7 serves as a marker that a search would overwrite in the nodes it opens. Together
            // with the null parents it shows whether the search touched the grid.
            grid->getNode(column, row)->f = -7.0;
            grid->getNode(column, row)->parent = nullptr;
        }
    }

    EXPECT_TRUE(search->findPath(centre(1, 25), centre(10, 25), 1).empty());
    for (int column = 0; column < kColumns; ++column) {
        for (int row = 0; row < kRows; ++row) {
            // The answer must come from comparing regions alone. A search that explored the left
            // half before giving up would also return an empty route, but would fail here.
            EXPECT_EQ(grid->getNode(column, row)->f, -7.0) << column << "," << row;
            EXPECT_EQ(grid->getNode(column, row)->parent, nullptr);
        }
    }
    // The same mask on the same side still finds its way.
    expectConnectedRoute(search->findPath(centre(1, 25), centre(5, 2), 1), {1, 25}, {5, 2}, 1);
}

TEST_F(BQAStarTest, BlockedStartMovesToTheFirstRingWithAnAcceptableCell)
{
    // Around (5, 20) the first ring is blocked; on the second ring (3..7, 18..22) only (4, 18) on the top
    // edge and (7, 19) on the right side are open ground.
    std::map<std::pair<int, int>, int> terrain;
    // Blocks the whole 5 by 5 square, centre included, and then two cells of its outer ring are
    // opened again.
    for (int column = 3; column <= 7; ++column) {
        for (int row = 18; row <= 22; ++row) terrain[{column, row}] = 2;
    }
    terrain.erase({4, 18});
    terrain.erase({7, 19});
    BQAStar* search = BQAStar::create(makeGrid(terrain));
    ASSERT_NE(search, nullptr);
    BQAStarGrid* grid = search->getGrid();

    // The edge scan's (4, 18) stays unless a side cell lies strictly nearer the point.
    const Vec2 leftOfMiddle = centre(5, 20) + Vec2(-3.0f, 0.0f);
    // From the exact centre both open cells are equally far, one column and two rows away against
    // two columns and one row. Three points left make (4, 18) nearer, about 36.9 to 40.9; three
    // points right make (7, 19) nearer, about 35.5 to 39.6.
    const Vec2 rightOfMiddle = centre(5, 20) + Vec2(3.0f, 0.0f);
    EXPECT_EQ(search->findNearestAcceptableNode(leftOfMiddle, 1), grid->getNode(4, 18));
    EXPECT_EQ(search->findNearestAcceptableNode(rightOfMiddle, 1), grid->getNode(7, 19));
    // An acceptable cell is taken as it is, terrain 2 included for a mask holding 2.
    EXPECT_EQ(search->findNearestAcceptableNode(centre(1, 1), 1), grid->getNode(1, 1));
    EXPECT_EQ(search->findNearestAcceptableNode(centre(5, 20), 3), grid->getNode(5, 20));

    // The route starts from the moved start.
    expectConnectedRoute(search->findPath(leftOfMiddle, centre(10, 10), 1), {4, 18}, {10, 10}, 1);
    // The different first step of the two routes confirms that findPath uses the same start rule
    // as findNearestAcceptableNode.
    expectConnectedRoute(search->findPath(rightOfMiddle, centre(10, 10), 1), {7, 19}, {10, 10}, 1);
}

TEST_F(BQAStarTest, NoAcceptableCellAnywhereGivesNoStart)
{
    std::map<std::pair<int, int>, int> terrain;
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < kRows; ++row) terrain[{column, row}] = 2;
    }
    // With three columns, all blocked, the ring scan has to run out of grid and end with null
    // instead of searching on.
    BQAStar* search = BQAStar::create(makeGrid(terrain, 3));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->findNearestAcceptableNode(centre(1, 25), 1), nullptr);
    // The missing start reaches findPath as an empty route, the same answer as for an unreachable
    // goal.
    EXPECT_TRUE(search->findPath(centre(1, 25), centre(2, 2), 1).empty());
}

TEST_F(BQAStarTest, DiagonalBetweenTwoBlockedCellsIsUsed)
{
    // Everything blocked except (2, 2) and (3, 3), which touch only at their corners.
    std::map<std::pair<int, int>, int> terrain;
    for (int column = 0; column < kColumns; ++column) {
        for (int row = 0; row < kRows; ++row) terrain[{column, row}] = 2;
    }
    terrain.erase({2, 2});
    terrain.erase({3, 3});
    BQAStar* search = BQAStar::create(makeGrid(terrain));
    ASSERT_NE(search, nullptr);

    const engine::Vector<BQAStarNode*> route = search->findPath(centre(2, 2), centre(3, 3), 1);
    // One diagonal step suffices although (2, 3) and (3, 2) are both blocked, so corners may be
    // cut. The cells must also count as one region, or the search would have been refused at the
    // outset.
    ASSERT_EQ(route.size(), 1);
    EXPECT_EQ(cellOf(route.at(0)), std::make_pair(3, 3));
}

TEST_F(BQAStarTest, PointsAndCellsConvertBothWaysAndClampOffTheGrid)
{
    BQAStar* search = BQAStar::create(makeGrid());
    ASSERT_NE(search, nullptr);
    BQAStarGrid* grid = search->getGrid();
    for (int column = 0; column < kColumns; ++column) {
        for (int row = 0; row < kRows; ++row) {
            // The centre of a cell must lead back to that cell, which ties getCellCentre and
            // getNodeAt to the same origin and cell size.
            ASSERT_EQ(grid->getNodeAt(centre(column, row)), grid->getNode(column, row)) << column << "," << row;
        }
    }
    EXPECT_EQ(centre(0, 0).x, 8.533334f);
    // Rows count downwards from the top while y grows upwards, and row 0 lies above 768: its
    // centre is at about 802.13.
    EXPECT_FLOAT_EQ(centre(0, 0).y, 768.0f - 8.533334f + 42.666668f);

    struct Case {
        Vec2 point;
        int column, row;
    };
    // With cells about 17.07 wide and the top edge at about 810.67, y = 300 gives 510.67 / 17.07 =
    // 29.9, hence row 29. y = -200 would be row 59 and is held at 49, and x = -40 is held at
    // column 0.
    for (const Case& c : {Case{Vec2(-40.0f, 300.0f), 0, 29}, Case{Vec2(300.0f, -200.0f), kColumns - 1, 49},
                          Case{Vec2(5000.0f, 2000.0f), kColumns - 1, 0}, Case{Vec2(-1.0f, -1.0f), 0, 47}}) {
        BQAStarNode* node = grid->getNodeAt(c.point);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(cellOf(node), std::make_pair(c.column, c.row)) << c.point.x << "," << c.point.y;
    }
}

TEST_F(BQAStarTest, UnorderedCellsArePlacedByTheirColumnAndRow)
{
    std::map<std::pair<int, int>, int> terrain{{{4, 7}, 2}, {{9, 40}, 4}};
    ValueVector cells = makeGrid(terrain);
    // A fixed seed keeps the disorder repeatable, so a failure can be run again.
    std::mt19937 shuffle(7);
    std::shuffle(cells.begin(), cells.end(), shuffle);
    BQAStar* search = BQAStar::create(cells);
    ASSERT_NE(search, nullptr);
    BQAStarGrid* grid = search->getGrid();
    ASSERT_NE(grid, nullptr);
    for (int column = 0; column < kColumns; ++column) {
        for (int row = 0; row < kRows; ++row) {
            const BQAStarNode* node = grid->getNode(column, row);
            // Comparing the node's own column and row as well as its terrain catches a grid that
            // trusts list order for one of them.
            ASSERT_EQ(cellOf(node), std::make_pair(column, row));
            const auto it = terrain.find({column, row});
            EXPECT_EQ(node->getTerrainType(), it == terrain.end() ? 1 : it->second);
        }
    }
}

TEST_F(BQAStarTest, GridsThatDoNotFillFiftyRowsAreRefused)
{
    ValueVector ragged = makeGrid();
    // Index 3 * 50 + 49 = 199 is cell (3, 49).
    ragged.erase(ragged.begin() + 3 * kRows + 49);   // column 3 lacks its last row
    ValueVector doubled = makeGrid();
    // The total stays 600, so a check of the cell count alone would accept this list.
    doubled[5] = doubled[6];                         // (0, 6) twice, (0, 5) missing
    ValueVector noRow = makeGrid();
    noRow[8].asValueMap().erase("row");
    struct Case {
        const char* what;
        ValueVector cells;
    };
    const Case cases[] = {{"ragged column", ragged},
                          {"a cell twice, one missing", doubled},
                          {"a cell without its row", noRow},
                          {"40 rows", makeGrid({}, kColumns, 40)},
                          {"no cells", ValueVector()}};
    for (const Case& c : cases) {
        // Captures the log of this one creation, so an error from an earlier case cannot satisfy
        // the check.
        bqtest::CaptureStdout out;
        BQAStar* search = BQAStar::create(c.cells);
        const std::string log = out.finish();
        // A refused list still yields a search object, but one without a grid. Callers must
        // therefore test getGrid and not the pointer, or rely on the empty answers checked below.
        ASSERT_NE(search, nullptr) << c.what;
        EXPECT_EQ(search->getGrid(), nullptr) << c.what;
        EXPECT_NE(log.find("ERROR: "), std::string::npos) << c.what;
        EXPECT_TRUE(search->findPath(centre(1, 1), centre(2, 2), 1).empty()) << c.what;
        EXPECT_EQ(search->findNearestAcceptableNode(centre(1, 1), 1), nullptr) << c.what;
    }
}

TEST_F(BQAStarTest, SettingTheGridForgetsTheOldRegions)
{
    std::map<std::pair<int, int>, int> wall;
    for (int row = 0; row < kRows; ++row) wall[{6, row}] = 2;
    BQAStar* search = BQAStar::create(makeGrid(wall));
    ASSERT_NE(search, nullptr);
    // Searching before the swap matters: it gives the object a chance to remember the walled
    // grid's regions, which would wrongly refuse the second route.
    EXPECT_TRUE(search->findPath(centre(1, 25), centre(10, 25), 1).empty());

    BQAStar* open = BQAStar::create(makeGrid());
    ASSERT_NE(open, nullptr);
    // Both search objects share this one grid afterwards, including the search values stored in
    // its nodes.
    search->setGrid(open->getGrid());
    EXPECT_EQ(search->getGrid(), open->getGrid());
    expectConnectedRoute(search->findPath(centre(1, 25), centre(10, 25), 1), {1, 25}, {10, 25}, 1);
}

} // namespace
