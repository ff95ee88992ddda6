/*
 * Checks a path made of three node lists of equal length: a centre line and two side lines that
 * mirror each other. Creation refuses other shapes, scaleWidth pulls the side lines towards or
 * away from the centre over a range of nodes, and the protective zones mark nodes near both ends.
 * The tests build a straight path, so that after scaling a width can be read off as a plain
 * difference in y.
 */
#include "game/gameplay/BQPath.h"

#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Vec2;

namespace {

class BQPathTest : public bqtest::GameTest {};

// A straight path along x: the centre line at y 0, the side lines 15 points above and below, nodes 7 apart.
BQPath::Subpaths straightSubpaths(int nodes)
{
    // The order matters: list 0 is the centre line, 1 lies at +15 and 2 at -15, the order
    // halfWidth reads them in. Every call makes new lists, so a test may change its own.
    BQPath::Subpaths subpaths;
    for (float offset : {0.0f, 15.0f, -15.0f}) {
        auto list = std::make_shared<BQPath::Nodes>();
        for (int k = 0; k < nodes; ++k) list->push_back(Vec2(7.0f * static_cast<float>(k), offset));
        subpaths.push_back(list);
    }
    return subpaths;
}

// Half the width at node k: the distance of side line 1 from the centre line (side line 2 must mirror it).
float halfWidth(const BQPath& path, int k)
{
    const Vec2 centre = path.getSubpath(0)->at(static_cast<std::size_t>(k));
    const Vec2 left = path.getSubpath(1)->at(static_cast<std::size_t>(k));
    const Vec2 right = path.getSubpath(2)->at(static_cast<std::size_t>(k));
    EXPECT_FLOAT_EQ(left.distance(centre), right.distance(centre)) << "node " << k;
    EXPECT_FLOAT_EQ(left.x, centre.x) << "node " << k;
    return left.y - centre.y;
}

TEST_F(BQPathTest, NewPathSharesItsNodeListsAndStartsActiveWithMarginsOfTen)
{
    const BQPath::Subpaths subpaths = straightSubpaths(20);
    const std::shared_ptr<BQPath> path = BQPath::create(subpaths);
    ASSERT_NE(path, nullptr);
    // Compares pointers, not nodes: the path holds the very lists it was given.
    EXPECT_EQ(path->getSubpath(1), subpaths[1]);
    EXPECT_EQ(path->getNodeCount(), 20);
    EXPECT_TRUE(path->isActive());
    EXPECT_FALSE(path->isSecondary());
    EXPECT_EQ(path->getProtectiveZoneStart(), 10);
    EXPECT_EQ(path->getProtectiveZoneEnd(), 10);

    bqtest::CaptureStdout out;
    // Valid indices are 0 to 2; one beyond either end answers null and logs an error.
    EXPECT_EQ(path->getSubpath(3), nullptr);
    EXPECT_EQ(path->getSubpath(-1), nullptr);
    EXPECT_NE(out.finish().find("ERROR: "), std::string::npos);
}

// The four refused shapes are two lists, a third list of 19 nodes against 20, a null list and no
// lists at all. Each gives null and a logged error.
TEST_F(BQPathTest, PathsWithoutThreeEqualSubpathsAreRefused)
{
    BQPath::Subpaths two = straightSubpaths(20);
    two.pop_back();
    BQPath::Subpaths unequal = straightSubpaths(20);
    unequal[2]->pop_back();
    BQPath::Subpaths missing = straightSubpaths(20);
    missing[1] = nullptr;
    for (const BQPath::Subpaths& subpaths : {two, unequal, missing, BQPath::Subpaths()}) {
        bqtest::CaptureStdout out;
        EXPECT_EQ(BQPath::create(subpaths), nullptr);
        EXPECT_NE(out.finish().find("ERROR: BQPath"), std::string::npos);
    }
}

TEST_F(BQPathTest, ScaleNarrowsTheSideLinesLinearlyBetweenTheNodes)
{
    const std::shared_ptr<BQPath> path = BQPath::create(straightSubpaths(40));
    ASSERT_NE(path, nullptr);
    // "paths_scale" {start_node 10, nodes 10, from_scale 1, to_scale 0.5}.
    path->scaleWidth(10, 20, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(halfWidth(*path, 9), 15.0f);
    EXPECT_FLOAT_EQ(halfWidth(*path, 10), 15.0f);
    // Node 15 is halfway from 10 to 20, so its scale is 1 - 0.5 * 5 / 10 = 0.75 and the width
    // 11.25. Node 20 still gets the end scale, while node 21 is back at 15: the range includes its
    // end and the scale does not carry on behind it.
    EXPECT_FLOAT_EQ(halfWidth(*path, 15), 15.0f * 0.75f);
    EXPECT_FLOAT_EQ(halfWidth(*path, 20), 7.5f);
    EXPECT_FLOAT_EQ(halfWidth(*path, 21), 15.0f);
    // The centre line never moves.
    for (int k = 0; k < 40; ++k) EXPECT_EQ(path->getSubpath(0)->at(static_cast<std::size_t>(k)), Vec2(7.0f * k, 0.0f));
}

TEST_F(BQPathTest, ScaleRangesAreCutToThePath)
{
    const std::shared_ptr<BQPath> path = BQPath::create(straightSubpaths(30));
    ASSERT_NE(path, nullptr);
    // Past the end: cut at node 29, which takes the end scale.
    path->scaleWidth(25, 40, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(halfWidth(*path, 24), 15.0f);
    // The range is cut before the scale is spread: node 27 is 2 of 4 steps from 25 to 29, so the
    // scale is 0.5. Spread over the uncut 15 steps it would be about 0.87.
    EXPECT_FLOAT_EQ(halfWidth(*path, 27), 7.5f);
    EXPECT_FLOAT_EQ(halfWidth(*path, 29), 0.0f);
    // A negative start begins at node 0.
    path->scaleWidth(-5, 4, 2.0f, 1.0f);
    EXPECT_FLOAT_EQ(halfWidth(*path, 0), 30.0f);
    // Cut to nodes 0 to 4, the scale falls from 2 to 1; node 2 is halfway, so 1.5 * 15 = 22.5.
    EXPECT_FLOAT_EQ(halfWidth(*path, 2), 22.5f);
    EXPECT_FLOAT_EQ(halfWidth(*path, 4), 15.0f);
    // A range that ends before it starts changes nothing.
    path->scaleWidth(12, 11, 3.0f, 3.0f);
    EXPECT_FLOAT_EQ(halfWidth(*path, 11), 15.0f);
    EXPECT_FLOAT_EQ(halfWidth(*path, 12), 15.0f);
}

// Start and end are the same node, so the range has zero steps and dividing by them would give
// coordinates that are not finite. The node takes the start scale: 0.5 * 15 = 7.5.
TEST_F(BQPathTest, ScaleOverASingleNodeKeepsFiniteCoordinates)
{
    const std::shared_ptr<BQPath> path = BQPath::create(straightSubpaths(30));
    ASSERT_NE(path, nullptr);
    path->scaleWidth(7, 7, 0.5f, 2.0f);
    for (int side = 1; side <= 2; ++side) {
        const Vec2 node = path->getSubpath(side)->at(7);
        EXPECT_TRUE(std::isfinite(node.x) && std::isfinite(node.y)) << "side " << side;
    }
    EXPECT_FLOAT_EQ(halfWidth(*path, 7), 7.5f);
    EXPECT_FLOAT_EQ(halfWidth(*path, 6), 15.0f);
    EXPECT_FLOAT_EQ(halfWidth(*path, 8), 15.0f);
}

TEST_F(BQPathTest, ProtectiveZonesCoverBothEnds)
{
    const std::shared_ptr<BQPath> fifty = BQPath::create(straightSubpaths(50));
    ASSERT_NE(fifty, nullptr);
    fifty->setProtectiveZone(5, 3);
    for (int node = 0; node < 50; ++node) {
        // The two margins count differently. A start of 5 covers nodes below 5, which is five
        // nodes; an end of 3 covers nodes above 50 - 3 = 47, which is only 48 and 49. The default
        // margins of 10 on 100 nodes give 0 to 9 and 91 to 99.
        EXPECT_EQ(fifty->isInProtectiveZone(node), node <= 4 || node >= 48) << "node " << node;
    }
    const std::shared_ptr<BQPath> hundred = BQPath::create(straightSubpaths(100));
    ASSERT_NE(hundred, nullptr);
    for (int node = 0; node < 100; ++node) {
        EXPECT_EQ(hundred->isInProtectiveZone(node), node <= 9 || node >= 91) << "node " << node;
    }
}

} // namespace
