/*
 * Checks when, where and how many craters two spawner objects place, one along a road's nodes and
 * one in rings round a target, and when each spawner then leaves. A fixture listens to the object
 * trace and notes the frame and position of each crater as it is created. A test places a spawner,
 * steps frames through the fixture's own step() so that its counter keeps up, then turns the noted
 * positions back into node and subpath numbers. The range tests reuse that fixture and its record.
 * Frame counts take 60 frames for a second.
 */
#include "game/objects/BQCOSpawnOnPath.h"

#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCOSpawnOnRange.h"
#include "game/objects/BQCommonObjectTrace.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// What the spawners placed, as the level trace sees it enter.
struct Placed {
    // Frames stepped through step() since the fixture was made; 0 means the crater came before the
    // first step.
    int frame;
    Vec2 position;
};

// The trace sink holds a pointer to this fixture, so it is installed from SetUp to TearDown. A
// test that compares the craters of several spawners in turn clears _placed itself, while _frame
// runs on.
class SpawnersOnPathGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        BQCommonObjectTrace::setSink([this](const BQCommonObjectTraceEntry& entry) {
            if (entry.event == "created" && entry.key == "decal_crater") _placed.push_back({_frame, entry.position});
        });
    }
    void TearDown() override
    {
        // Dropped before the base tears down, so nothing traced there can still reach this
        // fixture's list, and the trace keeps no pointer to a dead fixture.
        BQCommonObjectTrace::setSink(nullptr);
        ObjectBench::TearDown();
    }
    void step(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            // Counted before the step and one frame at a time, because the sink reads the counter
            // in the middle of the stepping.
            ++_frame;
            stepFrames(1);
        }
    }
    // A path spawner of craters at the node of path 0, placed exactly on the nodes.
    static ValueMap pathSpawner(ValueMap extra)
    {
        ValueMap settings{{"key", Value("spawn_on_path")},
                          {"object", Value(ValueMap{{"type", Value("bench_crater")}})},
                          {"without_offset", Value(true)}};
        // The extra entries win over the defaults, so a test can also switch "without_offset" off
        // or swap the object for a bad one.
        for (auto& entry : extra) settings[entry.first] = entry.second;
        return settings;
    }
    // The node index of a placed point of path 0, and its subpath.
    int nodeAt(const Vec2& point) const { return static_cast<int>(std::lround((point.x - pathNode(0, 0).x) / kNodeSpacing)); }
    // Relies on each subpath being level, so that the height of its node 0 holds for all of it. A
    // point off all three gives -1, which no expected list contains.
    int subpathAt(const Vec2& point) const
    {
        for (int s = 0; s < 3; ++s) {
            if (std::fabs(point.y - pathNode(s, 0).y) < 0.01f) return s;
        }
        return -1;
    }

    std::vector<Placed> _placed;
    int _frame = 0;
};

TEST_F(SpawnersOnPathGLTest, NoStepsLeavesAfterItsRunOrItsRemovalDelay)
{
    struct Case {
        const char* name;
        bool animated;
        // In frames: the run takes 60 and the 0.5 s adds 30, which gives 90. Without animations
        // the removal delay of 30 frames counts alone.
        int removedAt;
    } cases[] = {{"after run + 0.5 s", true, 90}, {"after delay_to_remove", false, 30}};
    for (const Case& c : cases) {
        ValueMap extra{{"max_objects", Value(0)}};
        if (c.animated) extra["animations"] = runAnimation();
        BQCommonObject* spawner = place(pathSpawner(extra), pathNode(0, 50));
        ASSERT_NE(dynamic_cast<BQCOSpawnOnPath*>(spawner), nullptr);
        EXPECT_NEAR(framesUntilRemoved(spawner, 200), c.removedAt, 1) << c.name;
    }
    EXPECT_TRUE(_placed.empty());
}

TEST_F(SpawnersOnPathGLTest, WithoutAStartNodeItPlacesNothingAndStillGoes)
{
    // The target's road is asked for, and there is no target.
    BQCommonObject* spawner =
        place(pathSpawner({{"max_objects", Value(5)}, {"use_target_path", Value(true)}}), pathNode(0, 50));
    ASSERT_NE(spawner, nullptr);
    // A node index of -1 marks that no start node was found. The spawner is still made and leaves
    // after the same 30 frames as one with no steps.
    EXPECT_EQ(static_cast<BQCOSpawnOnPath*>(spawner)->getStartNode().nodeIndex, -1);
    EXPECT_NEAR(framesUntilRemoved(spawner, 200), 30, 1);
    EXPECT_TRUE(_placed.empty());
}

TEST_F(SpawnersOnPathGLTest, AnIllegalFirstNodeStopsEverythingEvenWithLegalNodesAfterIt)
{
    // Node 50 + 45 lies in the end margin; 50 + 45 - 40 would be legal.
    auto* spawner = static_cast<BQCOSpawnOnPath*>(place(
        pathSpawner({{"max_objects", Value(5)}, {"start_nodes_offset", Value(45)}, {"path_direction", Value(0)},
                     {"nodes_between_objects", Value(-40)}}),
        pathNode(0, 50)));
    // Read before the first frame, so the steps are settled during placement. The walk ends at its
    // first illegal node instead of skipping it, or the node 40 lower would still get a crater.
    EXPECT_EQ(spawner->getStepsTaken(), 0);
    step(60);
    EXPECT_TRUE(_placed.empty());
}

TEST_F(SpawnersOnPathGLTest, BothWaysEachSideStopsAtItsFirstIllegalNodeTheOtherGoesOn)
{
    // The limit of 40 is far above what the road can take, so the margins alone end the walk.
    auto* spawner = static_cast<BQCOSpawnOnPath*>(place(
        pathSpawner({{"max_objects", Value(40)}, {"nodes_between_objects", Value(5)},
                     {"delay_between_objects", Value(0.1f)}}),
        pathNode(0, 20)));
    // The first node within 10 points, from the road's start.
    EXPECT_EQ(spawner->getStartNode().nodeIndex, 19);
    // Forward 24 .. 89 (14 steps), backward 14 alone: 94 and 9 lie in the margins.
    EXPECT_EQ(spawner->getStepsTaken(), 15);
    step(100);
    // A multiset, so a node that got two craters would fail the comparison.
    std::multiset<int> nodes;
    for (const Placed& p : _placed) nodes.insert(nodeAt(p.position));
    std::multiset<int> expected{19, 14};
    for (int node = 24; node <= 89; node += 5) expected.insert(node);
    EXPECT_EQ(nodes, expected);
    // Step k comes k x 0.1 s after the first: the two sides of a step together.
    for (const Placed& p : _placed) {
        const int node = nodeAt(p.position);
        // Nodes 14 and 24 both give k = 1 and frame 6; node 89 gives k = 14 and frame 84.
        const int k = std::abs(node - 19) / 5;
        EXPECT_NEAR(p.frame, k * 6, 1) << node;
    }
    // Fifteen steps of 6 frames and the 30 of the removal delay make 120; 100 have passed, so
    // about 20 are left.
    EXPECT_NEAR(framesUntilRemoved(spawner, 200), 15 * 6 + 30 - 100, 2);
}

TEST_F(SpawnersOnPathGLTest, TheTargetsWalkTakesItBackwardsWithTheOffset)
{
    ValueMap extra{{"max_objects", Value(3)}, {"nodes_between_objects", Value(4)},
                   {"start_nodes_offset", Value(3)}, {"use_target_direction", Value(true)},
                   {"caster_road_node", Value(60)}, {"target_road_node", Value(40)}};
    auto* spawner = static_cast<BQCOSpawnOnPath*>(place(pathSpawner(extra), pathNode(0, 50)));
    // The target's node 40 is below the caster's 60, which makes the direction 2, towards lower
    // nodes.
    EXPECT_EQ(spawner->getPathDirection(), 2);
    step(10);
    std::vector<int> nodes;
    // Kept in the order of creation, so the order of the walk is checked as well: 49 - 3 = 46,
    // then 42 and 38.
    for (const Placed& p : _placed) nodes.push_back(nodeAt(p.position));
    // From start node 49, the offset and every gap backwards.
    EXPECT_EQ(nodes, (std::vector<int>{46, 42, 38}));
}

TEST_F(SpawnersOnPathGLTest, EachSpawnTypeWalksTheSubpathsInItsOrder)
{
    struct Case {
        int type;
        std::vector<int> subpaths;
    } cases[] = {{1, {0, 1, 0, 2, 0, 1}}, {2, {0, 1, 2, 0, 1, 2}}, {3, {0, 0, 0, 0, 0, 0}}, {0, {0, 2, 1, 0, 2, 1}}};
    for (const Case& c : cases) {
        // Six steps 3 frames apart are done by about frame 15 of the 30 stepped, so no crater of
        // the case before can arrive after this clear.
        _placed.clear();
        place(pathSpawner({{"max_objects", Value(6)}, {"nodes_between_objects", Value(2)},
                           {"path_direction", Value(1)}, {"spawn_type", Value(c.type)},
                           {"delay_between_objects", Value(0.05f)}}),
              pathNode(0, 30));
        step(30);
        std::vector<Placed> inOrder = _placed;
        // Direction 1 walks towards higher nodes, so sorting by node gives the order of the steps
        // whatever the order of creation.
        std::stable_sort(inOrder.begin(), inOrder.end(),
                         [this](const Placed& a, const Placed& b) { return nodeAt(a.position) < nodeAt(b.position); });
        std::vector<int> subpaths;
        for (const Placed& p : inOrder) subpaths.push_back(subpathAt(p.position));
        EXPECT_EQ(subpaths, c.subpaths) << "type " << c.type;
    }
}

TEST_F(SpawnersOnPathGLTest, ABadOffsetOrObjectIsLoggedAndPlacesNothingAmiss)
{
    bqtest::CaptureStdout capture;
    // x has both bounds and y is left out, which is enough for the whole offset to be dropped.
    ValueMap halfOffset{{"x", Value(ValueMap{{"min", Value(-3)}, {"max", Value(3)}})}};
    place(pathSpawner({{"max_objects", Value(2)}, {"without_offset", Value(false)}, {"path_direction", Value(1)},
                       {"nodes_between_objects", Value(5)}, {"random_offset", Value(halfOffset)}}),
          pathNode(0, 50));
    place(pathSpawner({{"max_objects", Value(2)}, {"object", Value("bench_crater")}}), pathNode(0, 60));
    step(5);
    const std::string log = capture.finish();
    EXPECT_NE(log.find("\"random_offset\" lacks one of its bounds"), std::string::npos) << log;
    EXPECT_NE(log.find("\"object\" is neither a map nor a list"), std::string::npos) << log;
    ASSERT_EQ(_placed.size(), 2u) << "both steps of the first, nothing of the text object";
    EXPECT_EQ(_placed[0].position, pathNode(0, 49)) << "the first step on its node";
    // With no "spawn_type" given the second step goes to subpath 2, as with type 0 above.
    EXPECT_EQ(_placed[1].position, pathNode(2, 54)) << "no bound, no offset";
}

// --- The range spawner ---

class SpawnersOnRangeGLTest : public SpawnersOnPathGLTest {
protected:
    // Made with its target first and added to the layer afterwards. A null target is a case of its
    // own here.
    BQCommonObject* rangeSpawner(int spawns, BQTarget* target)
    {
        const ValueMap settings{{"key", Value("spawn_on_range")},
                                {"spawns", Value(spawns)},
                                {"range", Value(120)},
                                {"object", Value(ValueVector{Value(ValueMap{{"type", Value("bench_crater")}})})}};
        BQCommonObject* spawner = make(settings, pathNode(0, 30), target);
        scene()->getEntitiesLayer()->addChild(spawner);
        return spawner;
    }
};

TEST_F(SpawnersOnRangeGLTest, ThreeRingsRoundTheTargetTwoSecondsOnRoundedHalfToEven)
{
    // Each ring's count is rounded by itself, so the sum can miss the number asked for: 1 spawn
    // gives no crater and 3 give 4.
    struct Case {
        int spawns;
        std::size_t placed;
    } cases[] = {{1, 0}, {3, 4}, {5, 5}, {10, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(BQCOSpawnOnRange::ringCount(c.spawns, 0) + BQCOSpawnOnRange::ringCount(c.spawns, 1) +
                      BQCOSpawnOnRange::ringCount(c.spawns, 2),
                  static_cast<int>(c.placed));
        _placed.clear();
        BQUnit* walker = scene()->spawnUnitOnPath(BQPathSpawn("walker", 0, 0, 30).withoutSpawnSkill());
        ASSERT_NE(walker, nullptr);
        BQCommonObject* spawner = rangeSpawner(c.spawns, BQTarget::create(walker));
        // Read before any frame runs, because the walker moves on during the 121 frames while the
        // rings stay round this point.
        const bqDataPath ahead = spawner->getTarget()->getPathDataAhead();
        ASSERT_GE(ahead.nodeIndex, 0);
        const Vec2 centre = scene()->getPathNodePosition(0, 0, ahead.nodeIndex);
        EXPECT_GT(centre.x, walker->getPositionX()) << "two seconds ahead";
        step(121);
        EXPECT_EQ(_placed.size(), c.placed) << c.spawns << " spawns, all within 2 s";
        for (const Placed& p : _placed) {
            const Vec2 d = p.position - centre;
            // Inside the outer ring, 120 wide and 84 high: with "offset" 0 no placement strays outwards.
            EXPECT_LE(std::pow(d.x / 60.0, 2) + std::pow(d.y / 42.0, 2), 1.0001) << c.spawns;
        }
        // The spawner leaves at 2.5 s, frame 150, so 29 frames are left after the 121 already
        // stepped.
        EXPECT_NEAR(framesUntilRemoved(spawner, 200), 150 - 121, 1);
    }
}

TEST_F(SpawnersOnRangeGLTest, WithoutATargetItPlacesNothingAndGoesAt2_5s)
{
    bqtest::CaptureStdout capture;
    // A missing target is logged and stops the craters, yet the spawner still lives its full 150
    // frames.
    BQCommonObject* spawner = rangeSpawner(10, nullptr);
    EXPECT_NEAR(framesUntilRemoved(spawner, 200), 150, 1);
    EXPECT_TRUE(_placed.empty());
    EXPECT_NE(capture.finish().find("no target"), std::string::npos);
}

} // namespace
