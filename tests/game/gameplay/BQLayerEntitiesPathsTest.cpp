/*
 * Pins down how the entities layer answers questions about its paths: which nodes are legal, which
 * node a search, advance or random draw picks, and how wide a path is. It also covers walkable
 * ground and the lookup of holder caches. The fixture gives each test a fresh layer, and the tests
 * fill it with paths simple enough for the expected nodes to be worked out by hand. Paths are
 * addressed by the order in which they were added, starting at 0. The first test fixes the default
 * legal range of a 100-node path, nodes 10 to 90, and later expectations rest on it.
 */
#include "game/gameplay/BQLayerEntities.h"

#include "game/app/BQRandom.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Puts the three indices in a tuple, so one assertion compares them all and a failure prints them
// together. The order is path, sub-path, node.
std::tuple<int, int, int> asTuple(const bqDataPath& p)
{
    return std::make_tuple(p.pathIndex, p.subPathIndex, p.nodeIndex);
}

// What the searches and the random draw answer when no node qualifies.
constexpr std::tuple<int, int, int> kNone{-1, -1, -1};

class BQLayerEntitiesPathsTest : public bqtest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        layer = BQLayerEntities::create();
        ASSERT_NE(layer, nullptr);
        // The layer is kept across the whole test body by this reference, which TearDown gives
        // back before the base fixture shuts down.
        layer->retain();
    }

    void TearDown() override
    {
        layer->release();
        GameTest::TearDown();
    }

    // A straight path along y = baseY from x = 0, nodes 7 points apart; side lines 15 points off.
    std::shared_ptr<BQPath> addStraightPath(int nodes, float baseY = 0.0f)
    {
        BQPath::Subpaths subpaths;
        // The order of the offsets sets the sub-path indices: 0 is the centre line, 1 lies 15
        // points above it, 2 lies 15 below. Node 3 of sub-path 1 is therefore at (21, baseY + 15).
        for (float offset : {0.0f, 15.0f, -15.0f}) {
            auto list = std::make_shared<BQPath::Nodes>();
            for (int k = 0; k < nodes; ++k) list->push_back(Vec2(7.0f * static_cast<float>(k), baseY + offset));
            subpaths.push_back(list);
        }
        std::shared_ptr<BQPath> path = BQPath::create(subpaths);
        layer->addPath(path);
        // Returned so a test can still change the path once the layer holds it, for example with
        // setSecondary; both share the same object.
        return path;
    }

    // Both ends are inclusive: start 24 and end 25 close nodes 24 and 25, while 23 and 26 stay
    // legal.
    void addSegment(int path, int start, int end, bool illegal = true)
    {
        // The key is spelled "is_ilegal", with one l, and has to match what the controller reads;
        // a corrected spelling here would break the segment tests.
        layer->getPathSegmentController().addSegment(ValueMap{
            {"path", Value(path)}, {"start", Value(start)}, {"end", Value(end)}, {"is_ilegal", Value(illegal)}});
    }

    BQLayerEntities* layer = nullptr;
};

TEST_F(BQLayerEntitiesPathsTest, DefaultMarginsAndTheTwoNodesAtEachEndAreIllegal)
{
    addStraightPath(100);
    // Runs from -1 to 100 to take in one index beyond each end, which must count as illegal too.
    for (int node = -1; node <= 100; ++node) {
        EXPECT_EQ(layer->isPathNodeIllegal(0, node, false), node <= 9 || node >= 91) << "node " << node;
    }
    // Without margins only nodes 0, 1, 98 and 99 stay closed, so the rule for the two end nodes
    // holds apart from the protective zone.
    layer->getPath(0)->setProtectiveZone(0, 0);
    for (int node = -1; node <= 100; ++node) {
        EXPECT_EQ(layer->isPathNodeIllegal(0, node, false), node <= 1 || node >= 98) << "margins 0, node " << node;
    }
}

TEST_F(BQLayerEntitiesPathsTest, MissingInactiveSecondaryAndSegmentNodesAreIllegal)
{
    addStraightPath(100);
    addStraightPath(100, 200.0f)->setSecondary(true);
    addSegment(0, 40, 45);
    addSegment(0, 60, 65, false);

    // Node 50 is clear of the margins and of both segments, so these four answers depend on the
    // path alone. The last argument says whether secondary paths are allowed.
    EXPECT_TRUE(layer->isPathNodeIllegal(-1, 50, true));
    EXPECT_TRUE(layer->isPathNodeIllegal(2, 50, true));
    EXPECT_TRUE(layer->isPathNodeIllegal(1, 50, false));
    EXPECT_FALSE(layer->isPathNodeIllegal(1, 50, true));
    EXPECT_TRUE(layer->isPathNodeIllegal(0, 42, true));
    EXPECT_TRUE(layer->isSegmentNodeIllegal(0, 42));
    EXPECT_FALSE(layer->isPathNodeIllegal(0, 62, true)) << "a segment with \"is_ilegal\" false";
    EXPECT_FALSE(layer->isSegmentNodeIllegal(0, 62));

    layer->deactivatePaths(ValueVector{Value(0)});
    EXPECT_TRUE(layer->isPathNodeIllegal(0, 50, true));
    layer->activatePaths(ValueVector{Value(0)});
    EXPECT_FALSE(layer->isPathNodeIllegal(0, 50, true));

    // Activating a path that does not exist is reported in the log rather than ignored.
    bqtest::CaptureStdout out;
    layer->activatePaths(ValueVector{Value(7)});
    EXPECT_NE(out.finish().find("ERROR: "), std::string::npos);
}

TEST_F(BQLayerEntitiesPathsTest, BadPathAndNodeIndicesAreLoggedAndAnswerNothing)
{
    addStraightPath(20);
    EXPECT_EQ(layer->getPathNodePosition(0, 1, 3), Vec2(21.0f, 15.0f));
    struct Case {
        int path, subPath, node;
    };
    // Each case spoils one index and keeps the other two valid, using the first value past the end
    // and -1. With 20 nodes, 19 is the last good node.
    for (const Case& c : {Case{1, 0, 0}, Case{-1, 0, 0}, Case{0, 3, 0}, Case{0, -1, 0}, Case{0, 0, 20}, Case{0, 0, -1}}) {
        // A new capture for each case, so a message from an earlier case cannot satisfy this one.
        bqtest::CaptureStdout out;
        EXPECT_EQ(layer->getPathNodePosition(c.path, c.subPath, c.node), Vec2());
        EXPECT_NE(out.finish().find("ERROR: "), std::string::npos) << c.path << "," << c.subPath << "," << c.node;
    }
    bqtest::CaptureStdout out;
    EXPECT_EQ(layer->getPath(1), nullptr);
    EXPECT_EQ(layer->getPath(-1), nullptr);
    EXPECT_NE(out.finish().find("ERROR: "), std::string::npos);
}

TEST_F(BQLayerEntitiesPathsTest, AdvancingBacksOffIllegalNodesOneStepAtATime)
{
    addStraightPath(100);
    addSegment(0, 24, 25);
    struct Case {
        int from, steps, to;
    };
    // The target is from plus steps; while it is illegal it moves back towards the start, one node
    // at a time. 20 by 5 aims at 25, passes 24 and settles on 23; 30 by -5 also aims at 25 but
    // backs off upwards to 26. Only the landing node matters: 22 by 4 crosses the closed segment
    // and lands on 26.
    const Case cases[] = {
        {20, 5, 23}, {20, 3, 23}, {30, -5, 26}, {20, 0, 20}, {28, -4, 26}, {22, 3, 23}, {22, 4, 26},
        // Every node ahead illegal: the unit stays.
        {23, 2, 23},
        // Past the margins at the exit.
        {85, 10, 90},
    };
    for (const Case& c : cases) {
        bqDataPath position{0, 1, c.from};
        layer->advancePathNode(position, c.steps);
        EXPECT_EQ(position.nodeIndex, c.to) << c.from << " by " << c.steps;
        EXPECT_EQ(position.subPathIndex, 1);
    }
}

TEST_F(BQLayerEntitiesPathsTest, FarNodesMakeTheScanJumpAhead)
{
    // Node 0 lies 500 points from the point, every other node 10 points: with range 50 the scan jumps from
    // node 0 by int((500 - 55) / 7) = 63 nodes.
    const Vec2 point(600.0f, 600.0f);
    BQPath::Subpaths subpaths;
    for (int s = 0; s < 3; ++s) {
        // All three sub-paths get identical nodes, so an answer on sub-path 0 also shows that the
        // scan begins there.
        auto list = std::make_shared<BQPath::Nodes>(100, point + Vec2(10.0f, 0.0f));
        list->front() = point + Vec2(0.0f, 500.0f);
        subpaths.push_back(list);
    }
    layer->addPath(BQPath::create(subpaths));
    bqDataPath nearest;
    bool nearestFound = false;
    // Node 1 is as close as node 63, so getting 63 shows that the nodes between were skipped, not
    // measured.
    EXPECT_EQ(asTuple(layer->findNearestNodeOnPath(point, 0, 50.0f, false, 1, true, nearest, nearestFound, false)),
              std::make_tuple(0, 0, 63));
    // Tracked nearest: node 0, then node 63 (strictly nearer).
    EXPECT_TRUE(nearestFound);
    EXPECT_EQ(asTuple(nearest), std::make_tuple(0, 0, 63));

    // From the end with illegal nodes stepped over: 99, 98 (the last two) and 97..91 (margin), then 90.
    nearestFound = false;
    EXPECT_EQ(asTuple(layer->findNearestNodeOnPath(point, 0, 50.0f, true, 0, false, nearest, nearestFound, false)),
              std::make_tuple(0, 0, 90));
    EXPECT_FALSE(nearestFound) << "nothing tracked with trackNearest 0";
}

TEST_F(BQLayerEntitiesPathsTest, NearestNodesPerPathAndTheTrackedFallback)
{
    addStraightPath(100, 0.0f);
    addStraightPath(100, 300.0f);
    addStraightPath(100, 40.0f)->setSecondary(true);
    const Vec2 between(350.0f, 150.0f);

    // In range of both main paths (range 160): one node per path, the first found on its sub-paths.
    std::vector<bqDataPath> both = layer->findNearestPathNodes(between, 160.0f, false, 0, 0, false, false);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].pathIndex, 0);
    EXPECT_EQ(both[1].pathIndex, 1);
    EXPECT_LE(layer->getPathNodePosition(both[0].pathIndex, both[0].subPathIndex, both[0].nodeIndex).distance(between),
              160.0f);
    // The fifth argument caps the number of results; 0 means no cap.
    EXPECT_EQ(layer->findNearestPathNodes(between, 160.0f, false, 0, 1, false, false).size(), 1u);
    EXPECT_EQ(asTuple(layer->findNearestPathNode(between, 160.0f, false, 0, false, false)), asTuple(both[0]));
    // The secondary path counts only when allowed.
    EXPECT_EQ(layer->findNearestPathNodes(between, 160.0f, false, 0, 0, false, true).size(), 3u);

    // Out of every range: nothing, or the nearest legal node seen when tracking.
    const Vec2 above(350.0f, 1000.0f);
    EXPECT_EQ(asTuple(layer->findNearestPathNode(above, 20.0f, false, 0, false, false)), kNone);
    // Sub-path 1 of path 1 runs at y = 315, 685 points from the point, against 700 for its centre
    // line.
    const bqDataPath fallback = layer->findNearestPathNode(above, 20.0f, false, 1, false, false);
    EXPECT_EQ(fallback.pathIndex, 1);
    EXPECT_EQ(fallback.subPathIndex, 1) << "the side line 15 points nearer";
    EXPECT_FALSE(layer->isPathNodeIllegal(fallback.pathIndex, fallback.nodeIndex, false));
}

TEST_F(BQLayerEntitiesPathsTest, RangeScanTakesTheFirstLegalNodeInRangeElseTheNearest)
{
    addStraightPath(100);
    addSegment(0, 40, 60);
    // Node 50 (x 350) is nearest but illegal; within 160 points the first legal node is node 28 (x 196)
    // forward, node 72 (x 504) backward.
    const Vec2 point(350.0f, 0.0f);
    EXPECT_EQ(asTuple(layer->findPathNodeInRange(point, 160.0f, false, 0, false)), std::make_tuple(0, 0, 28));
    EXPECT_EQ(asTuple(layer->findPathNodeInRange(point, 160.0f, true, 0, false)), std::make_tuple(0, 0, 72));
    // Within 60 points every node is illegal.
    EXPECT_EQ(asTuple(layer->findPathNodeInRange(point, 60.0f, false, 0, false)), kNone);
    // Tracking: nodes 39 and 61 lie equally near (77 points); the first seen stays.
    EXPECT_EQ(asTuple(layer->findPathNodeInRange(point, 60.0f, false, 1, false)), std::make_tuple(0, 0, 39));
    EXPECT_EQ(asTuple(layer->findPathNodeInRange(point, 60.0f, true, 1, false)), std::make_tuple(0, 0, 61));
}

TEST_F(BQLayerEntitiesPathsTest, FreeNodesSpreadAheadAndBehindOverTheSubpaths)
{
    addStraightPath(100);
    using Nodes = std::vector<std::tuple<int, int, int>>;
    const auto around = [this](int count, int step, int first, int largest) {
        Nodes nodes;
        for (const bqDataPath& p : layer->findFreeNodesAround(count, step, 0, 50, first, largest, false)) {
            nodes.push_back(asTuple(p));
        }
        return nodes;
    };
    // Each round moves to the next sub-path and widens the offset by the step, trying ahead and
    // then behind. From node 50, offset 10 gives 60 and 40 on sub-path 0, and offset 20 gives 70
    // and 30 on sub-path 1. A largest offset of 0 sets no limit.
    EXPECT_EQ(around(4, 10, 10, 0), (Nodes{{0, 0, 60}, {0, 0, 40}, {0, 1, 70}, {0, 1, 30}}));
    // The largest offset ends the search after the sub-path whose step passes it.
    EXPECT_EQ(around(6, 10, 10, 15), (Nodes{{0, 0, 60}, {0, 0, 40}}));
    // An illegal node closes its direction for good.
    addSegment(0, 68, 72);
    // Offset 20 hits closed node 70, so nothing further ahead is tried: node 80 on sub-path 2 is
    // legal but missing from the result.
    EXPECT_EQ(around(4, 10, 10, 0), (Nodes{{0, 0, 60}, {0, 0, 40}, {0, 1, 30}, {0, 2, 20}}));
    // Both directions closed (node 0 is illegal): fewer than asked.
    EXPECT_EQ(around(10, 10, 10, 0), (Nodes{{0, 0, 60}, {0, 0, 40}, {0, 1, 30}, {0, 2, 20}, {0, 0, 10}}));
}

TEST_F(BQLayerEntitiesPathsTest, WidthsComeFromTheLevelsEntries)
{
    for (int i = 0; i < 5; ++i) addStraightPath(100, 100.0f * static_cast<float>(i));
    // The keys are path indices as text. An entry may hold a list of node ranges, a single number
    // or an interpolation; path 3 has an entry without a width, and path 4 has no entry.
    layer->setPathsWidth(ValueMap{
        {"0", Value(ValueMap{{"width", Value(ValueVector{Value(ValueMap{{"start_node", Value(0)},
                                                                         {"end_node", Value(30)},
                                                                         {"width", Value(25)}})})}})},
        {"1", Value(ValueMap{{"width", Value(18.5f)}})},
        {"2", Value(ValueMap{{"interpolate", Value(true)},
                             {"start_node", Value(10)},
                             {"nodes", Value(20)},
                             {"from_width", Value(10.0f)},
                             {"to_width", Value(30.0f)},
                             {"width", Value(99)}})},
        {"3", Value(ValueMap{{"other", Value(1)}})},
    });
    addSegment(1, 50, 55);
    struct Case {
        int path, node;
        float width;
    };
    // Path 0 falls back to 40 after its range ends at node 30. Path 2 ignores its "width" of 99
    // and interpolates: node 20 is 10 of 20 nodes along, so 10 + 20 * 10 / 20 = 20, and nodes
    // outside the span take the nearer end value. An illegal segment gives 0, but a margin does
    // not: node 0 of path 2 still has width 10.
    const Case cases[] = {{0, 30, 25.0f}, {0, 31, 40.0f}, {1, 20, 18.5f}, {1, 52, 0.0f}, {2, 0, 10.0f},
                          {2, 20, 20.0f}, {2, 40, 30.0f}, {3, 20, 0.0f},  {4, 20, 40.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(layer->getPathWidth(c.path, c.node), c.width) << c.path << "/" << c.node;

    // An empty map: 40 everywhere.
    layer->setPathsWidth(ValueMap());
    EXPECT_FLOAT_EQ(layer->getPathWidth(0, 30), 40.0f);
}

TEST_F(BQLayerEntitiesPathsTest, InterpolatingOverNoNodesStaysFinite)
{
    addStraightPath(100);
    layer->setPathsWidth(ValueMap{{"0", Value(ValueMap{{"interpolate", Value(true)},
                                                       {"start_node", Value(10)},
                                                       {"nodes", Value(0)},
                                                       {"from_width", Value(10.0f)},
                                                       {"to_width", Value(30.0f)}})}});
    // With zero nodes the fraction at the start node would be 0 / 0, which is NaN; the start must
    // give the first width and the next node the last.
    EXPECT_FLOAT_EQ(layer->getPathWidth(0, 10), 10.0f);
    EXPECT_FLOAT_EQ(layer->getPathWidth(0, 11), 30.0f);
}

TEST_F(BQLayerEntitiesPathsTest, OnlyActiveMainPathsCountForPositionsOnPath)
{
    addStraightPath(100, 0.0f);
    addStraightPath(100, 300.0f);
    // Both points are 39 from a centre line, just within the default width of 40, and x = 70 is
    // exactly node 10.
    const Vec2 nearFirst(70.0f, 39.0f);
    const Vec2 nearSecond(70.0f, 261.0f);
    EXPECT_TRUE(layer->isPositionOnPath(nearFirst));
    EXPECT_TRUE(layer->isPositionOnPath(nearSecond));
    // 41 points from the centre line but only 26 from the side line at y = 15, so the width is
    // measured from the centre line alone.
    EXPECT_FALSE(layer->isPositionOnPath(Vec2(70.0f, 41.0f)));
    EXPECT_FALSE(layer->isPositionOnPath(Vec2(70.0f, 150.0f)));

    layer->deactivatePaths(ValueVector{Value(0)});
    EXPECT_FALSE(layer->isPositionOnPath(nearFirst));
    layer->getPath(1)->setSecondary(true);
    EXPECT_FALSE(layer->isPositionOnPath(nearSecond));
    layer->activatePaths(ValueVector{Value(0)});
    EXPECT_TRUE(layer->isPositionOnPath(nearFirst));
    // An illegal segment has no width.
    addSegment(0, 5, 15);
    EXPECT_FALSE(layer->isPositionOnPath(nearFirst));
}

TEST_F(BQLayerEntitiesPathsTest, WalkableGroundIsTheGridCellsTerrain)
{
    EXPECT_FALSE(layer->isPositionWalkable(BQAStarGrid::getCellCentre(1, 1), 1)) << "no grid search";
    ValueVector cells;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 50; ++row) {
            ValueMap cell{{"column", Value(column)}, {"row", Value(row)}, {"walkable", Value(true)}};
            // Column 2 gets terrain 4, which is refused for 1 and accepted for 5, the value that
            // contains both bits 1 and 4.
            if (column == 2) cell["terrainType"] = Value(4);
            cells.push_back(Value(cell));
        }
    }
    layer->setAStar(BQAStar::create(cells));
    ASSERT_NE(layer->getAStar(), nullptr);
    EXPECT_TRUE(layer->isPositionWalkable(BQAStarGrid::getCellCentre(1, 7), 1));
    EXPECT_FALSE(layer->isPositionWalkable(BQAStarGrid::getCellCentre(2, 7), 1));
    EXPECT_TRUE(layer->isPositionWalkable(BQAStarGrid::getCellCentre(2, 7), 5));
    // A point far outside the grid still counts as valid, so this check is independent of
    // walkability.
    EXPECT_TRUE(layer->isValidPosition(Vec2(-1000.0f, 5000.0f)));

    bqtest::CaptureStdout out;
    // The second call replaces the working grid, so cell (0, 0), walkable until now, must no
    // longer be.
    layer->setAStar(BQAStar::create(ValueVector{cells.front()}));
    out.finish();
    EXPECT_FALSE(layer->isPositionWalkable(BQAStarGrid::getCellCentre(0, 0), 1)) << "a refused grid";
}

TEST_F(BQLayerEntitiesPathsTest, RandomNodesAreLegalAndNoneWhenTheLevelHasNone)
{
    addStraightPath(40);
    addStraightPath(40, 300.0f)->setSecondary(true);
    addSegment(0, 12, 20);
    std::set<int> paths;
    std::set<int> subPaths;
    // Many draws, so that both paths, the secondary one included, and all three sub-paths turn up.
    for (int i = 0; i < 200; ++i) {
        const bqDataPath node = layer->getRandomPathNode();
        ASSERT_FALSE(layer->isPathNodeIllegal(node.pathIndex, node.nodeIndex, true));
        paths.insert(node.pathIndex);
        subPaths.insert(node.subPathIndex);
    }
    EXPECT_EQ(paths, (std::set<int>{0, 1}));
    EXPECT_EQ(subPaths, (std::set<int>{0, 1, 2}));

    // The same seed draws the same nodes.
    BQRandom::getInstance()->setSeed(5);
    const bqDataPath first = layer->getRandomPathNode();
    // The generator is one shared instance that moves on with each draw, so it is seeded again
    // before every draw to be compared.
    BQRandom::getInstance()->setSeed(5);
    EXPECT_EQ(asTuple(layer->getRandomPathNode()), asTuple(first));
    BQRandom::getInstance()->setSeed(5);
    EXPECT_EQ(layer->getRandomPathPosition(),
              layer->getPathNodePosition(first.pathIndex, first.subPathIndex, first.nodeIndex));

    layer->deactivatePaths(ValueVector{Value(0), Value(1)});
    bqtest::CaptureStdout out;
    // With both paths inactive there is nothing to draw from; the call must still return, with no
    // node and a logged error.
    EXPECT_EQ(asTuple(layer->getRandomPathNode()), kNone);
    EXPECT_EQ(layer->getRandomPathPosition(), Vec2());
    EXPECT_NE(out.finish().find("ERROR: "), std::string::npos);
}

TEST_F(BQLayerEntitiesPathsTest, HolderCachesAreFoundByTheirExactPosition)
{
    BQHolderCache* cache = BQHolderCache::create(Vec2(120.0f, 340.0f));
    // Added first so that the lookup has to pass over a cache that does not match.
    layer->addHolderCache(BQHolderCache::create(Vec2(10.0f, 10.0f)));
    layer->addHolderCache(cache);
    EXPECT_EQ(layer->getHolderCacheAt(Vec2(120.0f, 340.0f)), cache);
    // At this size a float still tells 340.001 from 340, so the tiny difference is real and must
    // count as a miss.
    EXPECT_EQ(layer->getHolderCacheAt(Vec2(120.0f, 340.001f)), nullptr);
    EXPECT_EQ(layer->getHolderCaches().size(), 2);
}

} // namespace
