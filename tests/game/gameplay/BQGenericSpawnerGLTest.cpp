/*
 * Steps spawn queues by hand and compares the step number of every release with the expected
 * timetable. The first fixture uses a recording level scene: a spawner asks it for a unit, it
 * notes the request with the current step, and the makeUnit hook builds a plain unit at a
 * predictable spot. The second fixture uses a real level, because level objects and spawn effects
 * need actual layers and a path. With a fixed step of 1/60 s, a delay of one second is 60 steps,
 * and a release at step n lies (n - 1)/60 s after the first update.
 */
#include "game/gameplay/BQGenericSpawner.h"

#include "engine/foundation/Vector.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQGenericSpawnerController.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPath.h"
#include "game/gameplay/BQQueueableSpawnerController.h"
#include "game/objects/BQCommonObject.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

constexpr float kStep = BQGameplayScene::kFixedStep;
using Spawn = bqtest::TestLevelScene::Spawn;

// Builds one queue entry for a unit; the "is_unit" mark separates it from a level object. The four
// common keys are written over whatever extra holds, so extra can add keys but not change these.
Value unitEntry(const std::string& type, int cant, float interval, ValueMap extra = {})
{
    extra["is_unit"] = Value(true);
    extra["type"] = Value(type);
    extra["cant"] = Value(cant);
    extra["interval"] = Value(interval);
    return Value(extra);
}

// Wraps entries in the form the controllers take: the path and the pause between entries belong to
// the batch, not to the single entry.
ValueMap batch(const ValueVector& spawns, int path, float intervalSpawns)
{
    return {{"spawns", Value(spawns)}, {"path", Value(path)}, {"interval_spawns", Value(intervalSpawns)}};
}

// Spawn queues stepped in fixed steps inside a recording level scene that makes a plain unit for each
// spawn: on its node's stand-in (100 + node, 50), or at the asked position.
class BQGenericSpawnerGLTest : public bqtest::LevelGLTest {
protected:
    void SetUp() override
    {
        LevelGLTest::SetUp();
        scene = runLevelScene();
        scene->makeUnit = [this](const Spawn& spawn) {
            // The node number is made visible in the x coordinate: node 7 stands at (107, 50) and
            // node 0 at (100, 50). Scatter can then be measured by subtracting that point.
            const Vec2 position = spawn.atPosition ? spawn.position : Vec2(100.0f + spawn.node, 50.0f);
            BQUnit* unit = BQUnitFactory::getInstance()->create(spawn.key, ValueMap{}, position, nullptr, spawn.army,
                                                                spawn.gems, spawn.walkDirection, 1);
            // Only units that were really made are kept. The tests read units and scene->spawns
            // with the same index, which holds as long as no creation fails.
            if (unit != nullptr) units.pushBack(unit);
            return unit;
        };
    }

    // Steps numbered from 1; each step updates every given stepper.
    template <typename Stepper>
    void step(int count, Stepper&& stepper)
    {
        for (int i = 0; i < count; ++i) {
            // The number goes up before the update, so releases in the very first update are
            // recorded as step 1.
            ++scene->step;
            stepper();
        }
    }

    std::vector<int> spawnSteps() const
    {
        std::vector<int> steps;
        for (const Spawn& spawn : scene->spawns) steps.push_back(spawn.step);
        return steps;
    }

    bqtest::TestLevelScene* scene = nullptr;
    engine::Vector<BQUnit*> units;
};

// The pause takes the place of the entry's own interval after its last unit. The third grunt
// leaves at step 121 and the first bat follows 120 steps later at 241, not at 301, which is what
// the interval and the pause together would give.
TEST_F(BQGenericSpawnerGLTest, EntriesReleaseAtTheirIntervalsWithThePauseBetweenThem)
{
    BQGenericSpawner spawner({unitEntry("grunt", 3, 1.0f), unitEntry("bat", 2, 0.5f)}, 0, Vec2(), 2.0f);
    step(400, [&] { spawner.update(kStep); });
    // From the first update: 0, 1 and 2 s, then 2 s later 4 and 4.5 s.
    EXPECT_EQ(spawnSteps(), (std::vector<int>{1, 61, 121, 241, 271}));
    EXPECT_NEAR((scene->spawns[4].step - 1) * kStep, 4.5f, kStep);
    EXPECT_TRUE(spawner.getQueue().empty());
    EXPECT_FALSE(spawner.isActive());
}

// A dropped entry still costs the pause. With cant 0 the grunt entry goes in the first update, and
// the 2 s pause puts the bat at 1 + 120 = 121; with a pause of 0.5 s the bats come at 1 + 30 = 31.
// With a pause of 0 the next entry goes out in the same update. Negative counts matter because a
// loop that waits for exactly zero would not end at interval 0.
TEST_F(BQGenericSpawnerGLTest, CountsBelowOneLeaveTheQueueAtOnce)
{
    struct Case {
        const char* name;
        ValueVector entries;
        float intervalSpawns;
        std::vector<int> steps;
    };
    const Case cases[] = {
        {"interval 0 releases all four in one update", {unitEntry("grunt", 4, 0.0f)}, 1.0f, {1, 1, 1, 1}},
        {"cant 0 releases nothing; the next entry waits the pause",
         {unitEntry("grunt", 0, 1.0f), unitEntry("bat", 1, 1.0f)}, 2.0f, {121}},
        {"cant -1 at interval 0 returns from its update", {unitEntry("grunt", -1, 0.0f), unitEntry("bat", 2, 0.0f)},
         0.5f, {31, 31}},
        {"cant -5 does not hold the queue", {unitEntry("grunt", -5, 1.0f), unitEntry("bat", 1, 1.0f)}, 0.0f, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one recording scene, so its notes and its step number start again for
        // each.
        scene->spawns.clear();
        scene->step = 0;
        BQGenericSpawner spawner(c.entries, 0, Vec2(), c.intervalSpawns);
        step(300, [&] { spawner.update(kStep); });
        EXPECT_EQ(spawnSteps(), c.steps);
        EXPECT_TRUE(spawner.getQueue().empty());
        EXPECT_FALSE(spawner.isActive());
    }
}

TEST_F(BQGenericSpawnerGLTest, TheHeadEntryCountsDownInPlaceAndClearingEmptiesTheQueue)
{
    BQGenericSpawner spawner({unitEntry("grunt", 3, 1.0f)}, 0, Vec2(), 0.0f);
    spawner.update(kStep);
    ASSERT_EQ(spawner.getQueue().size(), 1u);
    // The remaining count is stored in the queued entry itself: 3 becomes 2 after the first
    // release, and the entry stays at the head until it is used up.
    EXPECT_EQ(spawner.getQueue()[0].asValueMap().at("cant").asInt(), 2);
    spawner.clearQueue();
    spawner.update(kStep);
    EXPECT_FALSE(spawner.isActive());
    spawner.enqueue({unitEntry("bat", 1, 1.0f)});
    EXPECT_TRUE(spawner.isActive());
    // A hundred steps leave room for what may remain of the cleared grunt's interval, 60 steps at
    // most, before the bat comes out. Two spawns in total mean that the other two grunts were
    // dropped.
    step(100, [&] { spawner.update(kStep); });
    ASSERT_EQ(scene->spawns.size(), 2u);
    EXPECT_EQ(scene->spawns[1].key, "bat");
}

// All intervals and pauses are 0, so the 51 units come out in one update and in queue order:
// grunts at 0 to 29, the bat at 30 and brutes at 31 to 50.
TEST_F(BQGenericSpawnerGLTest, UnitsStandOnTheirNodeOrAtAPositionFlippedAndScattered)
{
    const ValueMap offset{{"x", Value(10.0f)}, {"y", Value(5.0f)}};
    const ValueVector entries{
        unitEntry("grunt", 30, 0.0f, {{"node", Value(7)}, {"army_type", Value(1)}, {"walk_direction", Value(1)}}),
        unitEntry("bat", 1, 0.0f, {{"subpath", Value(2)}, {"position", bqtest::point(300, 200)}, {"flip_x", Value(true)}}),
        unitEntry("brute", 20, 0.0f, {{"subpath", Value(1)}, {"random_offset", Value(offset)}}),
    };
    // A zero vector as the spawner's position means that it has none, so units without a position
    // of their own go to their node.
    BQGenericSpawner onNodes(entries, 3, Vec2(), 0.0f);
    onNodes.update(kStep);
    ASSERT_EQ(scene->spawns.size(), 51u);

    std::set<int> subPaths;
    for (int i = 0; i < 30; ++i) {
        const Spawn& grunt = scene->spawns[i];
        EXPECT_FALSE(grunt.atPosition);
        EXPECT_EQ(grunt.path, 3);
        EXPECT_EQ(grunt.node, 7);
        EXPECT_EQ(grunt.army, 1);
        EXPECT_EQ(grunt.walkDirection, 1);
        EXPECT_TRUE(grunt.startSpawnSkill);
        EXPECT_EQ(grunt.spawnSkillName, "spawn");
        EXPECT_EQ(grunt.gems, 0);
        EXPECT_FALSE(units.at(i)->isFlippedX());
        subPaths.insert(grunt.subPath);
    }
    // Thirty grunts without a fixed sub-path must between them use all three. The set would hold a
    // single value if the choice were made once per entry.
    EXPECT_EQ(subPaths, (std::set<int>{0, 1, 2})) << "a sub-path per unit without \"subpath\"";

    const Spawn& bat = scene->spawns[30];
    EXPECT_TRUE(bat.atPosition) << "its own position: made on its node and moved there";
    EXPECT_EQ(bat.position, Vec2(300, 200));
    EXPECT_EQ(bat.subPath, 2);
    EXPECT_TRUE(units.at(30)->isFlippedX());

    std::set<float> xs;
    for (int i = 31; i < 51; ++i) {
        EXPECT_EQ(scene->spawns[i].subPath, 1);
        // The brutes name no node and stand on node 0, at (100, 50). The offset of (10, 5) is a
        // reach to both sides, with the lower end included and the upper end left out.
        const Vec2 moved = units.at(i)->getPosition() - Vec2(100, 50);
        EXPECT_GE(moved.x, -10.0f);
        EXPECT_LT(moved.x, 10.0f);
        EXPECT_GE(moved.y, -5.0f);
        EXPECT_LT(moved.y, 5.0f);
        xs.insert(moved.x);
    }
    // One offset shared by the whole entry would give a single x, so more than ten different
    // values among twenty units show that it is drawn per unit.
    EXPECT_GT(xs.size(), 10u) << "a fresh offset per unit";

    // A spawner with a position places every unit without its own there.
    BQGenericSpawner placed({unitEntry("grunt", 2, 0.0f)}, 1, Vec2(40, 60), 0.0f);
    placed.update(kStep);
    // The recording scene keeps its earlier notes, so this second spawner's two units are at 51
    // and 52.
    ASSERT_EQ(scene->spawns.size(), 53u);
    EXPECT_TRUE(scene->spawns[51].atPosition);
    EXPECT_EQ(scene->spawns[52].position, Vec2(40, 60));
    EXPECT_EQ(scene->spawns[52].path, 1);
}

// Batches given to this controller do not wait for each other. The second is added after 60 steps
// and starts at 61, in the same step as the second grunt; the first queue still comes first within
// a step, as it was added first.
TEST_F(BQGenericSpawnerGLTest, TheGenericControllerRunsEachBatchOnItsOwnQueue)
{
    BQGenericSpawnerController* group = BQGenericSpawnerController::create();
    ASSERT_NE(group, nullptr);
    group->addSpawns(batch({unitEntry("grunt", 3, 1.0f)}, 0, 0.0f));
    step(60, [&] { group->update(kStep); });
    ValueMap second = batch({unitEntry("bat", 3, 1.0f)}, 1, 0.0f);
    second["position"] = bqtest::point(5, 6);
    group->addSpawns(second);
    // This batch has a path but no spawns. It is left out, so the list of queues stays at two.
    group->addSpawns({{"path", Value(2)}});
    step(300, [&] { group->update(kStep); });

    ASSERT_EQ(group->getSpawners().size(), 2u) << "a batch without spawns makes no queue";
    std::vector<std::string> order;
    for (const Spawn& spawn : scene->spawns) order.push_back(spawn.key + "@" + std::to_string(spawn.step));
    EXPECT_EQ(order, (std::vector<std::string>{"grunt@1", "grunt@61", "bat@61", "grunt@121", "bat@121", "bat@181"}))
        << "side by side, each with its own timer";
    EXPECT_EQ(scene->spawns[2].path, 1);
    EXPECT_TRUE(scene->spawns[2].atPosition);
    EXPECT_EQ(scene->spawns[2].position, Vec2(5, 6));
    EXPECT_FALSE(group->getSpawners()[0]->isActive());

    group->addSpawns(batch({unitEntry("grunt", 5, 1.0f)}, 0, 0.0f));
    group->addSpawns(batch({unitEntry("bat", 5, 1.0f)}, 0, 0.0f));
    // New batches get queues of their own and release in their first update. That adds one grunt
    // and one bat to the six units already out, and the clearing then drops the other eight.
    step(1, [&] { group->update(kStep); });
    group->clearSpawns();
    step(300, [&] { group->update(kStep); });
    EXPECT_EQ(scene->spawns.size(), 8u) << "cleared after their first units";
}

TEST_F(BQGenericSpawnerGLTest, TheQueueableControllerAppendsBatchesToItsOneQueue)
{
    BQQueueableSpawnerController* caravan = BQQueueableSpawnerController::create();
    ASSERT_NE(caravan, nullptr);
    // Path, position and pause are fixed here for the whole queue. The batches below carry paths 0
    // and 1 and pauses of 0 and 3 s, and none of these is used.
    caravan->setup(2, Vec2(15, 25), 1.0f);
    caravan->addSpawns(batch({unitEntry("grunt", 2, 0.5f)}, 0, 0.0f));
    caravan->addSpawns(batch({unitEntry("bat", 2, 0.5f)}, 1, 3.0f));
    {
        bqtest::CaptureStdout out;
        // Here a batch without spawns is logged as an error, and the entries already queued carry
        // on as before.
        caravan->addSpawns({{"path", Value(1)}});
        EXPECT_NE(out.finish().find("ERROR: BQQueueableSpawnerController: a batch without spawns"), std::string::npos);
    }
    step(300, [&] { caravan->update(kStep); });
    std::vector<std::string> order;
    for (const Spawn& spawn : scene->spawns) {
        order.push_back(spawn.key + "@" + std::to_string(spawn.step));
        EXPECT_EQ(spawn.path, 2) << "the set-up path, not the batch's";
        EXPECT_EQ(spawn.position, Vec2(15, 25));
    }
    // One after the other, with the set-up pause of 1 s between entries.
    EXPECT_EQ(order, (std::vector<std::string>{"grunt@1", "grunt@31", "bat@91", "bat@121"}));
    // The pause after the last entry still runs when the next batch comes.
    caravan->addSpawns(batch({unitEntry("brute", 3, 0.5f)}, 0, 0.0f));
    // The empty steps since bat@121 did not use up the pause, so a single brute comes out in these
    // 60 steps. Without a pending pause two would, on the 1st and 31st step, and the total below
    // would be six instead of five.
    step(60, [&] { caravan->update(kStep); });
    caravan->clearSpawns();
    step(100, [&] { caravan->update(kStep); });
    EXPECT_EQ(scene->spawns.size(), 5u);
}

// Objects go to the layers of a running level, units onto its path.
class BQGenericSpawnerObjectsGLTest : public bqtest::LevelGLTest {};

// Entries without "is_unit" are level objects. Of the four, two can be placed; the other two, one
// with an unknown layer and one with no position, are each reported and skipped without holding up
// the queue.
TEST_F(BQGenericSpawnerObjectsGLTest, ObjectsStandAtWholePointsOnTheirLayer)
{
    BQGameplayScene* scene = runGameplayScene(1);
    // Inside this map the "decal" key holds the layer's name, and "z" becomes the local z order.
    const ValueMap decal{{"decal", Value("decals")}, {"z", Value(3)}};
    const ValueVector entries{
        Value(ValueMap{{"cant", Value(1)}, {"interval", Value(0.0f)}, {"position", bqtest::point(10.7f, 20.2f)}}),
        Value(ValueMap{{"cant", Value(1)}, {"interval", Value(0.0f)}, {"position", bqtest::point(-3.5f, 8.9f)},
                       {"decal", Value(decal)}}),
        Value(ValueMap{{"cant", Value(1)}, {"interval", Value(0.0f)}, {"position", bqtest::point(1, 1)},
                       {"decal", Value(ValueMap{{"decal", Value("nowhere")}})}}),
        Value(ValueMap{{"cant", Value(1)}, {"interval", Value(0.0f)}}),
    };
    BQGenericSpawner spawner(entries, 0, Vec2(), 0.0f);
    bqtest::CaptureStdout out;
    spawner.update(kStep);
    const std::string log = out.finish();

    // The layer may have other children, so level objects are picked out by type. Exactly one here
    // also shows that the two failed entries did not fall back to the entities layer.
    std::vector<BQCommonObject*> onEntities;
    for (engine::Node* child : scene->getEntitiesLayer()->getChildren()) {
        if (auto* object = dynamic_cast<BQCommonObject*>(child)) onEntities.push_back(object);
    }
    ASSERT_EQ(onEntities.size(), 1u);
    EXPECT_EQ(onEntities[0]->getPosition(), Vec2(10, 20));
    EXPECT_EQ(onEntities[0]->getLocalZOrder(), 0);
    std::vector<BQCommonObject*> onDecals;
    for (engine::Node* child : scene->getDecalsLayer()->getChildren()) {
        if (auto* object = dynamic_cast<BQCommonObject*>(child)) onDecals.push_back(object);
    }
    ASSERT_EQ(onDecals.size(), 1u);
    // Cutting differs from rounding down for negative values: -3.5 becomes -3, where rounding down
    // would give -4.
    EXPECT_EQ(onDecals[0]->getPosition(), Vec2(-3, 8)) << "cut towards zero";
    EXPECT_EQ(onDecals[0]->getLocalZOrder(), 3);
    EXPECT_NE(log.find("ERROR: BQGenericSpawner (layer \"nowhere\"): no layer for the level object"), std::string::npos);
    EXPECT_NE(log.find("ERROR: BQGenericSpawner: object  has no position"), std::string::npos);
}

// The effect must be placed after the random offset has moved the unit. If it were placed first,
// it would stay behind on the node.
TEST_F(BQGenericSpawnerObjectsGLTest, AUnitsSpawnEffectStandsWhereTheUnitEndsUp)
{
    writeAssetPlist("units_settings.plist",
                    {{"units", Value(ValueMap{{"grunt", Value(ValueMap{{"health", Value(10)}, {"walk_type", Value(1)}})}})}});
    BQGameplayScene* scene = runGameplayScene(1);
    BQPath::Subpaths lines;
    for (float offset : {0.0f, 15.0f, -15.0f}) {
        auto nodes = std::make_shared<BQPath::Nodes>();
        // Three parallel lines with nodes 7 apart. Sub-path 1 is the line raised by 15, so its
        // node 4 lies at (7 * 4, 100 + 15) = (28, 115), the point subtracted further down.
        for (int n = 0; n < 50; ++n) nodes->push_back(Vec2(7.0f * static_cast<float>(n), 100.0f + offset));
        lines.push_back(nodes);
    }
    // This is the first path added, and the spawner refers to it as path 0.
    scene->getEntitiesLayer()->addPath(BQPath::create(lines));

    const ValueMap effect{{"layer", Value("decals")}, {"name", Value("dust")}};
    const ValueMap offset{{"x", Value(20.0f)}, {"y", Value(10.0f)}};
    BQGenericSpawner spawner({unitEntry("grunt", 1, 0.0f, {{"subpath", Value(1)}, {"node", Value(4)},
                                                            {"random_offset", Value(offset)},
                                                            {"spawn_fx", Value(effect)}})},
                             0, Vec2(), 0.0f);
    spawner.update(kStep);
    const engine::Vector<BQUnit*>& enemies = scene->getEntitiesLayer()->getEnemyUnits();
    ASSERT_EQ(enemies.size(), 1u);
    BQUnit* grunt = enemies.at(0);
    const Vec2 moved = grunt->getPosition() - Vec2(28, 115);
    EXPECT_TRUE(moved.x >= -20.0f && moved.x < 20.0f && moved.y >= -10.0f && moved.y < 10.0f) << moved.x << ", " << moved.y;
    // Without a real move the last check would prove nothing, since node and unit would be at the
    // same point.
    EXPECT_NE(moved, Vec2()) << "moved off its node";
    BQCommonObject* dust = nullptr;
    for (engine::Node* child : scene->getDecalsLayer()->getChildren()) {
        auto* object = dynamic_cast<BQCommonObject*>(child);
        // The effect is recognised by the name in its settings, because the decals layer may hold
        // other objects as well.
        if (object != nullptr && BQUtils::getValue(object->getSettings(), "name").asString() == "dust") dust = object;
    }
    ASSERT_NE(dust, nullptr);
    EXPECT_EQ(dust->getPosition(), grunt->getPosition());
}

} // namespace
