// The swamp boss on the skill bench: its jumps from path to path at their trigger nodes (two, then never again;
// held back by a fight; jumps with missing numbers), its introduction, and its end scene that waits for the
// cleared wave and hands the fight to the unit of "spawn".
#include "engine/foundation/Director.h"
#include "engine/platform/GLView.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPath.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/gui/BQGameHud.h"
#include "game/gui/BQLayerGUI.h"
#include "game/skills/bosses/BQSkillAnurianBossCutsceneEnd.h"
#include "game/skills/bosses/BQSkillAnurianBossTeleport.h"
#include "tests/game/support/LevelFiles.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Builds a level with extra paths, puts a boss on it and steps the game frame by frame, checking
// the frames at which its skills record named events. The fixture supplies the paths and a walking
// enemy, and the derived fixture a standing boss plus a routine that brings the second wave to its
// end. Skills are described as value maps, as level data would be, and found again by their "id",
// which also names their events. Most checks restart the clock at one event and read the next
// event's frame from there, at 60 frames a second. A unit that is still read after it may have
// left the level is retained first and released at the end.
const std::vector<std::string> kAnimations = {"idle", "walk", "death", "spawn", "talk", "out"};
// Each bench path beside the bench's own lies this much higher per index, so that a jump shows in y.
constexpr float kPathRise = 100.0f;

// The mark is the label markedObjects() looks for within the given layer. The object does not
// destroy itself after its animation, so a test can still find it many frames after it was made.
ValueMap marked(const char* mark, const char* layer)
{
    return ValueMap{{"key", Value("fx_with_animation")}, {"bench_mark", Value(mark)}, {"layer", Value(layer)},
                    {"destroy_after_anim", Value(false)}};
}

// The path node is the one the boss walks to after the jump, not the one it lands on: jump(5, 2,
// 7) sets it down at node 6 of path 2.
ValueMap jump(int trigger, int path, int node)
{
    return ValueMap{{"trigger_node", Value(trigger)}, {"new_path", Value(path)}, {"new_path_node", Value(node)}};
}

// Takes the map by value, so the caller's settings stay as they were. The two effects get
// different marks and layers, which lets a test tell the front one from the back one.
ValueMap withEffects(ValueMap skill)
{
    skill["fx"] = Value(marked("fx", "top"));
    skill["fx_back"] = Value(marked("fx_back", "decals"));
    return skill;
}

ValueMap teleport(const ValueVector& jumps)
{
    return withEffects(ValueMap{{"key", Value("anurian_boss_teleport")}, {"id", Value("teleport")},
                                {"swap_path_data", Value(jumps)}});
}

// Carries two lines, the text itself and the same text with "_2" behind it, so the trace shows
// which line was said and in which order: "SWAMP" gives "SWAMP" and then "SWAMP_2".
ValueMap taunt(const char* id, const char* text)
{
    return ValueMap{{"key", Value("taunt")}, {"id", Value(id)}, {"type", Value(2)},
                    {"text", Value(ValueVector{Value(text), Value(std::string(text) + "_2")})}};
}

// Adds four paths to the bench, each a copy of its node grid raised by its index, so that a unit's
// y tells which path it stands on. Walkers are set up on these paths, and nodeOf() gives the
// position expected for a path and node.
class BQSkillAnurianBossGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        const ValueMap grunt{{"health", Value(10)}, {"speed", Value(1.0f)}};
        // The end scene names its successor only by the key "bench_successor", so the unit's
        // health, speed and "spawn" skill have to come from this settings file.
        ValueMap successor{{"health", Value(500)}, {"walk_type", Value(1)}, {"speed", Value(30)}};
        successor["skills"] = Value(ValueVector{Value(ValueMap{{"key", Value("spawn")}})});
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"grunt", Value(grunt)}, {"bench_successor", Value(successor)}})}});
    }
    void SetUp() override
    {
        // The base set-up has to come first, because the animations and paths below are added to
        // the level it builds.
        SkillBench::SetUp();
        for (const std::string& name : kAnimations) addAnimation(name, 4);
        // The loop number doubles as the path's index: nodeOf() and the tests count on these paths
        // following the bench's path 0 in this order.
        for (int path = 1; path <= 4; ++path) {
            BQPath::Subpaths subpaths;
            for (int s = 0; s < 3; ++s) {
                // Each subpath gets its own list of nodes, since the points differ by the rise of
                // the path.
                auto nodes = std::make_shared<BQPath::Nodes>();
                for (int n = 0; n < kPathNodes; ++n) nodes->push_back(pathNode(s, n) + Vec2(0.0f, kPathRise * path));
                subpaths.push_back(nodes);
            }
            entities()->addPath(BQPath::create(subpaths));
        }
    }

    // Reads subpath 0, the one walker() puts its units on. For path 0 the rise is zero, which
    // leaves the bench's own node.
    Vec2 nodeOf(int path, int node) const { return pathNode(0, node) + Vec2(0.0f, kPathRise * path); }
    // A walker of the enemy side on the path, at the node before the one it walks to.
    BQUnit* walker(const ValueVector& skills, int path, int node, const ValueMap& extra = {})
    {
        ValueMap settings{{"health", Value(1000)}, {"walk_type", Value(1)}, {"speed", Value(30)}, {"army_type", Value(0)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        BQUnit* unit = placeUnit(withAnimations(withSkills(settings, skills), kAnimations), nodeOf(path, node - 1));
        bqDataPath data;
        data.pathIndex = path;
        data.subPathIndex = 0;
        data.nodeIndex = node;
        // Placing the unit fixes only where it stands; this tells it which path it follows and
        // which node comes next. For path 0 and node 5 it stands at node 4 and heads for node 5.
        unit->setPositionwithData(data);
        return unit;
    }
    bool interfaceHidden() const { return scene()->getGUILayer()->getHud()->isHiding(); }
};

TEST_F(BQSkillAnurianBossGLTest, TheBossJumpsAtItsTwoTriggerNodesOneNodeShortOfTheNewNodeAndNeverAgain)
{
    BQUnit* boss = walker({Value(teleport({Value(jump(5, 2, 7)), Value(jump(12, 3, 20))}))}, 0, 1);
    auto* skill = dynamic_cast<BQSkillAnurianBossTeleport*>(boss->getSkill("teleport"));
    ASSERT_NE(skill, nullptr);
    // The rows follow on from each other: the second jump starts on path 2, where the first one
    // ended, so their order cannot be changed.
    const struct {
        int fromPath, trigger, toPath, toNode;
    } jumps[] = {{0, 5, 2, 7}, {2, 12, 3, 20}};
    for (const auto& expected : jumps) {
        SCOPED_TRACE(expected.toPath);
        // Without this the first jump's "start" would still be in the trace and end the second
        // wait at once.
        clearTrace();
        restartClock();
        ASSERT_GE(stepUntil([&] { return !framesOf("teleport", "start").empty(); }, 60 * 20), 0);
        EXPECT_EQ(boss->getPathIndex(), expected.fromPath);
        EXPECT_EQ(boss->getNodeIndex(), expected.trigger);
        EXPECT_FALSE(boss->canBeSelected());
        // Taken while the boss still stands where it leaves, as the effects are compared with this
        // point and the boss is moved later in the jump.
        const Vec2 from = boss->getPosition();
        const std::vector<BQCommonObject*> fx = markedObjects("top", "fx");
        const std::vector<BQCommonObject*> back = markedObjects("decals", "fx_back");
        ASSERT_FALSE(fx.empty());
        ASSERT_FALSE(back.empty());
        EXPECT_EQ(fx.back()->getPosition(), from);
        EXPECT_EQ(back.back()->getPosition(), from + Vec2(0.0f, 3.0f));
        // From here the frames count from the start of the jump, so 0.4 s reads as frame 24 and
        // 2.1 s as frame 126.
        restartClock();
        const int begun = static_cast<int>(engine::Director::getInstance()->getTotalFrames());
        // Hidden 0.4 s in, back on the new path 1.1 s in, shown 1.4 s in, done 2.1 s in.
        std::vector<int> hidden;
        std::vector<int> shown;
        bool wasVisible = true;
        ASSERT_GE(stepUntil([&] {
                      const int frame = static_cast<int>(engine::Director::getInstance()->getTotalFrames()) - begun;
                      // The state before the change picks the list: a boss that was visible has
                      // just been hidden, otherwise it has just been shown. A single entry in each
                      // list also proves that it did not flicker.
                      if (boss->isVisible() != wasVisible) (wasVisible ? hidden : shown).push_back(frame);
                      wasVisible = boss->isVisible();
                      return !framesOf("teleport", "finish").empty();
                  }, 140), 0);
        EXPECT_TRUE(bqtest::nearFrames(hidden, {24})) << bqtest::showFrames(hidden);
        EXPECT_TRUE(bqtest::nearFrames(shown, {84})) << bqtest::showFrames(shown);
        EXPECT_TRUE(bqtest::nearFrames(framesOf("teleport", "arrived"), {66}));
        EXPECT_TRUE(bqtest::nearFrames(framesOf("teleport", "finish"), {126}));
        EXPECT_EQ(boss->getPathIndex(), expected.toPath);
        EXPECT_EQ(boss->getNodeIndex(), expected.toNode);
        EXPECT_TRUE(boss->canBeSelected());
        EXPECT_FALSE(boss->isInactive());
        // Back at the node before the jump's node, it walks on along the new path towards it.
        const Vec2 arrival = nodeOf(expected.toPath, expected.toNode - 1);
        // The boss may already have taken a step when the finish is seen, so x gets a tolerance.
        // The step runs along the path, so y can be compared exactly.
        EXPECT_NEAR(boss->getPositionX(), arrival.x, 1.0f) << "a step of walking at most";
        EXPECT_EQ(boss->getPositionY(), arrival.y);
        // The effect from the departure is still in the layer, so the newest one is taken to check
        // the arrival.
        EXPECT_EQ(markedObjects("top", "fx").back()->getPosition(), arrival);
        stepFrames(5);
        EXPECT_NEAR(boss->getPositionY(), arrival.y, 0.5f);
        EXPECT_GT(boss->getPositionX(), arrival.x);
        // Five frames must move the boss forward, but not beyond the node it was told to walk to;
        // half a point allows for rounding.
        EXPECT_LE(boss->getPositionX(), nodeOf(expected.toPath, expected.toNode).x + 0.5f);
    }
    EXPECT_TRUE(skill->isDummy()) << "asleep after the last jump";
    clearTrace();
    // The second jump left the boss heading for node 20 of path 3, so reaching node 60 means a
    // long walk after both jumps, with the trace emptied beforehand to catch a further start.
    const int walked = stepUntil([&] { return boss->getNodeIndex() >= 60; }, 60 * 60);
    EXPECT_GE(walked, 0);
    EXPECT_TRUE(framesOf("teleport", "start").empty());
    EXPECT_EQ(boss->getPathIndex(), 3);
}

TEST_F(BQSkillAnurianBossGLTest, ABossInAFightOnItsTriggerNodeJumpsOnlyOnceTheFightIsOver)
{
    // Held by its blocker, as enemies are.
    BQUnit* boss = walker({Value(teleport({Value(jump(5, 2, 7))}))}, 0, 5, {{"block_type", Value(1)}});
    BQUnit* soldier = placeUnit({{"health", Value(100)}, {"walk_type", Value(0)}, {"army_type", Value(1)},
                                 {"block_type", Value(0)}},
                                boss->getPosition() + Vec2(10.0f, 0.0f));
    soldier->startBlocking(boss);
    ASSERT_TRUE(boss->isFighting(false));
    // Two seconds is far longer than the jump needs to begin once the boss is free, which is given
    // one second further down.
    stepFrames(120);
    EXPECT_TRUE(framesOf("teleport", "start").empty()) << "held by the fight";
    EXPECT_EQ(boss->getNodeIndex(), 5);
    restartClock();
    soldier->kill(false, false, nullptr);
    ASSERT_GE(stepUntil([&] { return !framesOf("teleport", "start").empty(); }, 60), 0);
    EXPECT_EQ(boss->getNodeIndex(), 5) << "still on its trigger node";
    ASSERT_GE(stepUntil([&] { return !framesOf("teleport", "finish").empty(); }, 200), 0);
    EXPECT_EQ(boss->getPathIndex(), 2);
}

TEST_F(BQSkillAnurianBossGLTest, JumpsWithoutTheirNumbersAreLeftOutAndWithNoneLeftTheSkillSleeps)
{
    // The third row mixes a jump without a trigger with a whole one: the first is dropped, the
    // skill stays awake and its trigger is the 6 of the second.
    const struct {
        const char* name;
        ValueVector jumps;
        bool asleep;
        int trigger;
    } rows[] = {
        {"an empty list", {}, true, 0},
        {"no node", {Value(ValueMap{{"trigger_node", Value(3)}, {"new_path", Value(2)}})}, true, 0},
        {"no trigger before a whole jump",
         {Value(ValueMap{{"new_path", Value(2)}, {"new_path_node", Value(9)}}), Value(jump(6, 2, 7))}, false, 6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Made before the boss, so that it catches what the skill reports while its settings are
        // read. A new one for each row keeps an earlier row's error from counting.
        bqtest::LogRecorder log;
        BQUnit* boss = walker({Value(teleport(row.jumps))}, 0, 1);
        auto* skill = dynamic_cast<BQSkillAnurianBossTeleport*>(boss->getSkill("teleport"));
        ASSERT_NE(skill, nullptr);
        EXPECT_EQ(skill->isDummy(), row.asleep);
        if (!row.asleep) {
            EXPECT_EQ(skill->getTriggerNode(), row.trigger);
        }
        // Expected in every row, also where one good jump remains, because dropping the incomplete
        // one is reported too.
        EXPECT_TRUE(log.contains("ERROR: skill teleport:"));
        clearTrace();
        stepFrames(180);
        EXPECT_EQ(framesOf("teleport", "arrived").size(), row.asleep ? 0u : 1u);
        // The boss leaves before the next row places another with the same skill id, so the two
        // cannot mix their events in the trace.
        boss->removeUnit(false);
    }
}

TEST_F(BQSkillAnurianBossGLTest, TheIntroTalksTwiceThreeSecondsEachAndGivesTheInterfaceBackAt8Point25)
{
    const ValueMap intro{{"key", Value("anurian_boss_cutscene_intro")}, {"id", Value("intro")}, {"type", Value(2)}};
    // The intro says its lines through the taunt skill beside it, which is why the spoken texts
    // are read under "taunt_intro" and the timing under "intro".
    BQUnit* boss = walker({Value(intro), Value(taunt("taunt_intro", "SWAMP"))}, 0, 1);
    boss->startOrQueueSkill(boss->getSkill("intro"));
    EXPECT_TRUE(interfaceHidden());
    const std::vector<std::string> shown = stepWatchingAnimations(boss, 520);
    // The first line comes at 0.75 s and stays 180 frames, then a gap of 60 frames leads to the
    // second: 45 + 180 = 225, 225 + 60 = 285, 285 + 180 = 465. The interface follows 30 frames
    // later, at 495.
    EXPECT_EQ(framesOf("intro", "next line"), (std::vector<int>{45, 285}));
    EXPECT_EQ(framesOf("intro", "hide line"), (std::vector<int>{225, 465}));
    EXPECT_EQ(framesOf("intro", "interface back"), std::vector<int>{495});
    EXPECT_EQ(traceEvents("taunt_intro"), (std::vector<std::string>{"say SWAMP", "say SWAMP_2"}));
    EXPECT_NE(std::find(shown.begin(), shown.end(), "talk"), shown.end());
    EXPECT_FALSE(interfaceHidden());
}

TEST_F(BQSkillAnurianBossGLTest, OnANarrowFrameTheIntroTurnsTheCameraFirstAndTalksOnceItHasArrived)
{
    const bqtest::NarrowFrame frame;
    ASSERT_TRUE(frame.isNarrow());
    // As a narrow screen's fill scale holds it: the camera does not show the whole map.
    PanZoomLayer* camera = scene()->getCamera();
    camera->setScale(1.25f);
    // Where the camera can stand for the boss's pool at this scale, and a start away from it.
    camera->setPositionClamped(Vec2(650.0f, -100.0f));
    // Read back after clamping, because the camera may not be able to stand at the point asked
    // for. The pan is compared with this reachable position.
    const Vec2 pool = camera->getPosition();
    camera->setPositionClamped(Vec2(-400.0f, 300.0f));
    const Vec2 start = camera->getPosition();
    const ValueMap intro{{"key", Value("anurian_boss_cutscene_intro")}, {"id", Value("intro")}, {"type", Value(2)}};
    BQUnit* boss = walker({Value(intro), Value(taunt("taunt_intro", "SWAMP"))}, 0, 1);
    boss->startOrQueueSkill(boss->getSkill("intro"));
    // The pan lasts 150 frames; one more lets its last step take effect before the position is
    // read.
    stepFrames(151);
    const Vec2 panned = camera->getPosition();
    stepFrames(520 + 240 - 151);
    // If clamping had put both positions in the same place, the checks below would pass without
    // any pan.
    ASSERT_GT(pool.distance(start), 10.0f);
    EXPECT_NEAR(panned.x, pool.x, 0.5f) << "panned to the boss's pool by 2.5 s";
    EXPECT_NEAR(panned.y, pool.y, 0.5f);
    EXPECT_FLOAT_EQ(camera->getScale(), 1.0f);
    // The talk starts 4 s later than on a wide frame.
    EXPECT_EQ(framesOf("intro", "next line"), (std::vector<int>{285, 525}));
    EXPECT_EQ(framesOf("intro", "interface back"), std::vector<int>{735});
}

// Adds a standing boss whose end scene is bound to wave 2, and the steps that clear that wave. The
// boss must be placed before the wave is cleared, since it is the boss's skill that notices it.
// Each test passes its own "spawn" map, whole or with an entry missing.
class BQSkillAnurianBossEndGLTest : public BQSkillAnurianBossGLTest {
protected:
    static ValueMap end(const ValueMap& spawn)
    {
        return withEffects(ValueMap{{"key", Value("anurian_boss_cutscene_end")}, {"id", Value("end")},
                                    {"type", Value(2)}, {"trigger_wave", Value(2)}, {"spawn", Value(spawn)}});
    }
    // Here the path node is the one the successor appears on, unlike a jump's: with 10 it stands
    // at node 10 and walks to node 11.
    static ValueMap successor()
    {
        return ValueMap{{"unit", Value("bench_successor")}, {"path", Value(1)}, {"path_node", Value(10)}};
    }
    // The boss stands in the level out of its army's list, as the swamp's boss does: no enemy to wait for.
    BQUnit* boss(const ValueMap& spawn)
    {
        BQUnit* unit = placeUnit(withAnimations(withSkills({{"health", Value(1000)}, {"walk_type", Value(2)},
                                                            {"army_type", Value(0)}},
                                                           {Value(end(spawn)), Value(taunt("taunt_outro", "OUT"))}),
                                                kAnimations),
                                 Vec2(300.0f, 600.0f));
        // The scene waits for the enemy army to be gone, so a listed boss would hold up its own
        // end, and killArmy(0, false) would kill it along with the rest.
        scene()->unlistUnit(unit);
        return unit;
    }
    // Waves 1 and 2 started, wave 2's field clear: the scene starts within the second.
    void clearSecondWave()
    {
        entities()->loadWaves(bqtest::levelWaves(4), {});
        scene()->startNextWave();
        scene()->startNextWave();
        // A finished wave can still have living units on the field, so the army is killed
        // afterwards to clear it.
        ASSERT_GE(stepUntil([&] { return scene()->isCurrentWaveFinished(); }, 60 * 40), 0);
        scene()->killArmy(0, false);
        ASSERT_GE(stepUntil([&] { return !framesOf("end", "wave cleared").empty(); }, 61), 0);
    }
};

TEST_F(BQSkillAnurianBossEndGLTest, TheEndWaitsForTheClearedWaveThenTheSuccessorJoinsAndTheNextWaveComesAtOnce)
{
    BQCommonObject* water = placeObject(marked("water", "decals"), Vec2(300.0f, 590.0f));
    // The scene takes the water out of the level; the retain keeps the object valid so that its
    // missing parent can still be checked.
    water->retain();
    entities()->registerObjectId("water_anurian", water);
    BQUnit* old = boss(successor());
    old->retain();
    // The fight's wave waits a minute on its timer: the scene brings it.
    ValueVector waves = bqtest::levelWaves(4);
    // Index 2 is the third wave, and 3600 frames are 60 s. It has to be changed before the waves
    // are loaded.
    waves[2].asValueMap()["interval"] = Value(3600);
    entities()->loadWaves(waves, {});
    scene()->startNextWave();
    // Placed between the two waves: it outlives wave 2's finish and keeps the scene waiting, which
    // shows that enemies outside the trigger wave count too.
    BQUnit* earlier = placeUnit({{"health", Value(10)}, {"army_type", Value(0)}}, Vec2(600, 384));
    scene()->startNextWave();
    ASSERT_GE(stepUntil([&] { return scene()->isCurrentWaveFinished(); }, 60 * 40), 0);
    stepFrames(120);
    EXPECT_TRUE(framesOf("end", "wave cleared").empty()) << "an enemy lives";
    ASSERT_FALSE(earlier->isDead());
    restartClock();
    scene()->killArmy(0, false);
    ASSERT_FALSE(old->isDead()) << "out of the army's list";
    ASSERT_GE(stepUntil([&] { return !framesOf("end", "wave cleared").empty(); }, 120), 0);
    EXPECT_LE(framesOf("end", "wave cleared")[0], 61) << "checked every second";
    EXPECT_TRUE(interfaceHidden());
    restartClock();

    // The camera's 1.2 s, the line for 3 s, 0.5 s more: the boss rises and the water fades in 1 s.
    ASSERT_GE(stepUntil([&] { return !framesOf("end", "rise").empty(); }, 60 * 10), 0);
    // Frames from the cleared wave: 1.2 s make 72, and 3 s with 0.5 s make 210, so the rise is due
    // at 282.
    EXPECT_NEAR(framesOf("end", "rise")[0], 72 + 210, 1);
    EXPECT_EQ(traceEvents("taunt_outro"), std::vector<std::string>{"say OUT"});
    EXPECT_NE(water->getParent(), nullptr);
    restartClock();
    stepFrames(61);
    EXPECT_EQ(water->getParent(), nullptr) << "faded and gone";
    water->release();

    // Up 50 points in 2 s, 0.25 s, the effects and 1.1 s of vanishing: the successor comes 3.35 s after the rise.
    int wave = scene()->getCurrentWaveNumber();
    ASSERT_GE(stepUntil([&] {
                  if (!framesOf("end", "spawned").empty()) return true;
                  wave = scene()->getCurrentWaveNumber();
                  return false;
              }, 60 * 5), 0);
    // Counted from the rise: 2 + 0.25 + 1.1 = 3.35 s, or 201 frames. The 61 frames stepped for the
    // water are part of that.
    EXPECT_NEAR(framesOf("end", "spawned")[0], 201, 1);
    EXPECT_EQ(old->getPositionY(), 650.0f);
    EXPECT_FALSE(old->isVisible());
    auto* ending = dynamic_cast<BQSkillAnurianBossCutsceneEnd*>(old->getSkill("end"));
    ASSERT_NE(ending, nullptr);
    BQUnit* next = ending->getSpawnedUnit();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(wave, 2) << "the fight's wave had not come";
    EXPECT_EQ(scene()->getCurrentWaveNumber(), wave + 1) << "the next wave at once";
    EXPECT_EQ(next->getArmyType(), 0);
    EXPECT_EQ(next->getPosition(), nodeOf(1, 10));
    EXPECT_EQ(next->getPathIndex(), 1);
    EXPECT_EQ(next->getNodeIndex(), 11);
    EXPECT_EQ(markedObjects("top", "fx").back()->getPosition(), nodeOf(1, 10));
    next->retain();

    // Invisible for 0.3 s, out of play until 0.85 s after its spawn.
    const int spawned = framesOf("end", "spawned")[0];
    std::vector<int> visible;
    std::vector<int> active;
    // Steps one frame at a time and notes only the first frame of each change, counted from the
    // spawn: 0.3 s is frame 18 and 0.85 s is frame 51.
    for (int frame = spawned + 1; frame <= spawned + 60; ++frame) {
        stepFrames(1);
        if (visible.empty() && next->isVisible()) visible.push_back(frame - spawned);
        if (active.empty() && !next->isInactive()) active.push_back(frame - spawned);
    }
    EXPECT_EQ(visible, std::vector<int>{18});
    EXPECT_EQ(active, std::vector<int>{51});
    EXPECT_TRUE(old->isRemoved()) << "the old boss is gone";
    EXPECT_FALSE(interfaceHidden());
    EXPECT_TRUE(scene()->getUnits(0).contains(next));
    const Vec2 joined = next->getPosition();
    stepFrames(60);
    EXPECT_GT(next->getPositionX(), joined.x) << "walking its path";
    next->release();
    old->release();
}

TEST_F(BQSkillAnurianBossEndGLTest, WithoutWaterOrAWholeSpawnTheStepsAreLeftOutAndTheSceneStillEnds)
{
    bqtest::LogRecorder log;
    // The map lacks "path_node", so no successor can be placed, and no water is registered either.
    // Both are reported in the log, and the next wave must still come.
    BQUnit* old = boss(ValueMap{{"unit", Value("bench_successor")}, {"path", Value(1)}});
    old->retain();
    ASSERT_NO_FATAL_FAILURE(clearSecondWave());
    const int wave = scene()->getCurrentWaveNumber();
    ASSERT_GE(stepUntil([&] { return old->isRemoved(); }, 60 * 12), 0);
    EXPECT_TRUE(log.contains("no object \"water_anurian\""));
    EXPECT_TRUE(log.contains("\"spawn\" without"));
    EXPECT_TRUE(framesOf("end", "spawned").empty());
    EXPECT_EQ(scene()->getCurrentWaveNumber(), wave + 1);
    EXPECT_FALSE(interfaceHidden());
    old->release();
}

TEST_F(BQSkillAnurianBossEndGLTest, ABossThatLeavesBeforeItsSuccessorJoinsLetsTheSuccessorGo)
{
    BQUnit* old = boss(successor());
    ASSERT_NO_FATAL_FAILURE(clearSecondWave());
    // The spawn is due 282 + 201 = 483 frames after the cleared wave, well within the 720 allowed.
    ASSERT_GE(stepUntil([&] { return !framesOf("end", "spawned").empty(); }, 60 * 12), 0);
    auto* ending = dynamic_cast<BQSkillAnurianBossCutsceneEnd*>(old->getSkill("end"));
    BQUnit* next = ending->getSpawnedUnit();
    ASSERT_NE(next, nullptr);
    // The successor must still be in its hidden 18 frames here, otherwise the checks after the
    // removal would prove nothing.
    ASSERT_FALSE(next->isVisible());
    next->retain();
    // With the boss goes the skill that would have shown the successor and put it into play, so
    // the removal itself must do both at once and give back the interface.
    old->removeUnit(false);
    EXPECT_TRUE(next->isVisible());
    EXPECT_FALSE(next->isInactive());
    EXPECT_FALSE(interfaceHidden());
    // Runs past frames 18 and 51, when the scene's remaining steps would have been due, to show
    // that nothing hides the successor again.
    stepFrames(60);
    EXPECT_TRUE(next->isVisible());
    next->release();
}

TEST_F(BQSkillAnurianBossEndGLTest, ASuccessorThatLeavesBeforeItJoinsIsLetGoAndTheSceneStillEnds)
{
    BQUnit* old = boss(successor());
    old->retain();
    ASSERT_NO_FATAL_FAILURE(clearSecondWave());
    ASSERT_GE(stepUntil([&] { return !framesOf("end", "spawned").empty(); }, 60 * 12), 0);
    auto* ending = dynamic_cast<BQSkillAnurianBossCutsceneEnd*>(old->getSkill("end"));
    ASSERT_NE(ending, nullptr);
    // The skill is held for the rest of the test by itself, apart from the boss that owns it and
    // leaves the level further down.
    ending->retain();
    BQUnit* next = ending->getSpawnedUnit();
    ASSERT_NE(next, nullptr);
    // The successor is not retained and must not be touched after this; the next line asks the
    // skill for it instead.
    next->removeUnit(false);
    EXPECT_EQ(ending->getSpawnedUnit(), nullptr) << "no longer held once it has left";
    // One second covers the 51 frames from spawn to joining, so the boss has to leave on the usual
    // schedule even with nobody to hand over to.
    ASSERT_GE(stepUntil([&] { return old->isRemoved(); }, 60), 0);
    EXPECT_TRUE(framesOf("end", "successor joins").empty());
    EXPECT_FALSE(interfaceHidden());
    ending->release();
    old->release();
}

} // namespace
