// The spawning, on-death, wave-launching, hatching and waiting skills of units, one table row per key, each
// owner built from the settings its sample proving ground gives it, the skill played and what it made, where
// and when observed; then the cases of each family that the rows leave out.
#include "engine/scene/ActionManager.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGenericSpawnerProtocol.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQMegaGenericSpawnerController.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillPterodactylDwarfDrop.h"
#include "game/skills/BQSkillUnitAnimationRunSpawner.h"
#include "game/skills/BQSkillUnitLaunchWaves.h"
#include "game/skills/BQSkillUnitObjectsSpawner.h"
#include "game/skills/BQSkillUnitSpawnUnitOnDeath.h"
#include "game/skills/BQSkillWaitToSpawn.h"
#include "tests/game/support/BulletBench.h"
#include "tests/game/support/KeyTable.h"
#include "tests/game/support/TestEntities.h"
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

constexpr int kStepsPerSecond = 60;

ValueMap spotAt(float x, float y)
{
    return ValueMap{{"x", Value(x)}, {"y", Value(y)}};
}

// "is_unit" marks an entry of "objects" as a unit to spawn. The pool's entry leaves it out, so the
// spawner places it as a plain object and traces "place" where a mite traces "spawn".
ValueMap unitConfig(const char* type)
{
    return ValueMap{{"is_unit", Value(true)}, {"type", Value(type)}};
}

// The settings of the sample proving ground.
ValueMap hiveSkill()
{
    // Weights of 3 to 1 favour the mite, and min_nodes 2 with step 2 puts the nearest spots 2
    // nodes either side of the owner. Several later cases start from this map and overwrite single
    // keys, so changing a value here also shifts their timings and counts: qty 2 and delay 0.5 are
    // relied on there.
    return {{"key", Value("spawner")},
            {"cooldown", Value(6)},
            {"qty", Value(2)},
            {"probabilities", Value(ValueMap{{"mite", Value(3)}, {"pool", Value(1)}})},
            {"objects", Value(ValueMap{{"mite", Value(unitConfig("sample_mite"))},
                                       {"pool", Value(ValueMap{{"type", Value("sample_pool")}})}})},
            {"min_nodes", Value(2)},
            {"max_nodes", Value(8)},
            {"step_in_nodes", Value(2)},
            {"delay", Value(0.5f)},
            {"animation_start", Value("summon")},
            {"action_time", Value(0.4f)}};
}

ValueMap pterodactylSkill()
{
    ValueMap rider = unitConfig("sample_rider");
    // The flag is written out as false on purpose: the hive's mite, whose entry has no such key,
    // comes without its gold, while the rider is expected to keep the 7 of its settings.
    rider["without_gold"] = Value(false);
    return {{"key", Value("pterodactyl_dwarf_spawn")},
            {"cooldown", Value(1)},
            {"cast_once", Value(true)},
            {"nodes_to_exit_trigger", Value(40)},
            {"custom_spawn_points", Value(ValueVector{Value(spotAt(-20, 0))})},
            {"qty", Value(1)},
            {"probabilities", Value(ValueMap{{"rider", Value(1)}})},
            {"objects", Value(ValueMap{{"rider", Value(rider)}})},
            {"inherit_path", Value(true)},
            {"animation_start", Value("drop")},
            {"action_time", Value(0.3f)}};
}

// A bench modifier stands in for the poison.
ValueMap poisonCloudSkill()
{
    return {{"key", Value("area_modifier_death")},
            {"range", Value(80)},
            {"modifier", Value(ValueMap{{"key", Value("bench_mark")}, {"id", Value("poison")}})},
            {"max_units", Value(2)}};
}

ValueMap acidSkill()
{
    // With a step delay of 0.3 s the four throws fall on frames 0, 18, 36 and 54 from the first,
    // and the offsets 2 and 4 bound how many nodes away each lands. Both are asserted in
    // spawnOnDeathRow.
    const ValueMap acid{{"type", Value("parabole")}, {"t1", Value(20)}, {"step", Value(30)}, {"g", Value(-1.5f)}};
    return {{"key", Value("spawn_on_death")},  {"quantity", Value(4)},         {"spawn_step_delay", Value(0.3f)},
            {"min_offset_spawn", Value(2)},    {"max_offset_spawn", Value(4)}, {"proyectile", Value(acid)}};
}

ValueMap hornSkill()
{
    // Here "spawns" is a map from node to event: arriving at node "12" launches "ambush". The tier
    // and empty-list cases further down use a list of event names under the same key instead, so
    // the shape of the value selects how the skill launches.
    return {{"key", Value("launch_waves")},
            {"spawns", Value(ValueMap{{"12", Value(ValueMap{{"wave", Value("ambush")}})}})}};
}

ValueMap callUpSkill()
{
    // "herald" has to match the "key_skill" of the "call_up" entry in ambushEvents; that match is
    // how the controller finds the skill to ask. The action time of 0.4 s puts the hand-over 24
    // frames into the cast.
    return {{"key", Value("run_spawner")}, {"spawner_key", Value("herald")}, {"animation_start", Value("horn")},
            {"action_time", Value(0.4f)}};
}

ValueMap waitSkill()
{
    // The skill has an id of its own, so waitRow looks it up with getSkill("call_anim") and not by
    // its key.
    return {{"key", Value("caravan_thief_wait_spawn")}, {"id", Value("call_anim")}, {"tip", Value("bench_1")},
            {"tip_position", Value(spotAt(12, 44))}, {"animation", Value("beckon")}, {"type", Value(2)}};
}

// A controller of the custom spawners that keeps the batches it is handed.
class BatchRecorder : public BQGenericSpawnerProtocol {
public:
    // The reference from new is passed to autorelease, so a test does not release the recorder
    // itself. It has to be handed to the controller in the same test to stay in use across stepped
    // frames.
    static BatchRecorder* create()
    {
        auto* recorder = new BatchRecorder();
        recorder->init();
        recorder->autorelease();
        return recorder;
    }
    bool init() override { return true; }
    void update(float /*dt*/) override {}
    // Batches are kept in the order of arrival, which lets the tier test pair batch i with launch
    // i of the trace. Nothing is spawned from them, so the count changes only when a skill or an
    // event hands one over.
    void addSpawns(ValueMap batch) override { batches.push_back(std::move(batch)); }
    void clearSpawns() override { ++clears; }

    std::vector<ValueMap> batches;
    int clears = 0;
};

// The situations are public because the key table below takes pointers to them from outside the
// class, while the helpers stay protected and are reached by the TEST_F bodies through
// inheritance. A new situation must be public, return nothing and take no arguments.
class BQSkillUnitSpawnerFamilyGLTest : public bqtest::BulletBench {
protected:
    // A path walker that stands (speed 0) with the skills and the bench's casts.
    static Value standing(const ValueVector& skills, int health = 30)
    {
        // Speed 0 keeps the owner on its node, so distances in nodes can be asserted however many
        // frames pass. Skills that look at the owner's node see a change only when a test moves it
        // by hand.
        ValueMap settings{{"health", Value(health)}, {"speed", Value(0)}, {"walk_type", Value(1)}, {"skills", Value(skills)}};
        return Value(withAnimations(settings, {"drop", "horn", "death"}));
    }

    void writeLevelFiles() override
    {
        // The mite's gold of 5 and the rider's 7 are nonzero so that a spawn which drops its gold
        // can be told from one that keeps it. Speed 0 leaves every spawned unit where it was put,
        // so its position can still be read many frames later.
        const ValueMap mite{{"health", Value(10)}, {"speed", Value(0)}, {"walk_type", Value(1)}, {"gold", Value(5)}};
        const ValueMap rider{{"health", Value(20)}, {"speed", Value(0)}, {"walk_type", Value(1)}, {"gold", Value(7)}};
        // The velociraptor's entrance lasts 0.2 s, that is 12 frames. hatchRow needs it that
        // short: it finds the raptor inactive right after hatching and active 14 frames later.
        const ValueMap entrance{{"key", Value("spawn")}, {"id", Value("egg_spawn")}, {"action_time", Value(0.2f)}};
        const ValueMap raptor{{"health", Value(24)}, {"speed", Value(0)}, {"walk_type", Value(1)},
                              {"skills", Value(ValueVector{Value(entrance)})}};
        const ValueMap hatch{{"key", Value("spawn_velociraptor")}, {"cooldown", Value(5)}};
        // The burst gives no delay and no node offsets, so the 0.25 s steps and the 5 to 7 nodes
        // that spawnUnitOnDeathRow expects are the skill's own defaults.
        const ValueMap burst{{"key", Value("spawn_unit_on_death")}, {"quantity", Value(3)}, {"unit", Value("sample_mite")}};
        // The bloater carries both the burst and the poison cloud, so one death plays both skills.
        // The two rows that use it tell the effects apart by counting mites in one and "poison"
        // modifiers in the other.
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{
                                       {"sample_mite", Value(mite)},
                                       {"sample_rider", Value(rider)},
                                       {"velociraptor", Value(raptor)},
                                       {"sample_hive", standing({Value(hiveSkill())}, 90)},
                                       {"sample_pterodactyl", standing({Value(pterodactylSkill())}, 300)},
                                       {"sample_bloater", standing({Value(burst), Value(poisonCloudSkill())})},
                                       {"sample_mortar_bug", standing({Value(acidSkill())})},
                                       {"sample_herald", standing({Value(hornSkill()), Value(callUpSkill())}, 80)},
                                       {"sample_egg", standing({Value(hatch)}, 40)},
                                   })}});
        writeAssetPlist("commons_settings.plist",
                        {{"sample_pool", Value(ValueMap{{"bench_mark", Value("pool")}})},
                         {"sample_spark", Value(ValueMap{{"bench_mark", Value("spark")}, {"layer", Value("top")}})}});
    }

    void SetUp() override
    {
        BulletBench::SetUp();
        // The casts last 0.5 s, long enough for their action moments; a death lasts 2 s.
        addAnimation("drop", 15);
        addAnimation("horn", 15);
        // Animation frames run at half the step rate: 15 of them last 0.5 s or 30 steps, and these
        // 60 last 2 s or 120 steps. The death must stay longer than the slowest burst, 54 steps
        // for the acid, or the tests could not tell an early removal from the natural end.
        addAnimation("death", 60);
        // The key "bench_mark" has to be known to the factory before a bloater dies, since the
        // poison cloud builds its modifier from that key. The modifier is then found by its id,
        // "poison".
        BQModifierFactory::getInstance()->registerCreator("bench_mark", &createBasicInstance<bqtest::TestModifier>);
    }

    // A unit of the registry standing on sub-path 0 at the node, its next node one further.
    BQUnit* onPath(const char* key, int node)
    {
        BQUnit* unit = scene()->spawnUnitOnPath(BQPathSpawn(key, 0, 0, node).withoutSpawnSkill());
        EXPECT_NE(unit, nullptr) << key;
        return unit;
    }

    std::vector<BQUnit*> living(const std::string& name) const
    {
        // Removed units are left out, so a test that cleans up with removeUnit starts its next
        // case from an empty list. The order of getUnits is kept, and the custom-point case relies
        // on it matching the order of spawning.
        std::vector<BQUnit*> found;
        for (BQUnit* unit : scene()->getUnits(0)) {
            if (unit->getName() == name && !unit->isRemoved()) found.push_back(unit);
        }
        return found;
    }

    // The frames at which the skill id traced an event starting with the text.
    std::vector<int> framesOf(const std::string& skillId, const std::string& event) const
    {
        std::vector<int> frames;
        for (const BQSkillTraceEntry& entry : trace()) {
            // Searching backwards from position 0 can match at the start alone, which makes this a
            // prefix test: "launch" finds "launch ambush", and "spawn" finds a spawn whatever text
            // follows it. The skill id must match in full.
            if (entry.skillId == skillId && entry.event.rfind(event, 0) == 0) frames.push_back(static_cast<int>(entry.frame));
        }
        return frames;
    }

    static std::vector<int> offsets(const std::vector<int>& frames)
    {
        std::vector<int> result;
        // Times are taken from the first entry, so a test does not depend on the frame at which
        // the skill began: {7, 22, 37} becomes {0, 15, 30}. An empty list gives an empty result,
        // because front() is read only inside the loop.
        for (int frame : frames) result.push_back(frame - frames.front());
        return result;
    }

    // The node of the sub-path nearest to the point, and how far the point lies from it.
    std::pair<int, float> nearestNode(int subPath, const Vec2& at) const
    {
        // A plain scan over the whole sub-path. The strict comparison keeps the lower node when
        // two are equally near, so the result is the same on each call.
        int best = 0;
        for (int n = 1; n < kPathNodes; ++n) {
            if (pathNode(subPath, n).distance(at) < pathNode(subPath, best).distance(at)) best = n;
        }
        return {best, pathNode(subPath, best).distance(at)};
    }

    // The sub-path and node a point of the path stands on; (-1, -1) off the path.
    std::pair<int, int> pathPlace(const Vec2& at) const
    {
        // Sub-paths are tried in order and the first with a node within 0.01 of the point wins.
        // The small tolerance absorbs rounding but rejects a point between nodes, so a spawn that
        // missed its node comes back as (-1, -1) and fails the row.
        for (int s = 0; s < 3; ++s) {
            const auto nearest = nearestNode(s, at);
            if (nearest.second < 0.01f) return {s, nearest.first};
        }
        return {-1, -1};
    }

    BQMegaGenericSpawnerController* installSpawners(const ValueMap& events, BatchRecorder* recorder)
    {
        // The group "ambushers" names one controller, "recorder", and registerController below
        // binds that name to the recorder. An event entry for the group therefore ends in
        // addSpawns of the recorder, with the entry's "config" as the batch.
        BQMegaGenericSpawnerController* controller = BQMegaGenericSpawnerController::create(
            {{"objects", Value(ValueVector{})},
             {"groups", Value(ValueMap{{"ambushers", Value(ValueVector{Value("recorder")})}})},
             {"events", Value(events)}});
        EXPECT_NE(controller, nullptr);
        // The controller must be in place before a herald enters the level: the tests count its
        // skills directly after placing the units, with no frame stepped in between.
        entities()->setCustomSpawnerController(controller);
        controller->registerController("recorder", recorder);
        return controller;
    }

    static ValueMap ambushEvents()
    {
        const ValueMap batch{{"path", Value(0)}, {"spawns", Value(ValueVector{Value(unitConfig("sample_mite"))})}};
        const ValueMap now{{"delay", Value(0)}, {"group", Value("ambushers")}, {"config", Value(batch)}};
        // This entry differs from the other by "key_skill", which sends it through the herald's
        // cast instead of straight to the group. Path 1 against path 0 in the batch then tells a
        // test which of the two events was delivered.
        ValueMap calledUp{{"delay", Value(0)}, {"group", Value("ambushers")}, {"key_skill", Value("herald")},
                          {"config", Value(ValueMap{{"path", Value(1)}, {"spawns", Value(ValueVector{})}})}};
        return {{"ambush", Value(ValueVector{Value(now)})}, {"call_up", Value(ValueVector{Value(calledUp)})}};
    }

public:
    // --- One row per key ---

    // The hive drops its two draws on the free nodes 2 nodes ahead of and behind it, 0.5 s apart: a mite
    // walking the road without gold, or a pool on the node.
    void spawnerRow()
    {
        BQUnit* hive = onPath("sample_hive", 40);
        auto* spawner = dynamic_cast<BQSkillUnitObjectsSpawner*>(hive->getSkillByKey("spawner"));
        ASSERT_NE(spawner, nullptr);
        // The expected nodes are counted from the place the hive reports, not from the 40 it was
        // asked for, because a unit's path data may name its next node instead of the one it
        // stands on.
        const int at = hive->getDataPath(true, 0).nodeIndex;
        // Calling the action directly skips the 6 s cooldown and the cast, so the first draw is
        // served inside this call and the second is left waiting for its delay. The checks that
        // follow must come before the next step.
        spawner->execAction();
        ASSERT_EQ(spawner->getPickedKeys().size(), 1u) << "one of the two drawn keys waits for the delay";
        ASSERT_EQ(spawner->getSpawnPathNodes().size(), 2u) << "three nodes for two draws, the first used";
        EXPECT_EQ(spawner->getSpawnPathNodes().front().nodeIndex, at - 2);
        const std::string second = spawner->getPickedKeys().front();
        const std::vector<int> first = framesOf("spawner", "spawn");
        const std::vector<int> placed = framesOf("spawner", "place");
        // Either key may be drawn first, so the two event kinds are added up: one of them has a
        // single entry and the other none.
        ASSERT_EQ(first.size() + placed.size(), 1u);
        // Stepping 29 frames and then 2 brackets the delay of 30: the second draw must be absent
        // at frame 29 and present at frame 31.
        stepFrames(kStepsPerSecond / 2 - 1);
        EXPECT_EQ(framesOf("spawner", "spawn").size() + framesOf("spawner", "place").size(), 1u);
        stepFrames(2);
        EXPECT_EQ(framesOf("spawner", "spawn").size() + framesOf("spawner", "place").size(), 2u) << "the second 0.5 s later";
        std::vector<Vec2> where;
        for (BQUnit* mite : living("sample_mite")) {
            where.push_back(mite->getPosition());
            EXPECT_EQ(mite->getGold(), 0);
            EXPECT_EQ(mite->getDataPath(false, 0).pathIndex, 0) << "a mite walks the road";
        }
        for (BQCommonObject* pool : markedObjects("entities", "pool")) where.push_back(pool->getPosition());
        ASSERT_EQ(where.size(), 2u);
        // Units and pools are collected by kind, not in the order they appeared, so the nodes are
        // compared as a set. Two objects on the same node would collapse to one entry and fail the
        // comparison.
        std::set<int> nodes;
        for (const Vec2& p : where) {
            const auto place = pathPlace(p);
            EXPECT_EQ(place.first, 0);
            nodes.insert(place.second);
        }
        EXPECT_EQ(nodes, (std::set<int>{at - 2, at + 2}));
        EXPECT_EQ(second == "pool", markedObjects("entities", "pool").size() >= 1u);
    }

    // The pterodactyl drops its rider behind it on its own road, immune while it casts, and flies on without it.
    void pterodactylRow()
    {
        BQUnit* flyer = onPath("sample_pterodactyl", 70);
        auto* drop = dynamic_cast<BQSkillPterodactylDwarfDrop*>(flyer->getSkillByKey("pterodactyl_dwarf_spawn"));
        ASSERT_NE(drop, nullptr);
        // The flyer is left to cast by itself here, so the wait measures its cooldown of 1 s:
        // about 60 frames, with 2 of slack and a limit of 120.
        const int waited = stepUntil([flyer, drop] { return flyer->getCurrentSkill() == drop; }, 2 * kStepsPerSecond);
        EXPECT_NEAR(waited, kStepsPerSecond, 2) << "it drops after its cooldown";
        EXPECT_TRUE(flyer->isImmortal());
        EXPECT_TRUE(flyer->isModifierImmune());
        // The cast lasts 30 frames and the drop comes at 0.3 s, frame 18, so once no skill is
        // current the rider is already out. The limit of 60 frames leaves room for a late end.
        ASSERT_NE(stepUntil([flyer] { return flyer->getCurrentSkill() == nullptr; }, kStepsPerSecond), -1);
        const std::vector<BQUnit*> riders = living("sample_rider");
        ASSERT_EQ(riders.size(), 1u);
        EXPECT_EQ(riders[0]->getPosition(), flyer->getEffectivePosition() + Vec2(-20, 0));
        EXPECT_EQ(riders[0]->getGold(), 7) << "\"without_gold\" false keeps its gold";
        EXPECT_EQ(riders[0]->getPathIndex(), 0) << "it inherits the flyer's road";
        EXPECT_FALSE(flyer->isImmortal());
        EXPECT_FALSE(flyer->isModifierImmune());
        EXPECT_EQ(flyer->getWalkAnimationPrefix(), "noDwarf");
        EXPECT_EQ(flyer->getDeathAnimationPrefix(), "noDwarf");
        EXPECT_FALSE(drop->canExecute()) << "once only";
        // Three more seconds are three cooldowns of this skill, enough for a second rider to show
        // if casting once were not kept.
        stepFrames(3 * kStepsPerSecond);
        EXPECT_EQ(living("sample_rider").size(), 1u);
    }

    // The bloater's death: three mites 0.25 s apart, each 5 to 7 nodes from where it died, on any sub-path.
    void spawnUnitOnDeathRow()
    {
        BQUnit* bloater = onPath("sample_bloater", 50);
        const int died = bloater->getDataPath(true, 0).nodeIndex;
        bloater->die(false, false, false, true);
        // The third mite is due 30 frames after the first, well inside the limit of 60. Waiting
        // for the count also means the positions below are read when all three are standing.
        ASSERT_NE(stepUntil([this] { return living("sample_mite").size() == 3; }, kStepsPerSecond), -1);
        EXPECT_EQ(offsets(framesOf("spawn_unit_on_death", "spawn")), (std::vector<int>{0, 15, 30}));
        for (BQUnit* mite : living("sample_mite")) {
            const auto place = pathPlace(mite->getPosition());
            ASSERT_NE(place.first, -1);
            // Mites may land ahead of the body or behind it, so the absolute distance is checked:
            // for a death at node 50, nodes 43 to 45 and 55 to 57 pass. The sub-path is left open,
            // as long as the mite stands on one.
            const int distance = std::abs(place.second - died);
            EXPECT_GE(distance, 5);
            EXPECT_LE(distance, 7);
        }
    }

    // The mortar bug's death throws four projectiles 0.3 s apart at nodes 2 to 4 from where it died.
    void spawnOnDeathRow()
    {
        BQUnit* bug = onPath("sample_mortar_bug", 50);
        const int died = bug->getDataPath(true, 0).nodeIndex;
        bug->die(false, false, false, true);
        std::vector<BQBullet*> seen;
        // The last throw is due 54 frames after the first, so 70 frames cover all four with some
        // to spare. Looking after each single frame catches a projectile before it can land and
        // leave the layer.
        for (int frame = 0; frame < kStepsPerSecond + 10; ++frame) {
            stepFrames(1);
            for (BQBullet* bullet : bulletsInTop()) {
                // A projectile stays in the layer for many frames, so one already noted is skipped
                // and its target is checked once, when it is first seen.
                if (std::find(seen.begin(), seen.end(), bullet) != seen.end()) continue;
                // Held so a finished bullet's address cannot come back as a new one's.
                bullet->retain();
                seen.push_back(bullet);
                ASSERT_NE(bullet->getTarget(), nullptr);
                const auto place = pathPlace(bullet->getTarget()->getFloorPosition());
                ASSERT_NE(place.first, -1);
                EXPECT_GE(std::abs(place.second - died), 2);
                EXPECT_LE(std::abs(place.second - died), 4);
            }
        }
        for (BQBullet* bullet : seen) bullet->release();
        EXPECT_EQ(seen.size(), 4u);
        EXPECT_EQ(offsets(framesOf("spawn_on_death", "throw")), (std::vector<int>{0, 18, 36, 54}));
    }

    // Five soldiers round the bloater: its death poisons two of them, none beyond the range.
    void areaModifierDeathRow()
    {
        BQUnit* bloater = onPath("sample_bloater", 50);
        std::vector<BQUnit*> near;
        // The five stand at x offsets -40, -20, 0, 20 and 40 and 10 higher, so the farthest is
        // about 41 away and all are within the range of 80. Only the limit of two units can then
        // keep three of them clean; the one at 120 tests the range itself.
        for (int i = 0; i < 5; ++i) {
            near.push_back(placeUnit({{"health", Value(30)}, {"army_type", Value(1)}, {"walk_type", Value(0)}},
                                     bloater->getPosition() + Vec2(-40.0f + 20.0f * static_cast<float>(i), 10.0f)));
        }
        BQUnit* far = placeUnit({{"health", Value(30)}, {"army_type", Value(1)}, {"walk_type", Value(0)}},
                                bloater->getPosition() + Vec2(120.0f, 0.0f));
        bloater->die(false, false, false, true);
        stepFrames(2);
        // Which two are poisoned is left open; the number alone is checked.
        const int poisoned = static_cast<int>(std::count_if(near.begin(), near.end(),
                                                            [](BQUnit* unit) { return unit->hasModifier("poison"); }));
        EXPECT_EQ(poisoned, 2);
        EXPECT_FALSE(far->hasModifier("poison"));
    }

    // The herald reaches node 12: the "ambush" event hands its batch on, and only once.
    void launchWavesRow()
    {
        BatchRecorder* recorder = BatchRecorder::create();
        installSpawners(ambushEvents(), recorder);
        // Placed at node 10, the herald has 11 as its next node, one short of the trigger. The
        // three frames that follow show that node 11 launches nothing.
        BQUnit* herald = onPath("sample_herald", 10);
        ASSERT_EQ(herald->getNodeIndex(), 11);
        stepFrames(3);
        EXPECT_TRUE(recorder->batches.empty());
        // The triple is path, sub-path and node. The herald has speed 0, so setting its place is
        // what makes it arrive at node 12.
        herald->setPositionwithData({0, 0, 12});
        stepFrames(3);
        ASSERT_EQ(recorder->batches.size(), 1u);
        EXPECT_EQ(BQUtils::getValue(recorder->batches[0], "path").asInt(), 0);
        EXPECT_EQ(framesOf("launch_waves", "launch ambush").size(), 1u);
        // Leaving to node 13 and coming back makes a second arrival at 12. The batch count has to
        // stay at 1, which shows that the node is remembered as used and not merely compared with
        // the previous frame.
        herald->setPositionwithData({0, 0, 13});
        stepFrames(2);
        herald->setPositionwithData({0, 0, 12});
        stepFrames(3);
        EXPECT_EQ(recorder->batches.size(), 1u) << "node 12 fires once";
    }

    // The controller asks the herald to call up the entry: it plays its cast and hands the batch on at 0.4 s.
    void runSpawnerRow()
    {
        BatchRecorder* recorder = BatchRecorder::create();
        BQMegaGenericSpawnerController* controller = installSpawners(ambushEvents(), recorder);
        BQUnit* herald = onPath("sample_herald", 30);
        // The skill has signed itself up with the controller as the herald entered the level. It
        // is a manual-only skill, so without the event below it would not start by itself.
        ASSERT_EQ(controller->getSkills().size(), 1u);
        EXPECT_EQ(herald->getSkillByKey("run_spawner")->getType(), BQSkill::kManualOnly);
        controller->triggerEvent("call_up", false);
        const int started = stepUntil([herald] { return herald->getCurrentSkill() != nullptr; }, 10);
        ASSERT_NE(started, -1);
        EXPECT_TRUE(recorder->batches.empty());
        // The count starts once the cast has been seen to begin, so it measures the action time
        // alone: 0.4 s is 24 frames, give or take 2.
        const int performed = stepUntil([recorder] { return !recorder->batches.empty(); }, kStepsPerSecond);
        EXPECT_NEAR(performed, 24, 2);
        ASSERT_EQ(recorder->batches.size(), 1u);
        EXPECT_EQ(BQUtils::getValue(recorder->batches[0], "path").asInt(), 1);
    }

    // The egg hatches after its 5 s: a velociraptor on its node that may be targeted at once, with its
    // "egg_spawn" entrance; the egg is gone.
    void hatchRow()
    {
        BQUnit* egg = onPath("sample_egg", 50);
        const Vec2 at = egg->getPosition();
        // The egg removes itself from the level when it hatches, so an extra reference keeps the
        // pointer valid while isRemoved is polled. It is given back once the frame count is known.
        egg->retain();
        const int frames = stepUntil([egg] { return egg->isRemoved(); }, 6 * kStepsPerSecond);
        EXPECT_NEAR(frames, 5 * kStepsPerSecond, 2);
        egg->release();
        const std::vector<BQUnit*> raptors = living("velociraptor");
        ASSERT_EQ(raptors.size(), 1u);
        EXPECT_EQ(raptors[0]->getPosition(), at);
        // A unit placed at node n has n + 1 as its next. The egg at 50 therefore points to 51, and
        // the raptor, started from 51, points to 52, although it stands exactly where the egg
        // stood.
        EXPECT_EQ(raptors[0]->getNodeIndex(), 52) << "it walks on from the egg's next node";
        EXPECT_FALSE(raptors[0]->isInPathMargin());
        EXPECT_FALSE(raptors[0]->isActive()) << "in its entrance";
        // The entrance takes 0.2 s, 12 frames, and two more are allowed for its end.
        stepFrames(14);
        EXPECT_TRUE(raptors[0]->isActive());
        EXPECT_EQ(framesOf("egg_spawn", "start").size(), 1u);
    }

    // The thief waits: its tip grows in over 0.3 s and pulses; told to stop, it fades and the skill ends 0.3 s
    // later.
    void waitRow()
    {
        BQUnit* thief = placeUnit(withSkills({{"health", Value(30)}, {"walk_type", Value(1)}}, {Value(waitSkill())}),
                                  Vec2(500, 384));
        auto* wait = dynamic_cast<BQSkillWaitToSpawn*>(thief->getSkill("call_anim"));
        ASSERT_NE(wait, nullptr);
        BQGameObject* tip = wait->getTipSprite();
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->getParent(), thief);
        EXPECT_EQ(tip->getOpacity(), 0);
        EXPECT_EQ(tip->getPosition(), Vec2(12, 44));
        // The second round shows that the skill can be started again after it was stopped: the tip
        // must go back to half size and grow in as it did the first time.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            thief->startOrQueueSkill(wait);
            EXPECT_FLOAT_EQ(tip->getScale(), 0.5f);
            // Growing in takes 0.3 s, 18 frames; one more lets the last step settle before full
            // opacity and size are read.
            stepFrames(19);
            EXPECT_EQ(tip->getOpacity(), 255);
            EXPECT_NEAR(tip->getScale(), 1.0f, 0.01f);
            stepFrames(30);
            EXPECT_LT(tip->getScale(), 0.97f) << "pulsing";
            stepFrames(5 * kStepsPerSecond);
            EXPECT_EQ(thief->getCurrentSkill(), wait) << "it waits until told";
            // This begins the fade and does not end the skill on the spot, so the wait that
            // follows measures the 0.3 s, about 18 frames, until the thief has no current skill.
            wait->stopWaiting();
            const int frames = stepUntil([thief] { return thief->getCurrentSkill() == nullptr; }, kStepsPerSecond);
            EXPECT_NEAR(frames, 18, 1);
            EXPECT_EQ(tip->getOpacity(), 0);
            // An invisible tip could still be pulsing, so the running actions are counted as well.
            // One left over would go on changing the scale that the next round checks.
            EXPECT_EQ(tip->getActionManager()->getNumberOfRunningActionsInTarget(tip), 0) << "the pulse stopped";
        }
    }
};

using FamilyRow = bqtest::KeyRow<BQSkillUnitSpawnerFamilyGLTest>;
using BQSkillUnitSpawnerFamilyKeyTest = bqtest::KeyTable<BQSkillUnitSpawnerFamilyGLTest>;

// Google Test builds a fresh fixture for each parameter, so units, trace and installed controllers
// do not carry over from one row to the next.
TEST_P(BQSkillUnitSpawnerFamilyKeyTest, PlaysItsSituation)
{
    runRow();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BQSkillUnitSpawnerFamilyKeyTest,
    testing::Values(FamilyRow{"spawner", &BQSkillUnitSpawnerFamilyGLTest::spawnerRow},
                    FamilyRow{"pterodactyl_dwarf_spawn", &BQSkillUnitSpawnerFamilyGLTest::pterodactylRow},
                    FamilyRow{"spawn_unit_on_death", &BQSkillUnitSpawnerFamilyGLTest::spawnUnitOnDeathRow},
                    FamilyRow{"spawn_on_death", &BQSkillUnitSpawnerFamilyGLTest::spawnOnDeathRow},
                    FamilyRow{"area_modifier_death", &BQSkillUnitSpawnerFamilyGLTest::areaModifierDeathRow},
                    FamilyRow{"launch_waves", &BQSkillUnitSpawnerFamilyGLTest::launchWavesRow},
                    FamilyRow{"run_spawner", &BQSkillUnitSpawnerFamilyGLTest::runSpawnerRow},
                    FamilyRow{"spawn_velociraptor", &BQSkillUnitSpawnerFamilyGLTest::hatchRow},
                    FamilyRow{"caravan_thief_wait_spawn", &BQSkillUnitSpawnerFamilyGLTest::waitRow}),
    bqtest::KeyRowName());

// --- The spawner's points, draws and groups ---

// An owner with the skill's settings and the sample's objects, standing at the point.
BQSkillUnitObjectsSpawner* spawnerOn(BQUnit* owner)
{
    // The result is null if the owner has no skill of this key or one of another class. The
    // callers use it without a check, which holds because each builds its owner from hiveSkill.
    return dynamic_cast<BQSkillUnitObjectsSpawner*>(owner->getSkillByKey("spawner"));
}

TEST_F(BQSkillUnitSpawnerFamilyGLTest, CustomPointsAreMirroredOnAFlippedOwnerAndTakenOneByOne)
{
    struct Case {
        const char* name;
        int quantity;
        int points;
        std::vector<Vec2> expected;
    };
    // The owner stands at (100, 50) and is flipped, so the x of each offset changes sign: (10, 0)
    // lands at (90, 50) and (-10, 0) at (110, 50), while (0, 20) keeps its height and lands at
    // (100, 70). The order of the expected points is the order of spawning.
    const std::vector<Case> cases{
        {"two keys, two points", 2, 2, {Vec2(90, 50), Vec2(110, 50)}},
        {"three keys, two points: the third is never spawned", 3, 2, {Vec2(90, 50), Vec2(110, 50)}},
        {"three keys, three points", 3, 3, {Vec2(90, 50), Vec2(110, 50), Vec2(100, 70)}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ValueVector points{Value(spotAt(10, 0)), Value(spotAt(-10, 0)), Value(spotAt(0, 20))};
        points.resize(static_cast<std::size_t>(row.points));
        ValueMap skill = hiveSkill();
        skill["qty"] = Value(row.quantity);
        // With a single key to draw from, each draw gives a mite, so a quantity of 2 or 3 also
        // shows that a key can be drawn again once all have been used.
        skill["probabilities"] = Value(ValueMap{{"mite", Value(1)}});
        skill["custom_spawn_points"] = Value(points);
        BQUnit* owner = placeUnit(withSkills({{"health", Value(30)}, {"army_type", Value(0)}, {"walk_type", Value(2)}}, {Value(skill)}),
                                  Vec2(100, 50));
        owner->flipX(true);
        const size_t before = living("sample_mite").size();
        spawnerOn(owner)->execAction();
        // The third mite comes two delays of 0.5 s after the first, at 1 s, so 3 s would also
        // reveal one that is served too late or too often.
        stepFrames(3 * kStepsPerSecond);
        std::vector<BQUnit*> mites = living("sample_mite");
        mites.erase(mites.begin(), mites.begin() + static_cast<std::ptrdiff_t>(before));
        ASSERT_EQ(mites.size(), row.expected.size());
        for (size_t i = 0; i < mites.size(); ++i) EXPECT_EQ(mites[i]->getPosition(), row.expected[i]) << i;
        // Three keys on two points must leave exactly 3 - 2 = 1 key still waiting. When there are
        // enough points the second half makes the check pass without looking at the keys.
        EXPECT_TRUE(spawnerOn(owner)->getPickedKeys().size() == static_cast<size_t>(row.quantity - row.points) ||
                    row.quantity <= row.points);
        for (BQUnit* mite : mites) mite->removeUnit(false);
        owner->removeUnit(false);
    }
}

TEST_F(BQSkillUnitSpawnerFamilyGLTest, AGroupPlacesItsMembersDelayApartAndTheNextGroupReusesThePoints)
{
    ValueMap skill = hiveSkill();
    const ValueVector group{Value(unitConfig("sample_mite")), Value(unitConfig("sample_mite")),
                            Value(unitConfig("sample_mite"))};
    skill["objects"] = Value(ValueMap{{"trio", Value(group)}});
    skill["probabilities"] = Value(ValueMap{{"trio", Value(1)}});
    skill["delay"] = Value(0.2f);
    // There are exactly as many points as members, so the second group, due because qty stays 2,
    // can be placed only if the points are offered afresh for each group.
    skill["custom_spawn_points"] = Value(ValueVector{Value(spotAt(0, 10)), Value(spotAt(0, 20)), Value(spotAt(0, 30))});
    BQUnit* owner = placeUnit(withSkills({{"health", Value(30)}, {"army_type", Value(0)}, {"walk_type", Value(2)}}, {Value(skill)}), Vec2(300, 100));
    spawnerOn(owner)->execAction();
    stepFrames(2 * kStepsPerSecond);
    const std::vector<BQUnit*> mites = living("sample_mite");
    ASSERT_EQ(mites.size(), 6u) << "two groups of three";
    std::multiset<float> heights;
    for (BQUnit* mite : mites) {
        EXPECT_EQ(mite->getPositionX(), 300.0f);
        heights.insert(mite->getPositionY());
    }
    EXPECT_EQ(heights, (std::multiset<float>{110, 110, 120, 120, 130, 130})) << "both groups on the same three points";
    // The groups overlap: the first places at frames 0, 12 and 24, the second at 12, 24 and 36.
    // Sorting merges them into one list that does not depend on which group traced first within a
    // shared frame.
    std::vector<int> frames = offsets(framesOf("spawner", "spawn"));
    std::sort(frames.begin(), frames.end());
    EXPECT_EQ(frames, (std::vector<int>{0, 12, 12, 24, 24, 36})) << "members 0.2 s apart, the next group 0.2 s later";
}

TEST_F(BQSkillUnitSpawnerFamilyGLTest, WithoutReplacementTheFirstDrawsAreDistinctKeys)
{
    ValueMap skill = hiveSkill();
    skill["qty"] = Value(3);
    skill["probabilities"] = Value(ValueMap{{"mite", Value(3)}, {"pool", Value(1)}});
    skill["custom_spawn_points"] = Value(ValueVector{Value(spotAt(0, 10)), Value(spotAt(0, 20)), Value(spotAt(0, 30))});
    skill.erase("delay");
    BQUnit* owner = placeUnit(withSkills({{"health", Value(30)}, {"army_type", Value(0)}, {"walk_type", Value(2)}}, {Value(skill)}), Vec2(300, 100));
    BQSkillUnitObjectsSpawner* spawner = spawnerOn(owner);
    // The cast is repeated because the draw is random. Drawing with replacement at 3 to 1 would
    // give two different keys with a chance of 3/8, so passing twelve times in a row by luck is
    // about 8 in a million.
    for (int cast = 0; cast < 12; ++cast) {
        clearTrace();
        spawner->execAction();
        std::vector<std::string> made;
        for (const BQSkillTraceEntry& entry : trace()) {
            if (entry.skillId == "spawner") made.push_back(entry.event);
        }
        ASSERT_EQ(made.size(), 3u) << "without a delay all come in the same call";
        // The third draw is not compared: with two keys it has to repeat one of them.
        EXPECT_NE(made[0], made[1]) << cast;
    }
}

TEST_F(BQSkillUnitSpawnerFamilyGLTest, DrawsThatCannotBeServedAreSkippedAndLogged)
{
    struct Case {
        const char* name;
        ValueMap changes;
        int made;
    };
    const ValueVector twoPoints{Value(spotAt(0, 10)), Value(spotAt(0, 20))};
    const ValueVector pair{Value(unitConfig("sample_mite")), Value(unitConfig("sample_mite")),
                           Value(unitConfig("sample_mite"))};
    // Each case replaces whole top-level keys of the hive's settings, so a new "objects" or
    // "probabilities" drops the old entries instead of merging with them. The last case has three
    // members for two points: two are placed and the third is skipped, hence 2.
    const std::vector<Case> cases{
        {"qty 0", {{"qty", Value(0)}}, 0},
        {"a drawn key missing from objects", {{"probabilities", Value(ValueMap{{"ghost", Value(1)}})}}, 0},
        {"every weight 0 draws the empty key",
         {{"probabilities", Value(ValueMap{{"mite", Value(0)}, {"pool", Value(0)}})}}, 0},
        {"a group with more members than points",
         {{"objects", Value(ValueMap{{"trio", Value(pair)}})}, {"probabilities", Value(ValueMap{{"trio", Value(1)}})},
          {"qty", Value(1)}, {"custom_spawn_points", Value(twoPoints)}},
         2},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ValueMap skill = hiveSkill();
        for (const auto& entry : row.changes) skill[entry.first] = entry.second;
        BQUnit* owner = placeUnit(withSkills({{"health", Value(30)}, {"army_type", Value(0)}, {"walk_type", Value(1)}}, {Value(skill)}),
                                  pathNode(0, 30));
        // Cases without custom points look for nodes around the owner, so it needs a place on the
        // path as well as a position.
        owner->setPositionwithData({0, 0, 31});
        clearTrace();
        // The capture starts before the action and is read after a further second, because members
        // held back by the delay are served after execAction has returned and may log then.
        bqtest::CaptureStdout capture;
        spawnerOn(owner)->execAction();
        stepFrames(kStepsPerSecond);
        const std::string log = capture.finish();
        EXPECT_NE(log.find("ERROR: "), std::string::npos) << log;
        EXPECT_EQ(static_cast<int>(framesOf("spawner", "spawn").size() + framesOf("spawner", "place").size()), row.made);
    }
}

// --- After the death ---

TEST_F(BQSkillUnitSpawnerFamilyGLTest, DeathSpawnsComeWhenTheBodyIsRemovedAtOnce)
{
    struct Case {
        const char* name;
        ValueMap skill;
        const char* event;
        int count;
        bool destroy;
    };
    ValueMap burst{{"key", Value("spawn_unit_on_death")}, {"quantity", Value(3)}, {"unit", Value("sample_mite")}};
    ValueMap burstDestroying = burst;
    burstDestroying["destroy_me"] = Value(true);
    ValueMap acidDestroying = acidSkill();
    acidDestroying["destroy_me"] = Value(true);
    const std::vector<Case> cases{
        {"units, killed outright", burst, "spawn", 3, false},
        {"units with destroy_me", burstDestroying, "spawn", 3, true},
        {"projectiles with destroy_me", acidDestroying, "throw", 4, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The first two cases share a skill id, so entries of the earlier one would be counted
        // again without this.
        clearTrace();
        const std::string id = BQUtils::getValue(row.skill, "key").asString();
        BQUnit* owner = placeUnit(withAnimations(withSkills({{"health", Value(30)}, {"army_type", Value(0)}, {"walk_type", Value(1)}}, {Value(row.skill)}), {"death"}),
                                  Vec2());
        owner->setPositionwithData({0, 0, 50});
        owner->retain();
        // The cases with "destroy_me" die in the usual way and leave the removal to the skill. The
        // other is killed outright, so its spawns have to come although the body does not stay for
        // them.
        if (row.destroy) {
            owner->die(true, false, false, true);
        } else {
            owner->kill(false, false, nullptr);
        }
        int removed = -1;
        // The 120 frames match the length of the death animation. The first frame at which the
        // owner is gone is kept, to be set against the span of the spawns.
        for (int frame = 1; frame <= 2 * kStepsPerSecond; ++frame) {
            stepFrames(1);
            if (removed < 0 && owner->isRemoved()) removed = frame;
        }
        ASSERT_NE(removed, -1);
        const std::vector<int> made = framesOf(id, row.event);
        ASSERT_EQ(static_cast<int>(made.size()), row.count) << "every spawn comes";
        if (row.destroy) {
            // Three mites span 30 frames and four projectiles 54, so a removal before that would
            // have cut the burst short. The upper bound of 120 shows that the skill removed the
            // owner, not the end of its animation.
            EXPECT_GE(removed, made.back() - made.front()) << "the owner goes after its last spawn, not at once";
            EXPECT_LT(removed, 2 * kStepsPerSecond) << "and not by the end of its 2 s death";
        }
        owner->release();
    }
}

// A body that died off any path: the scatter has no node to start from, and "destroy_me" waits on no spawn.
TEST_F(BQSkillUnitSpawnerFamilyGLTest, ScatteredDeathSpawnsNeedAPathNode)
{
    const ValueMap burst{{"key", Value("spawn_unit_on_death")}, {"quantity", Value(3)}, {"unit", Value("sample_mite")},
                         {"destroy_me", Value(true)}};
    BQUnit* owner = placeUnit(withSkills({{"health", Value(30)}, {"army_type", Value(0)}, {"walk_type", Value(1)}},
                                         {Value(burst)}),
                              Vec2(500, 50));
    auto* skill = dynamic_cast<BQSkillUnitSpawnUnitOnDeath*>(owner->getSkillByKey("spawn_unit_on_death"));
    ASSERT_NE(skill, nullptr);
    BQDeathPlace place = BQDeathPlace::of(owner);
    ASSERT_TRUE(BQUtils::isValidPathNode(place.pathNode)) << "the same body on its path spawns";
    // Just the node is blanked; the rest of the place stays as the body gave it, so nothing else
    // can explain the missing spawns. The assertion above makes sure there was a valid node to
    // take away.
    place.pathNode = bqDataPath();
    skill->performAt(place, owner);
    stepFrames(kStepsPerSecond);
    EXPECT_TRUE(living("sample_mite").empty());
    EXPECT_FALSE(owner->isRemoved());
    // This second run is expected to remove the owner, so it is held first to keep isRemoved
    // readable afterwards. With the node present, the same skill makes all three mites.
    owner->retain();
    skill->performAt(BQDeathPlace::of(owner), owner);
    stepFrames(kStepsPerSecond);
    EXPECT_EQ(living("sample_mite").size(), 3u);
    EXPECT_TRUE(owner->isRemoved());
    owner->release();
}

TEST_F(BQSkillUnitSpawnerFamilyGLTest, UnitPositionSpawnsFollowTheWalkType)
{
    struct Case {
        const char* name;
        Value walkType;
        int mites;
        bool onItsPath;
    };
    for (const Case& row : {Case{"no walk type: at the body", Value(), 1, false},
                            Case{"walk type 1: on the body's path node", Value(1), 1, true},
                            Case{"walk type 2: nothing", Value(2), 0, false}}) {
        SCOPED_TRACE(row.name);
        ValueMap skill{{"key", Value("spawn_unit_on_death")}, {"use_unit_position", Value(true)},
                       {"unit", Value("sample_mite")}, {"destroy_me", Value(true)}};
        // An empty Value stands for a setting that is left out, which is a case of its own: the
        // skill then spawns at the body instead of reading a walk type.
        if (row.walkType.getType() != Value::Type::NONE) skill["walk_type"] = row.walkType;
        const Vec2 body = pathNode(1, 60) + Vec2(0.0f, 3.0f);
        BQUnit* owner = placeUnit(withSkills({{"health", Value(30)}, {"army_type", Value(0)}, {"walk_type", Value(1)}}, {Value(skill)}), body);
        // The body stands 3 above node 60 while its path place says node 61, so a spawn at the
        // body and one on the path node end at different points and cannot be mistaken for each
        // other. Sub-path 1 likewise shows that the spawn does not fall back to 0.
        owner->setPositionwithData({0, 1, 61});
        owner->retain();
        owner->die(true, false, false, true);
        stepFrames(3);
        const std::vector<BQUnit*> mites = living("sample_mite");
        ASSERT_EQ(static_cast<int>(mites.size()), row.mites);
        if (row.mites == 1) {
            EXPECT_EQ(mites[0]->getPosition(), row.onItsPath ? pathNode(1, 61) : body);
            if (row.onItsPath) {
                EXPECT_EQ(mites[0]->getSubPathIndex(), 1) << "its own sub-path kept";
                EXPECT_EQ(mites[0]->getGold(), 5) << "gold kept";
            }
        }
        EXPECT_TRUE(owner->isRemoved()) << "\"destroy_me\" applies either way";
        owner->release();
        for (BQUnit* mite : mites) mite->removeUnit(false);
    }
}

// --- Wave launching ---

TEST_F(BQSkillUnitSpawnerFamilyGLTest, TiersSwitchAtTwentySecondsFromTheArrival)
{
    BatchRecorder* recorder = BatchRecorder::create();
    // The three entries differ in their path alone, 1 for the early event and 2 and 3 for the late
    // ones, so the path of a recorded batch names the event that launched it.
    const ValueMap one{{"delay", Value(0)}, {"group", Value("ambushers")}, {"config", Value(ValueMap{{"path", Value(1)}, {"spawns", Value(ValueVector{})}})}};
    ValueMap two = one;
    two["config"] = Value(ValueMap{{"path", Value(2)}, {"spawns", Value(ValueVector{})}});
    ValueMap three = one;
    three["config"] = Value(ValueMap{{"path", Value(3)}, {"spawns", Value(ValueVector{})}});
    installSpawners({{"early", Value(ValueVector{Value(one)})}, {"late_a", Value(ValueVector{Value(two)})},
                     {"late_b", Value(ValueVector{Value(three)})}},
                    recorder);
    const ValueVector tiers{Value(ValueMap{{"time_end", Value(20)}, {"spawns", Value(ValueVector{Value("early")})}}),
                            Value(ValueMap{{"time_init", Value(20)},
                                           {"spawns", Value(ValueVector{Value("late_a"), Value("late_b")})}})};
    const ValueMap skill{{"key", Value("launch_waves")}, {"tiers", Value(tiers)}, {"cooldown", Value(3)}};
    BQUnit* herald = placeUnit(withSkills({{"health", Value(30)}, {"army_type", Value(0)}, {"walk_type", Value(2)}}, {Value(skill)}), Vec2(500, 100));
    ASSERT_NE(herald, nullptr);
    stepFrames(40 * kStepsPerSecond);
    const std::vector<int> launches = framesOf("launch_waves", "launch");
    ASSERT_GE(launches.size(), 10u);
    // The loop below reads batch i for launch i, so the two lists must be equally long; a mismatch
    // has to stop the test here.
    ASSERT_EQ(recorder->batches.size(), launches.size());
    std::set<int> late;
    for (size_t i = 0; i < launches.size(); ++i) {
        const int path = BQUtils::getValue(recorder->batches[i], "path").asInt();
        // Tiers count from the arrival, but the offsets here count from the first launch, which
        // may come up to one 3 s cooldown later. An offset under 17 s is then surely before 20 s
        // and one above 20 s surely after it; launches in between are not judged.
        const bool early = launches[i] - launches.front() < 20 * kStepsPerSecond - 3 * kStepsPerSecond;
        if (early) {
            EXPECT_EQ(path, 1) << i;
        }
        if (launches[i] - launches.front() > 20 * kStepsPerSecond) {
            EXPECT_NE(path, 1) << i;
            late.insert(path);
        }
    }
    EXPECT_EQ(late, (std::set<int>{2, 3})) << "both late events come up";
}

TEST_F(BQSkillUnitSpawnerFamilyGLTest, AnEmptyLaunchListLaunchesNothingAndIsLogged)
{
    BatchRecorder* recorder = BatchRecorder::create();
    // Valid events and a recorder are installed, so a launch would be noticed. The empty lists are
    // then the one reason why nothing arrives.
    installSpawners(ambushEvents(), recorder);
    struct Case {
        const char* name;
        ValueMap skill;
    };
    const ValueVector emptyTier{Value(ValueMap{{"spawns", Value(ValueVector{})}})};
    for (const Case& row : {Case{"empty list", {{"key", Value("launch_waves")}, {"spawns", Value(ValueVector{})}}},
                            Case{"empty tier", {{"key", Value("launch_waves")}, {"tiers", Value(emptyTier)}}}}) {
        SCOPED_TRACE(row.name);
        BQUnit* unit = placeUnit(withSkills({{"health", Value(30)}, {"army_type", Value(0)}, {"walk_type", Value(2)}}, {Value(row.skill)}),
                                 Vec2(500, 100));
        bqtest::CaptureStdout capture;
        unit->getSkillByKey("launch_waves")->execAction();
        EXPECT_NE(capture.finish().find("ERROR: "), std::string::npos);
        EXPECT_TRUE(recorder->batches.empty());
    }
}

TEST_F(BQSkillUnitSpawnerFamilyGLTest, TwoRunSpawnersOfOneKeyBothPerformAndOneThatLeftIsLetGo)
{
    BatchRecorder* recorder = BatchRecorder::create();
    BQMegaGenericSpawnerController* controller = installSpawners(ambushEvents(), recorder);
    BQUnit* first = onPath("sample_herald", 30);
    BQUnit* second = onPath("sample_herald", 40);
    // Both skills are listed under the same spawner key, so one does not replace the other and a
    // single event makes two batches.
    ASSERT_EQ(controller->getSkills().size(), 2u);
    controller->triggerEvent("call_up", false);
    stepFrames(kStepsPerSecond);
    EXPECT_EQ(recorder->batches.size(), 2u);
    EXPECT_EQ(first->getCurrentSkill(), nullptr);
    // Taking the second herald out before the next event leaves one caster: the total goes from 2
    // to 3, not 4, and the controller's list is down to one skill afterwards.
    second->removeUnit(false);
    controller->triggerEvent("call_up", false);
    stepFrames(kStepsPerSecond);
    EXPECT_EQ(recorder->batches.size(), 3u) << "only the herald in the level performs";
    EXPECT_EQ(controller->getSkills().size(), 1u);
}

} // namespace
