/*
 * Drives a cluster object on the bench and checks which shots it asks the bullet factory for. A
 * recording creator takes the projectile's place: it notes start, impact, source and frame of a
 * request in one static list and makes no bullet. A test puts an enemy on a path node, builds
 * settings with cluster(), adds the object through drop(), steps frames past the delays and then
 * reads the list. That list outlives a test, so SetUp() and the loops empty it before new requests
 * are counted.
 */
#include "game/objects/BQCOCluster.h"

#include "engine/foundation/Director.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

const Vec2 kCluster(300, 500);

// What the bullet factory was asked for the bench's recording type; it makes nothing.
struct Drop {
    Vec2 start;
    Vec2 impact;
    BQGameObject* source;
    unsigned int frame;
};
// A static inside a function, so that the plain function handed to the factory and the tests reach
// the same list.
std::vector<Drop>& drops()
{
    static std::vector<Drop> list;
    return list;
}
BQBullet* recordDrop(ValueMap /*settings*/, Vec2 position, BQTarget* target, BQGameObject* source, int /*level*/)
{
    // The floor position is read at the moment of the request, so the impact stays what it was
    // then even if the target changes later.
    drops().push_back({position, target->getFloorPosition(), source, engine::Director::getInstance()->getTotalFrames()});
    return nullptr;
}

class BQCOClusterGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        drops().clear();
        // The name has to equal the projectile type in cluster(); with another one the requests
        // would not reach the list.
        BQBulletFactory::getInstance()->registerCreator("bench_record", &recordDrop);
    }
    // A standing enemy on sub-path 0 of the bench path at the node.
    BQUnit* walkerAt(int node)
    {
        BQUnit* unit = placeUnit({{"army_type", Value(0)}, {"health", Value(100)}, {"walk_type", Value(1)},
                                  {"speed", Value(0)}},
                                 pathNode(0, node));
        // Being placed at the node's coordinates is not enough: the cluster counts in path nodes,
        // so the unit gets its node index too. The margin flag is brought up to date after that,
        // as it depends on the node.
        unit->setPositionwithData({0, 0, node});
        unit->updatePathMarginFlag();
        return unit;
    }
    // Settings of three shots, four nodes apart, with equal delay bounds so that the moment of
    // firing is fixed at 0.1 s. The extras replace or join entries of the inner "cluster" map, not
    // of the object's own settings.
    static ValueMap cluster(const ValueMap& extra)
    {
        ValueMap inner{{"quantity", Value(3)}, {"nodes", Value(4)}, {"delay_min", Value(0.1f)}, {"delay_max", Value(0.1f)},
                       {"proyectile", Value(ValueMap{{"type", Value("bench_record")}})}};
        for (const auto& entry : extra) inner[entry.first] = entry.second;
        return {{"key", Value("cluster")}, {"animations", runAnimation()}, {"cluster", Value(inner)}};
    }
    BQCommonObject* drop(const ValueMap& settings, BQTarget* target)
    {
        BQCommonObject* object = make(settings, kCluster, target);
        if (object != nullptr) BQUtils::getGameplayLayer("")->addChild(object);
        return object;
    }
    // The impact nodes of the recorded drops on the bench path, in order.
    std::vector<int> impactNodes() const
    {
        std::vector<int> nodes;
        // Reads x alone, so the sub-path of an impact has no influence. Rounding absorbs float
        // error: an impact 44 spacings from node 0 gives 44 even if the division yields 43.999.
        for (const Drop& d : drops()) nodes.push_back(static_cast<int>(std::lround((d.impact.x - pathNode(0, 0).x) / kNodeSpacing)));
        return nodes;
    }
};

TEST_F(BQCOClusterGLTest, ThreeShotsFourNodesApartAreCentredOnTheNodeAheadAndLeaveAfterTheirDelay)
{
    BQTarget* target = BQTarget::create(walkerAt(50));
    BQCommonObject* object = drop(cluster({}), target);
    ASSERT_NE(dynamic_cast<BQCOCluster*>(object), nullptr);
    ASSERT_EQ(target->getPathDataAhead().nodeIndex, 50);
    // Five steps of 1/60 s are 0.083 s, still short of the 0.1 s delay; the two after them make
    // 0.117 s, just past it.
    stepFrames(5);
    EXPECT_TRUE(drops().empty()) << "0.1 s later";
    stepFrames(2);
    // Three shots of four nodes span 12, and the row begins half of that before the target: 50 - 6
    // = 44, then 48 and 52.
    EXPECT_EQ(impactNodes(), (std::vector<int>{44, 48, 52}));
    for (const Drop& d : drops()) {
        EXPECT_EQ(d.start, kCluster);
        EXPECT_EQ(d.source, object);
        EXPECT_EQ(d.impact.y, pathNode(0, 0).y) << "the target's sub-path";
    }
}

TEST_F(BQCOClusterGLTest, TheRowStopsAtTheFirstIllegalNode)
{
    struct Case {
        int node;
        std::vector<int> nodes;
    };
    // Nodes below 10 and past 90 lie in the bench path's margins.
    for (const Case& c : {Case{5, {}}, Case{16, {10, 14, 18}}, Case{87, {81, 85, 89}}, Case{92, {86, 90}}}) {
        SCOPED_TRACE(c.node);
        // The cases share one scene and one list, so the shots of the case before must not be
        // counted again.
        drops().clear();
        drop(cluster({}), BQTarget::create(walkerAt(c.node)));
        // Eight steps are 0.133 s, enough for the 0.1 s delay, so a case's shots are out before
        // the next case clears the list.
        stepFrames(8);
        // Node 5 would begin at -1, which is illegal, so nothing is fired at all, not even at the
        // later nodes. Node 92 gives 86 and 90 and ends there, because 94 lies in the margin.
        EXPECT_EQ(impactNodes(), c.nodes);
    }
}

TEST_F(BQCOClusterGLTest, LaunchOffsetsRunThroughTheListTheLastServingTheRest)
{
    const auto at = [](float x, float y) { return Value(ValueMap{{"x", Value(x)}, {"y", Value(y)}}); };
    // Four shots but three offsets: the fourth has no entry of its own and starts from the last
    // one, (10, 0).
    drop(cluster({{"quantity", Value(4)}, {"nodes", Value(2)},
                  {"cluster_positions", Value(ValueVector{at(-10, 0), at(0, 20), at(10, 0)})}}),
         BQTarget::create(walkerAt(50)));
    stepFrames(8);
    // Fatal, because the loop below indexes the list by the expected starts.
    ASSERT_EQ(drops().size(), 4u);
    const std::vector<Vec2> starts{kCluster + Vec2(-10, 0), kCluster + Vec2(0, 20), kCluster + Vec2(10, 0),
                                   kCluster + Vec2(10, 0)};
    for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(drops()[i].start, starts[i]) << i;

    drops().clear();
    // Here the offset is a single point, not a list, and it serves all twelve shots. One node
    // apart, they run from 44 to 55, well away from the margins.
    drop(cluster({{"cluster_positions", at(5, 5)}, {"random_sub_path", Value(true)}, {"quantity", Value(12)},
                  {"nodes", Value(1)}}),
         BQTarget::create(walkerAt(50)));
    stepFrames(8);
    ASSERT_EQ(drops().size(), 12u);
    std::vector<float> rows;
    for (const Drop& d : drops()) {
        EXPECT_EQ(d.start, kCluster + Vec2(5, 5));
        // Collects the distinct heights. Asking for just two among twelve draws keeps the check
        // from hanging on a particular random result.
        if (std::find(rows.begin(), rows.end(), d.impact.y) == rows.end()) rows.push_back(d.impact.y);
    }
    EXPECT_GE(rows.size(), 2u) << "drawn sub-paths";
}

TEST_F(BQCOClusterGLTest, ShotsStillWaitingWhenTheClusterLeavesAreNeverFired)
{
    // The delays lie on both sides of the cluster's 60 frames of life: a shot drawn at 0.6 s is
    // fired, one at 1.2 s is still waiting when the object goes.
    BQCommonObject* object = drop(cluster({{"delay_min", Value(0.5f)}, {"delay_max", Value(1.5f)}, {"quantity", Value(20)},
                                           {"nodes", Value(1)}}),
                                  BQTarget::create(walkerAt(50)));
    EXPECT_NEAR(framesUntilRemoved(object, 120), 60, 2) << "its 1 s animation";
    const std::size_t fired = drops().size();
    EXPECT_GT(fired, 0u);
    EXPECT_LT(fired, 20u);
    // Another 60 steps bring the clock to about 2 s, past the longest delay of 1.5 s, so a shot
    // that outlived its cluster would show up here.
    stepFrames(60);
    EXPECT_EQ(drops().size(), fired);
}

TEST_F(BQCOClusterGLTest, WithoutItsSettingsOrAPathTargetItFiresNothingAndSaysSo)
{
    struct Case {
        const char* name;
        ValueMap settings;
        bool pointTarget;
        const char* said;
    };
    ValueMap noProjectile = cluster({});
    noProjectile["cluster"].asValueMap().erase("proyectile");
    const std::vector<Case> cases = {
        {"no cluster", {{"key", Value("cluster")}, {"animations", runAnimation()}}, false, "no \"cluster\""},
        {"no projectile", noProjectile, false, "no \"proyectile\""},
        {"a point", cluster({}), true, "walks no path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drops().clear();
        // Starts before the object is made and ends before the frames are stepped, so the
        // complaint has to come while the object is created and added.
        bqtest::CaptureStdout capture;
        // The point lies exactly on node 50; what makes it unfit is that it carries no path, not
        // where it is.
        BQTarget* target = c.pointTarget ? BQTarget::create(pathNode(0, 50), false) : BQTarget::create(walkerAt(50));
        BQCommonObject* object = drop(c.settings, target);
        const std::string log = capture.finish();
        ASSERT_NE(object, nullptr);
        EXPECT_NE(log.find(c.said), std::string::npos) << log;
        // Twenty steps are more than three times the 0.1 s delay, so an empty list means no shot
        // and not a late one.
        stepFrames(20);
        EXPECT_TRUE(drops().empty());
    }
    // A missing target stands apart from the table, whose cases each create one; here the message
    // alone is checked.
    bqtest::CaptureStdout capture;
    drop(cluster({}), nullptr);
    EXPECT_NE(capture.finish().find("no target"), std::string::npos);
}

} // namespace
