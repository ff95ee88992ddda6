// The castle fight's last blows on the skill bench: the demon's door break (its trigger near the road's start,
// the blows of each attack cycle, the lock, no blow past it, the teleport and the victory) and the king's
// chain of mega knights (the spawner with the next count, the end of the chain, the kept corpse), and
// Dizezu's end cinematic (the field cleared, the waves stopped, the towers freed, the lines, the door, the camera).
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQHealthBar.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPath.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/gui/BQGameHud.h"
#include "game/gui/BQLayerGUI.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/entities/BQTower.h"
#include "game/objects/BQCOSpawnDarurGuard.h"
#include "game/skills/bosses/BQSkillDarurGuardsSpawn.h"
#include "game/skills/bosses/BQSkillDizezuDemonBreakDoor.h"
#include "game/skills/bosses/BQSkillDizezuDemonSpawn.h"
#include "game/skills/bosses/BQSkillDizezuShoot.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Steps the tests run for each second of game time, so expected frames are seconds times 60: 0.7 s
// is 42 steps and 1.833 s is 110.
constexpr int kStepsPerSecond = 60;
// Height between neighbouring roads, in points. Road r is the bench road raised by 70 * r, so road
// 4 lies 280 points above it.
constexpr float kRoadStep = 70.0f;

// Base of all the suites here. The later fixtures derive from it and call its SetUp first, so they
// share its roads, animations, demon() helper and _start. Most checks read the skill trace: a
// skill logs an event with its frame, and the test compares that frame with the expected delay.
class BQSkillCastleFightEndGLTest : public bqtest::SkillBench {
protected:
    // Settings for units that get spawned by name. Units built through placeUnit() carry their
    // settings inline and need no entry here.
    void writeLevelFiles() override
    {
        // A knight dying past node 25 is replaced while the chain lasts. With max_spawns 3, the
        // knights counted 0 and 1 have a successor and the one counted 2 is the last. The spawner
        // waits 0.5 s, which the waiting times in the chain tests must exceed.
        const ValueMap chain{{"key", Value("darur_guard_spawn")}, {"id", Value("darur_guard_spawn")},
                             {"max_node", Value(25)}, {"max_spawns", Value(3)},
                             {"spawner", Value(ValueMap{{"key", Value("darur_guard_spawn")}, {"delay", Value(0.5f)},
                                                        {"layer", Value("entities")}})}};
        // The 40 gold is the amount the chain tests compare: a usual death adds it, the last
        // knight's death adds nothing.
        ValueMap knight{{"health", Value(50)}, {"gold", Value(40)}, {"speed", Value(60)}, {"walk_type", Value(1)},
                        {"skills", Value(ValueVector{Value(chain)})}};
        // The mini animations serve the summon test, where the knight walks with the prefix "mini"
        // until it has drunk.
        knight = withAnimations(knight, {"idle", "walk", "death", "miniIdle", "miniWalk", "miniDrink", "miniGrow"});
        // The summoned demon enters with a spawn skill, which tells when its entrance ends.
        const ValueMap entrance{{"key", Value("spawn")}, {"id", Value("spawn")}, {"animation", Value("idle")}};
        // No army type or walk direction is given here, so the values the summon test finds on its
        // demon must have been set by the summon.
        ValueMap demon{{"health", Value(500)}, {"speed", Value(30)}, {"walk_type", Value(1)},
                       {"skills", Value(ValueVector{Value(entrance)})}};
        demon = withAnimations(demon, {"idle", "idle2", "walk"});
        writeAssetPlist("units_settings.plist", {{"units", Value(ValueMap{{"mega_knight", Value(knight)},
                                                                          {"demon_dizezu", Value(demon)}})}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        // The frame counts matter for the two attacks: 60 frames last 2 s, so the 15 of "jab" last
        // 0.5 s, which ends before the first blow time of 0.7 s.
        for (const auto& [name, frames] : std::vector<std::pair<const char*, int>>{
                 {"idle", 2}, {"walk", 2}, {"attack", 60}, {"jab", 15}, {"out", 6}, {"death", 6}, {"break_lock", 4},
                 {"idle2", 2}, {"miniIdle", 2}, {"miniWalk", 2}, {"miniDrink", 3}, {"miniGrow", 3}}) {
            addAnimation(name, frames);
        }
        // Roads 1 to 4 above the bench's own: the knights come down road 4.
        for (int road = 1; road <= 4; ++road) {
            // Each road gets three subpaths. They are added in order after the bench road at index
            // 0, so a road's number is also its path index, which the chain test checks as 4.
            BQPath::Subpaths subpaths;
            for (int s = 0; s < 3; ++s) {
                // A fresh node list for each subpath; sharing one would run all three subpaths'
                // nodes together.
                auto nodes = std::make_shared<BQPath::Nodes>();
                for (int n = 0; n < kPathNodes; ++n) nodes->push_back(pathNode(s, n) + Vec2(0, kRoadStep * road));
                subpaths.push_back(nodes);
            }
            entities()->addPath(BQPath::create(subpaths));
        }
        // Default zero point for framesOf(). Tests that need an exact start take it again just
        // before the action they time.
        _start = engine::Director::getInstance()->getTotalFrames();
    }

    // Dizezu by the door with his last line, and an ending under the end cinematic's id.
    BQUnit* ally()
    {
        // The door break has this line spoken on its way to the victory, where it shows in the
        // trace as "ally line".
        const ValueMap taunt{{"key", Value("taunt")}, {"id", Value("taunt_end_cinematic")}, {"type", Value(2)},
                             {"text", Value(ValueVector{Value("ALLY_END")})}};
        // A plain taunt carrying the cinematic's id. The guard chain can start it by that id, and
        // the tests see its "start" in the trace without the real cinematic clearing the field.
        const ValueMap ending{{"key", Value("taunt")}, {"id", Value("dizezu_end_cinematic")}, {"type", Value(2)},
                              {"text", Value(ValueVector{Value("ALLY_ENDING")})}};
        BQUnit* unit = placeUnit(withSkills(ValueMap{{"health", Value(500)}, {"walk_type", Value(2)}},
                                            {Value(taunt), Value(ending)}),
                                 Vec2(600.0f, 500.0f));
        // Registered by id as well as placed, because the skills under test work with the ally
        // without being handed a pointer to it.
        entities()->registerObjectId("dizezu", unit);
        return unit;
    }
    BQGameObject* door()
    {
        // "break_lock" is what the door must show after the fourth blow.
        BQGameObject* object = placeObject(withAnimations(ValueMap{}, {"idle", "break_lock"}), Vec2(120.0f, 420.0f));
        entities()->registerObjectId("door", object);
        return object;
    }
    // The demon walking the bench road back from the node, its attack of the given animation.
    BQUnit* demon(int node, const std::string& attack = "attack")
    {
        // The hit effect is a marked object on the decals layer, so a test can count the blows by
        // counting the marks.
        const ValueMap breaker{{"key", Value("demon_dizezu_break_door")}, {"id", Value("break_door")},
                               {"hit_fx", Value(ValueMap{{"bench_mark", Value("hit")}, {"layer", Value("decals")}})}};
        // The door break must take this skill off the demon when it starts; it is given here so
        // that its removal can be seen.
        const ValueMap defeat{{"key", Value("defeat_on_death")}, {"id", Value("defeat_on_death")}};
        // Walk direction 1 leads towards lower node numbers, so the demon nears the door at the
        // road's start. The life bar is there because the door break has to hide it.
        ValueMap settings{{"health", Value(500)}, {"walk_type", Value(1)}, {"speed", Value(30)}, {"army_type", Value(1)},
                          {"walk_direction", Value(1)}, {"life_bar", Value(ValueMap{{"y", Value(40)}})}};
        settings = withAnimations(withSkills(settings, {Value(breaker), Value(defeat)}), {"idle", "walk", "out"});
        // The attack entry is added by hand because its key and its animation name may differ: the
        // skill asks for "attack" while the unit plays, for instance, "jab". The list is copied
        // out, extended and written back, since changing the copy alone would leave the settings
        // as they were.
        ValueVector items = settings["animations"].asValueMap()["items"].asValueVector();
        items.emplace_back(ValueMap{{"key", Value("attack")}, {"name", Value(attack)}});
        settings["animations"] = Value(ValueMap{{"items", Value(items)}});
        BQUnit* unit = placeUnit(settings, pathNode(0, node));
        // Path, subpath and node. They must name the same node as the point given to placeUnit()
        // above, or the unit would stand in one place and walk from another.
        unit->setPositionwithData({0, 0, node});
        unit->updatePathMarginFlag();
        return unit;
    }
    // Frames at which a skill logged an event, in trace order and counted from _start. With _start
    // at 500, an entry at frame 542 gives 42. Entries older than _start are not filtered out, so
    // take _start before the events of interest. An event that never came gives an empty list.
    std::vector<int> framesOf(const std::string& skillId, const std::string& event) const
    {
        std::vector<int> frames;
        for (const BQSkillTraceEntry& entry : trace()) {
            if (entry.skillId == skillId && entry.event == event) frames.push_back(static_cast<int>(entry.frame - _start));
        }
        return frames;
    }
    // The mega knights still on the entities layer, found by name. Fallen ones count until they
    // are removed, so a caller who wants the living one must check isDead() too.
    static std::vector<BQUnit*> knights()
    {
        std::vector<BQUnit*> found;
        for (engine::Node* child : BQUtils::getGameplayLayer("entities")->getChildren()) {
            auto* unit = dynamic_cast<BQUnit*>(child);
            if (unit != nullptr && unit->getName() == "mega_knight" && !unit->isRemoved()) found.push_back(unit);
        }
        return found;
    }
    // Null when the knight has no such skill or it is of another type, so assert on the result
    // before relying on it.
    static BQSkillDarurGuardsSpawn* chainOf(BQUnit* knight)
    {
        return dynamic_cast<BQSkillDarurGuardsSpawn*>(knight->getSkill("darur_guard_spawn"));
    }
    // Counts exact matches of the name over the whole list of played sounds; _start plays no part
    // here.
    int count(const std::string& sound) const
    {
        return static_cast<int>(std::count(sounds().played.begin(), sounds().played.end(), sound));
    }

    // Frame that framesOf() takes as zero.
    unsigned int _start = 0;
};

// --- The door break ---

TEST_F(BQSkillCastleFightEndGLTest, TheDemonWalksBackUntilWithin32NodesOfTheStart)
{
    door();
    ally();
    // Node 40 lies past the trigger limit of 32, so the demon has to walk before the skill may
    // start.
    BQUnit* walking = demon(40);
    auto* breaker = dynamic_cast<BQSkillDizezuDemonBreakDoor*>(walking->getSkill("break_door"));
    ASSERT_NE(breaker, nullptr);
    stepFrames(1);
    EXPECT_FALSE(breaker->isTriggered()) << "node 40 is beyond the door";
    // stepUntil() gives -1 when the condition does not come true in the allowed steps, here 10 s.
    ASSERT_NE(stepUntil([breaker] { return breaker->isTriggered(); }, 10 * kStepsPerSecond), -1);
    const int node = walking->getDataPath(false, 0).nodeIndex;
    // The upper bound is the rule itself. The lower one leaves two nodes for the distance walked
    // between reaching node 32 and the check that notices it.
    EXPECT_LE(node, 32);
    EXPECT_GE(node, 30) << "it starts as it comes within reach";
    // Compared again a second later: a demon still walking at speed 30 would have moved on by
    // then.
    const Vec2 stop = walking->getPosition();
    stepFrames(kStepsPerSecond);
    EXPECT_EQ(walking->getPosition(), stop) << "it stands at the door";
}

TEST_F(BQSkillCastleFightEndGLTest, BlowsAt0Point7And1Point833OfEachCycleBreakTheLockOnTheFourthThenTheTeleportWins)
{
    BQGameObject* gate = door();
    BQUnit* dizezu = ally();
    // Node 30 is already within the limit of 32, so no walking time enters the frame counts below.
    BQUnit* breaker = demon(30);
    ASSERT_NE(breaker->getSkill("defeat_on_death"), nullptr);
    // Taken again right before the first step, so that this step counts as frame 0 and the delays
    // below can be read straight from the trace.
    _start = engine::Director::getInstance()->getTotalFrames();
    stepFrames(1);
    EXPECT_EQ(framesOf("break_door", "start"), std::vector<int>{0}) << "already within reach: the first step";
    EXPECT_EQ(breaker->getSkill("defeat_on_death"), nullptr) << "its death no longer loses the level";
    ASSERT_NE(breaker->getLifeBar(), nullptr);

    // Cycles of the 2 s attack from 0.5 s: blows 0.7 s and 1.833 s into each.
    stepFrames(10 * kStepsPerSecond);
    EXPECT_EQ(breaker->getLifeBar()->getOpacity(), 0) << "its bar hidden";
    const std::vector<int> blows = framesOf("break_door", "blow");
    ASSERT_EQ(blows.size(), 4u);
    // 30 steps are the 0.5 s lead-in, 42 and 110 the blow times and 120 one whole cycle. The blows
    // are thus due at frames 72, 140, 192 and 260, with two frames of tolerance for rounding.
    const std::vector<int> expected{30 + 42, 30 + 110, 30 + 120 + 42, 30 + 120 + 110};
    for (std::size_t i = 0; i < blows.size(); ++i) EXPECT_NEAR(blows[i], expected[i], 2) << i;
    EXPECT_EQ(framesOf("break_door", "lock broken"), std::vector<int>{blows[3]});
    EXPECT_EQ(markedObjects("decals", "hit").size(), 4u) << "one hit effect per blow";
    // Three blows sound on the door; the fourth plays the lock's sound instead, so the two counts
    // add up to four.
    EXPECT_EQ(count("level16_demonboss_hitdoor"), 3);
    EXPECT_EQ(count("level16_demonboss_lockbreak"), 1);
    EXPECT_EQ(shownAnimation(gate), "break_lock");
    const std::vector<int> out = framesOf("break_door", "out");
    ASSERT_EQ(out.size(), 1u);
    // Two full cycles after the lead-in: 30 + 240 = 270, or 4.5 s.
    EXPECT_NEAR(out[0], 30 + 240, 2) << "when the third cycle would begin";
    EXPECT_EQ(count("level16_demonboss_teleport"), 1);

    // 1.5 s, the ally's line 1.5 s later, the teleporter 2 s later; out after its fade and wait.
    const std::vector<int> line = framesOf("break_door", "ally line");
    ASSERT_EQ(line.size(), 1u);
    // 1.5 s and another 1.5 s make 180 steps, so the line falls near frame 450.
    EXPECT_NEAR(line[0], out[0] + 180, 2);
    const std::vector<int> teleporter = framesOf("break_door", "teleporter");
    ASSERT_EQ(teleporter.size(), 1u);
    // Near frame 570, which the 601 steps run so far already cover.
    EXPECT_NEAR(teleporter[0], line[0] + 120, 2);
    EXPECT_FALSE(scene()->isGameOver());
    // The victory is due near frame 570 + 300 = 870, so about 270 more steps are needed out of the
    // 600 allowed.
    ASSERT_NE(stepUntil([this] { return scene()->isGameOver(); }, 10 * kStepsPerSecond), -1);
    const std::vector<int> won = framesOf("break_door", "victory");
    ASSERT_EQ(won.size(), 1u);
    EXPECT_NEAR(won[0], teleporter[0] + 120 + 120 + 60, 3) << "two fades and waits and the last second";
    EXPECT_EQ(dizezu->getPosition(), BQSkillDizezuDemonBreakDoor::kCastleSide);
    EXPECT_EQ(count("level16_dizezu_teleport_out"), 1);
    EXPECT_EQ(count("level16_dizezu_teleport_in"), 1);
    stepFrames(30);
    EXPECT_TRUE(dizezu->isVisible()) << "back after the teleport in";
    ASSERT_NE(breaker->getSkill("break_door"), nullptr);
    // The skill outlives the victory, so its teleporter can still be examined. The cast relies on
    // demon() having given "break_door" the door break's key.
    auto* skill = static_cast<BQSkillDizezuDemonBreakDoor*>(breaker->getSkill("break_door"));
    ASSERT_NE(skill->getTeleporter(), nullptr);
    EXPECT_EQ(skill->getTeleporter()->getPosition(), BQSkillDizezuDemonBreakDoor::kCastleSide);
}

TEST_F(BQSkillCastleFightEndGLTest, AShortAttackStrikesNoBlowPastTheLockAndAMissingDoorIsLoggedAndSkipped)
{
    // door() is left out on purpose: the sequence must run to its end without the object.
    ally();
    // At 0.5 s the "jab" is over before either blow time of the long attack, which tests that
    // shorter cycles still stop at four blows.
    BQUnit* breaker = demon(20, "jab");
    // Opened before the first step, because the missing door is reported while the skill runs, and
    // closed before the checks so that their own output is not caught.
    bqtest::CaptureStdout capture;
    stepFrames(8 * kStepsPerSecond);
    const std::string log = capture.finish();
    auto* skill = static_cast<BQSkillDizezuDemonBreakDoor*>(breaker->getSkill("break_door"));
    // All hits are used up and none is counted below zero.
    EXPECT_EQ(skill->getHitsLeft(), 0);
    EXPECT_EQ(framesOf("break_door", "blow").size(), 4u);
    EXPECT_EQ(markedObjects("decals", "hit").size(), 4u);
    EXPECT_EQ(count("level16_demonboss_hitdoor"), 3);
    EXPECT_EQ(count("level16_demonboss_lockbreak"), 1) << "the sound still comes";
    EXPECT_EQ(framesOf("break_door", "out").size(), 1u);
    EXPECT_NE(log.find("ERROR: skill break_door: no \"door\""), std::string::npos) << log;
}

// --- The guard chain ---

TEST_F(BQSkillCastleFightEndGLTest, KnightsCounted0And1RespawnBeyondMaxNodeAndTheThirdFallsForGoodWithoutGold)
{
    BQUnit* dizezu = ally();
    // Path 4, subpath 0, node 40: past the chain's max_node of 25, so this death may call a
    // successor.
    BQUnit* first = scene()->spawnUnitOnPath(BQPathSpawn("mega_knight", 4, 0, 40).withoutSpawnSkill());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(chainOf(first), nullptr);
    EXPECT_EQ(chainOf(first)->getSpawnCount(), 0);
    EXPECT_EQ(chainOf(first)->getType(), BQSkill::kManualOnly);

    BQUnit* knight = first;
    // The knight counted 0 dies and the next must carry 1, then that one dies and the next must
    // carry 2. This leaves "knight" on the third and last of the chain for the checks after the
    // loop.
    for (int expected = 1; expected <= 2; ++expected) {
        SCOPED_TRACE(expected);
        const int gold = scene()->getGold();
        knight->kill(true, false, nullptr);
        EXPECT_EQ(scene()->getGold(), gold + 40) << "a usual death";
        // Keeps the fallen knight apart, since "knight" is pointed at its successor below.
        BQUnit* dead = knight;
        // The corpse may still be on the layer, so the wait looks for another knight that is
        // alive. The 2 s limit leaves room for the spawner's delay of 0.5 s.
        ASSERT_NE(stepUntil([dead] {
                      const std::vector<BQUnit*> all = knights();
                      return std::any_of(all.begin(), all.end(), [dead](BQUnit* k) { return k != dead && !k->isDead(); });
                  }, 2 * kStepsPerSecond), -1);
        for (BQUnit* each : knights()) {
            if (!each->isDead()) knight = each;
        }
        ASSERT_NE(knight, dead);
        EXPECT_EQ(knight->getDataPath(false, 0).pathIndex, 4);
        EXPECT_EQ(chainOf(knight)->getSpawnCount(), expected) << "the spawner hands on its count";
        // Moves the new knight past node 25 again. Were it to die at or before that node, the
        // chain would end early whatever its count.
        knight->setPositionwithData({4, 0, 40});
    }
    EXPECT_TRUE(framesOf("dizezu_end_cinematic", "start").empty());

    const int gold = scene()->getGold();
    // Held so that its state can still be read below even if the layer were to drop it.
    knight->retain();
    knight->kill(true, false, nullptr);
    EXPECT_EQ(scene()->getGold(), gold) << "the last knight gives no gold";
    EXPECT_EQ(framesOf("dizezu_end_cinematic", "start").size(), 1u) << "the end cinematic on the ally";
    EXPECT_EQ(dizezu->getCurrentSkill(), dizezu->getSkill("dizezu_end_cinematic"));
    // Its death, its fade time (5 s at least) and a 0.3 s fade.
    stepFrames(static_cast<int>((knight->getFadeTime() + 1.0f) * kStepsPerSecond));
    EXPECT_FALSE(knight->isRemoved()) << "kept where it fell";
    EXPECT_EQ(knight->getOpacity(), 0) << "faded";
    EXPECT_EQ(knights().size(), 1u) << "no fourth knight; the two before faded and left";
    knight->release();
}

TEST_F(BQSkillCastleFightEndGLTest, ADeathAtOrBeforeMaxNodeEndsTheChainWhateverTheCount)
{
    ally();
    // 25 is the limit itself and must already end the chain; 10 is well inside. Both knights have
    // count 0, so the node alone decides.
    for (int node : {25, 10}) {
        SCOPED_TRACE(node);
        // The trace would otherwise carry the first round's "last knight" into the second, and the
        // count of 1 would fail.
        clearTrace();
        BQUnit* knight = scene()->spawnUnitOnPath(BQPathSpawn("mega_knight", 4, 0, node).withoutSpawnSkill());
        ASSERT_NE(knight, nullptr);
        stepFrames(1);
        ASSERT_LE(knight->getDataPath(false, 0).nodeIndex, 26);
        // The step above may have carried the knight on to node 26, which lies past the limit, so
        // it is put back on the exact node before it dies.
        knight->setPositionwithData({4, 0, node});
        knight->kill(true, false, nullptr);
        // Twice the spawner's delay of 0.5 s, so a successor would have appeared by now.
        stepFrames(kStepsPerSecond);
        // The last knight of a chain is kept where it fell. The second round therefore finds two:
        // its own and the one from node 25.
        EXPECT_EQ(knights().size(), 1u + (node == 10 ? 1u : 0u)) << "no spawner, no next knight";
        EXPECT_EQ(traceCount("darur_guard_spawn", "last knight"), 1);
    }
}

TEST_F(BQSkillCastleFightEndGLTest, ADummyChainOrOneAtLevel0LeavesTheKnightItsUsualDeath)
{
    ally();
    for (const bool dummy : {true, false}) {
        SCOPED_TRACE(dummy);
        // At node 10 a working chain would make this the last knight and withhold its gold. The 40
        // gold below thus shows that the chain stayed out of it.
        BQUnit* knight = scene()->spawnUnitOnPath(BQPathSpawn("mega_knight", 4, 0, 10).withoutSpawnSkill());
        ASSERT_NE(knight, nullptr);
        if (dummy) {
            chainOf(knight)->setDummy(true);
        } else {
            chainOf(knight)->setLevel(0);
        }
        const int gold = scene()->getGold();
        knight->kill(true, false, nullptr);
        EXPECT_EQ(scene()->getGold(), gold + 40);
        EXPECT_EQ(traceCount("darur_guard_spawn", "last knight"), 0);
    }
    EXPECT_TRUE(framesOf("dizezu_end_cinematic", "start").empty());
}

// --- The end cinematic ---

class BQSkillDizezuEndCinematicGLTest : public BQSkillCastleFightEndGLTest {
protected:
    // A taunt with a single line. Each speaker gets its own text, so said() can tell from the line
    // alone who spoke.
    static ValueMap taunt(const char* id, const char* line)
    {
        return ValueMap{{"key", Value("taunt")}, {"id", Value(id)}, {"type", Value(2)},
                        {"text", Value(ValueVector{Value(line)})}};
    }
    void SetUp() override
    {
        BQSkillCastleFightEndGLTest::SetUp();
        // "taunt" is for the king; "close" and "idle_closed" are the door shutting and then
        // staying shut.
        for (const auto& [name, frames] : std::vector<std::pair<const char*, int>>{
                 {"taunt", 3}, {"close", 6}, {"idle_closed", 2}}) {
            addAnimation(name, frames);
        }
        // The real cinematic this time, under the same id that ally() gives to a plain taunt.
        const ValueMap ending{{"key", Value("dizezu_end_cinematic")}, {"id", Value("dizezu_end_cinematic")}};
        const ValueMap spell{{"key", Value("dizezu_shoot")}, {"id", Value("dizezu_shoot")}, {"cooldown", Value(100)}};
        _dizezu = placeUnit(withSkills(ValueMap{{"health", Value(500)}, {"walk_type", Value(2)}},
                                       {Value(ending), Value(taunt("taunt_end_cinematic", "ALLY_END")),
                                        Value(taunt("taunt_fight", "ALLY_FIGHT")), Value(spell)}),
                            Vec2(600.0f, 500.0f));
        _spell = dynamic_cast<BQSkillDizezuShoot*>(_dizezu->getSkill("dizezu_shoot"));
        ASSERT_NE(_spell, nullptr);
        entities()->registerObjectId("dizezu", _dizezu);
        // He needs "walk" as well, because the cinematic ends with him walking off.
        _king = placeUnit(withAnimations(withSkills(ValueMap{{"health", Value(500)}, {"walk_type", Value(2)}},
                                                    {Value(taunt("taunt_end_cinematic", "KING_END")),
                                                     Value(taunt("taunt_fight", "KING_FIGHT"))}),
                                         {"idle", "taunt", "walk"}),
                          Vec2(300.0f, 500.0f));
        // The cinematic takes the king off his layer, and a test reads his parent after that. This
        // reference keeps him alive until TearDown().
        _king->retain();
        entities()->registerObjectId("darur", _king);
        _door = placeObject(withAnimations(ValueMap{}, {"idle", "close", "idle_closed"}), Vec2(120.0f, 420.0f));
        entities()->registerObjectId("door", _door);
    }
    void TearDown() override
    {
        _king->release();
        BQSkillCastleFightEndGLTest::TearDown();
    }
    // Starts the cinematic with _start taken after the interface has settled, so frames from
    // framesOf() and said() count from the cinematic's own start.
    void play()
    {
        // The bench's interface slides in first.
        stepFrames(kStepsPerSecond);
        _start = engine::Director::getInstance()->getTotalFrames();
        _dizezu->startOrQueueSkill(_dizezu->getSkill("dizezu_end_cinematic"));
    }
    // Like framesOf(), but for a spoken line, whichever skill logged it: "KING_END" matches the
    // event "say KING_END".
    std::vector<int> said(const std::string& line) const
    {
        std::vector<int> frames;
        for (const BQSkillTraceEntry& entry : trace()) {
            if (entry.event == "say " + line) frames.push_back(static_cast<int>(entry.frame - _start));
        }
        return frames;
    }
    bool interfaceHidden() const { return scene()->getGUILayer()->getHud()->isHiding(); }

    BQUnit* _dizezu = nullptr;
    BQSkillDizezuShoot* _spell = nullptr;
    BQUnit* _king = nullptr;
    BQGameObject* _door = nullptr;
};

TEST_F(BQSkillDizezuEndCinematicGLTest, EnemiesDieWithTheirRewardTheTauntsFallSilentAndTheBlockedTowersAreFreed)
{
    // Army type 0, unlike the demon's 1. The 30 gold shows that clearing the field pays out as a
    // usual kill would.
    ValueMap enemy{{"health", Value(100)}, {"gold", Value(30)}, {"walk_type", Value(2)}, {"army_type", Value(0)}};
    BQUnit* grunt = placeUnit(enemy, pathNode(0, 50));
    // Read again after the cinematic has killed it, so it must not go away with its removal from
    // the layer.
    grunt->retain();
    BQTower* tower = placeTower({}, 0);
    // The duration of 600 is far longer than the test runs, so the block can only go because the
    // cinematic lifts it.
    BQModifierFactory::getInstance()->applyModifiers(
        tower, Value(ValueMap{{"key", Value("tower_block")}, {"id", Value("tower_block_pay")}, {"duration", Value(600)}}),
        1, true, 0);
    ASSERT_NE(tower->getModifier("tower_block_pay"), nullptr);
    const int gold = scene()->getGold();

    play();
    EXPECT_TRUE(grunt->isDead()) << "at once";
    EXPECT_EQ(scene()->getGold(), gold + 30) << "with its reward";
    EXPECT_TRUE(interfaceHidden());
    // Both keep their "taunt_fight" skill but as a dummy, so the fight lines cannot cut into the
    // cinematic's own.
    for (BQGameObject* speaker : {static_cast<BQGameObject*>(_dizezu), static_cast<BQGameObject*>(_king)}) {
        EXPECT_TRUE(speaker->getSkill("taunt_fight")->isDummy());
    }
    grunt->release();

    // 238 steps, just short of the callback due at 240.
    stepFrames(4 * kStepsPerSecond - 2);
    EXPECT_NE(tower->getModifier("tower_block_pay"), nullptr) << "blocked until the camera's callback";
    stepFrames(3 * kStepsPerSecond);
    EXPECT_EQ(tower->getModifier("tower_block_pay"), nullptr) << "freed";
    EXPECT_EQ(framesOf("dizezu_end_cinematic", "end cinematic").size(), 1u);
}

TEST_F(BQSkillDizezuEndCinematicGLTest, OnAFullViewTheLinesTheDoorAndTheKingsExitFollowFourSecondsOnAndTheSceneNeverEnds)
{
    bqtest::CaptureStdout capture;
    play();
    // 840 steps. The king starts to leave at 240 + 480 = 720 and is gone 60 later, so every event
    // below has happened by then.
    stepFrames(14 * kStepsPerSecond);
    const std::string log = capture.finish();

    const std::vector<int> end = framesOf("dizezu_end_cinematic", "end cinematic");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_NEAR(end[0], 240, 1) << "nothing moves: 4 s";
    // The king speaks 1 s after the callback, at frame 300; the ally follows 6 s after it, near
    // frame 600.
    EXPECT_EQ(said("KING_END"), std::vector<int>{end[0] + 60});
    const std::vector<int> ally = said("ALLY_END");
    ASSERT_EQ(ally.size(), 1u);
    EXPECT_NEAR(ally[0], end[0] + 360, 1);
    EXPECT_EQ(count("level16_castledoor_slam"), 1);
    EXPECT_EQ(shownAnimation(_door), "idle_closed");
    const std::vector<int> leaves = framesOf("dizezu_end_cinematic", "king leaves");
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_NEAR(leaves[0], end[0] + 480, 1);
    EXPECT_EQ(_king->getParent(), nullptr) << "off after his 1 s walk";
    EXPECT_TRUE(interfaceHidden()) << "the cinematic never gives the interface back";
    EXPECT_NE(scene()->getCoverLayer(), nullptr);
    // No target was given to the spell in this test, so the cinematic finds no demon to send on
    // and says so.
    EXPECT_NE(log.find("spell \"dizezu_shoot\" names no demon"), std::string::npos) << log;
}

TEST_F(BQSkillDizezuEndCinematicGLTest, TheSpellIsPutAwayAndTheDemonStandsUntilTheEightSecondStepThenWalksOnFast)
{
    // Node 90 is far beyond the door break's reach of 32, so that skill does not interfere.
    BQUnit* walker = demon(90);
    // The cinematic finds the demon through the spell's target; without one it only logs that
    // there is none.
    _spell->setTarget(walker);
    _spell->setCharged(true);
    play();
    EXPECT_TRUE(_spell->isDummy());
    EXPECT_FALSE(_spell->isCharged());
    EXPECT_EQ(walker->getWalkType(), 2);
    // It plans no further move: the step under way ends at the next node.
    stepFrames(kStepsPerSecond);
    const Vec2 held = walker->getPosition();
    // With the second before, this makes 717 steps, three short of the demon's step at 240 + 480 =
    // 720.
    stepFrames(11 * kStepsPerSecond - 3);
    EXPECT_EQ(walker->getPosition(), held) << "it stands until the 8 s step";
    EXPECT_EQ(walker->getWalkAnimationPrefix(), "");
    stepFrames(2 * kStepsPerSecond);
    EXPECT_EQ(framesOf("dizezu_end_cinematic", "demon walks on").size(), 1u);
    EXPECT_EQ(walker->getWalkType(), 1);
    EXPECT_EQ(walker->getWalkAnimationPrefix(), "fast");
    // Below the 30 of its settings; the "fast" above is the prefix of its walk animation.
    EXPECT_FLOAT_EQ(walker->getSpeed(), 24.0f);
    EXPECT_LT(walker->getPosition().x, held.x) << "on towards node 0";
}

TEST_F(BQSkillDizezuEndCinematicGLTest, AZoomedCameraPansToTheCastleAndCallsBackAfterEightSeconds)
{
    PanZoomLayer* camera = scene()->getCamera();
    // Zoomed in, the view does not show the whole field, so the camera has a way to go. At full
    // view it would call back after 4 s.
    camera->setScale(1.5f);
    const Vec2 from = camera->getPosition();
    play();
    stepFrames(4 * kStepsPerSecond);
    EXPECT_EQ(camera->getPosition(), from) << "it waits 4 s";
    stepFrames(kStepsPerSecond);
    EXPECT_NE(camera->getPosition(), from) << "then pans";
    // Nine seconds in all, past the callback due at 480 steps: 4 s of waiting and 4 s of panning.
    stepFrames(4 * kStepsPerSecond);
    const std::vector<int> end = framesOf("dizezu_end_cinematic", "end cinematic");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_NEAR(end[0], 480, 1);
    EXPECT_FLOAT_EQ(camera->getScale(), 1.0f) << "zoomed back";
}

// --- The demon summon ---

class BQSkillDizezuDemonSpawnGLTest : public BQSkillCastleFightEndGLTest {
protected:
    // "text3" is written only when a fight line is given, so the other taunts lack the key
    // altogether.
    static ValueMap taunt(const char* id, const char* line, const char* fightLine = nullptr)
    {
        ValueMap entry{{"key", Value("taunt")}, {"id", Value(id)}, {"type", Value(2)},
                       {"text", Value(ValueVector{Value(line)})}};
        if (fightLine != nullptr) entry["text3"] = Value(ValueVector{Value(fightLine)});
        return entry;
    }
    void SetUp() override
    {
        BQSkillCastleFightEndGLTest::SetUp();
        for (const char* name : {"loopIn", "loop", "loopEnd", "charge1InRed", "readyLoopRed", "outRed", "charingRedIdle",
                                 "taunt"}) {
            addAnimation(name, 2);
        }
        // "castle_node" 0 lets the demon walk nearly the whole road, so a test has to raise it to
        // see the victory soon. "cooldown_demon_power" 6 differs from the spell's own 100, which
        // makes the switch to it visible.
        const ValueMap summon{{"key", Value("dizezu_demon_spawn")}, {"id", Value("dizezu_demon_spawn")},
                              {"enable_on_wave", Value(4)}, {"castle_node", Value(0)}, {"drink_node", Value(24)},
                              {"path", Value(0)}, {"spawn_on_node", Value(45)}, {"delay_to_spawn", Value(1.0f)},
                              {"cooldown_demon_power", Value(6.0f)}};
        const ValueMap spell{{"key", Value("dizezu_shoot")}, {"id", Value("dizezu_shoot")}, {"cooldown", Value(100)}};
        _dizezu = placeUnit(withAnimations(withSkills(ValueMap{{"health", Value(500)}, {"walk_type", Value(2)}},
                                                      {Value(summon), Value(spell),
                                                       Value(taunt("taunt_end", "ALLY_SUMMON")),
                                                       Value(taunt("taunt_fight", "ALLY_FIGHT", "ALLY_FIGHT_3"))}),
                                           {"idle", "loopIn", "loop", "loopEnd", "charge1InRed", "readyLoopRed",
                                            "outRed", "charingRedIdle"}),
                            Vec2(600.0f, 500.0f));
        entities()->registerObjectId("dizezu", _dizezu);
        BQUnit* king = placeUnit(withAnimations(withSkills(ValueMap{{"health", Value(500)}, {"walk_type", Value(2)}},
                                                           {Value(taunt("taunt_end", "KING_SUMMON")),
                                                            Value(taunt("taunt_fight", "KING_FIGHT", "KING_FIGHT_3"))}),
                                                {"idle", "taunt"}),
                                 Vec2(300.0f, 500.0f));
        entities()->registerObjectId("darur", king);
        _summon = dynamic_cast<BQSkillDizezuDemonSpawn*>(_dizezu->getSkill("dizezu_demon_spawn"));
        _spell = dynamic_cast<BQSkillDizezuShoot*>(_dizezu->getSkill("dizezu_shoot"));
        ASSERT_NE(_summon, nullptr);
        ASSERT_NE(_spell, nullptr);
    }
    // Sends the wave number as text, the way the summon reads it. The cast is needed because the
    // event's data pointer is not const; listeners must only read it, as the tests pass string
    // literals.
    static void nextWave(const char* number)
    {
        engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("bq_event_next_wave",
                                                                                   const_cast<char*>(number));
    }

    BQUnit* _dizezu = nullptr;
    BQSkillDizezuDemonSpawn* _summon = nullptr;
    BQSkillDizezuShoot* _spell = nullptr;
};

TEST_F(BQSkillDizezuDemonSpawnGLTest, ItsWaveOrALaterOneArmsTheSummonWhichThenHoldsTheVictory)
{
    // Both come before "enable_on_wave" 4, so neither may arm the summon or hold the victory.
    for (const char* wave : {"1", "3"}) nextWave(wave);
    EXPECT_FALSE(_summon->isArmed());
    EXPECT_FALSE(entities()->isVictoryHeld());
    nextWave("4");
    EXPECT_TRUE(_summon->isArmed());
    EXPECT_TRUE(_summon->isHoldingVictory());
    EXPECT_TRUE(entities()->isVictoryHeld()) << "the level waits for the summon";
    EXPECT_FALSE(_summon->canExecute()) << "the skill machinery never starts it";
}

TEST_F(BQSkillDizezuDemonSpawnGLTest, AWaveAfterItsOwnArmsTheSummonWhenItsOwnWentUnheard)
{
    // Wave 4 is never sent, so the summon must compare with "at least 4" and not wait for that
    // number alone.
    nextWave("5");
    EXPECT_TRUE(_summon->isArmed());
    EXPECT_TRUE(entities()->isVictoryHeld());
}

TEST_F(BQSkillDizezuDemonSpawnGLTest, TheDemonComesRightOfItsNodeWalkingBackTheKnightDrinksOnceAndTheCastleNodeWins)
{
    _start = engine::Director::getInstance()->getTotalFrames();
    // Called directly, without sending a wave, so the arming tested above plays no part here.
    _summon->playCutscene();
    EXPECT_TRUE(_spell->isDummy()) << "the spell is put away";
    ASSERT_NE(stepUntil([this] { return _summon->getDemon() != nullptr; }, 30 * kStepsPerSecond), -1);
    BQUnit* demon = _summon->getDemon();
    // 100 nodes and "spawn_on_node" 45: node 54, 55 points right of it.
    EXPECT_EQ(demon->getPosition(), pathNode(0, 54) + Vec2(55.0f, 0.0f));
    EXPECT_EQ(demon->getArmyType(), 1);
    EXPECT_EQ(demon->getWalkDirection(), 1);
    EXPECT_TRUE(_spell->isDemonMode());
    EXPECT_EQ(_spell->getDemonTarget(), demon);

    ASSERT_NE(stepUntil([this] { return _summon->getMegaKnight() != nullptr; }, 30 * kStepsPerSecond), -1);
    BQUnit* knight = _summon->getMegaKnight();
    EXPECT_EQ(knight->getWalkAnimationPrefix(), "mini");
    EXPECT_FALSE(knight->canBeTargeted());
    ASSERT_NE(stepUntil([this] { return _summon->hasKnightDrunk(); }, 10 * kStepsPerSecond), -1);
    EXPECT_EQ(knight->getDataPath(false, 0).nodeIndex, 24) << "the first step at or past the drink node";
    ASSERT_NE(stepUntil([this] { return traceCount("dizezu_demon_spawn", "interface back") == 1; },
                        10 * kStepsPerSecond), -1);
    EXPECT_EQ(traceCount("dizezu_demon_spawn", "drink"), 1) << "once";
    EXPECT_EQ(knight->getWalkAnimationPrefix(), "");
    EXPECT_TRUE(knight->canBeTargeted());

    ASSERT_NE(stepUntil([this] { return traceCount("dizezu_demon_spawn", "demon fight") == 1; }, 20 * kStepsPerSecond),
              -1);
    EXPECT_FALSE(_spell->isDummy());
    // Taken from "cooldown_demon_power" in place of the spell's own 100.
    EXPECT_FLOAT_EQ(_spell->getCooldown(), 6.0f);
    EXPECT_EQ(_dizezu->getIdleAnimation(), "charingRedIdle");
    // Kept for two uses: to show that the demon walks towards lower nodes, and as the castle node
    // below.
    const int node = demon->getDataPath(false, 0).nodeIndex;
    stepFrames(2 * kStepsPerSecond);
    EXPECT_LT(demon->getDataPath(false, 0).nodeIndex, node) << "walking back towards node 0";
    EXPECT_FALSE(scene()->isGameOver());
    // The demon has already passed this node, so raising the castle node to it makes the next step
    // find the castle reached, without walking the road down to node 0.
    _summon->setCastleNode(node);
    stepFrames(1);
    EXPECT_TRUE(scene()->isGameOver()) << "at or below the castle node: won";
    EXPECT_EQ(traceCount("dizezu_demon_spawn", "castle reached"), 1);
}

} // namespace
