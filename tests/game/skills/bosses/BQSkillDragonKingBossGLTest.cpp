// The sea dragon on the skill bench: its dives along path 5 and the level lost past the node limit, the body
// that shows where it went down, its water shots with their timing, trail and hits, and its two cutscenes.
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPath.h"
#include "game/skills/BQSkillFactory.h"
#include "game/skills/bosses/BQDragonKingProyectile.h"
#include "game/skills/bosses/BQSkillDragonKingBossCutsceneEnd.h"
#include "game/skills/bosses/BQSkillDragonKingBossMove.h"
#include "game/skills/bosses/BQSkillDragonKingBossWater.h"
#include "game/gui/BQGameHud.h"
#include "game/gui/BQLayerGUI.h"
#include "engine/foundation/Director.h"
#include "tests/game/support/LevelFiles.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

using bqtest::at;

// Most tests build the dragon with dragon(), start or wake one skill by hand, step frames and read
// the result from the trace, the recorded sounds and the objects in the layers. dive() and water()
// supply the settings of his two fighting skills. marked() puts a name on an effect by which
// markedObjects() finds it again, and keeps it from being destroyed after its animation, so that
// it is still there when counted. Both fighting skills begin as dummies, so a test that starts a
// dive wakes it first. The cutscene fixture at the end reuses all this and adds taunts.
ValueMap marked(const char* mark, const char* layer)
{
    return ValueMap{{"key", Value("fx_with_animation")}, {"bench_mark", Value(mark)}, {"layer", Value(layer)},
                    {"destroy_after_anim", Value(false)}};
}

class BQSkillDragonKingBossGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        const ValueMap grunt{{"health", Value(10)}, {"speed", Value(1.0f)}};
        writeAssetPlist("units_settings.plist", {{"units", Value(ValueMap{{"grunt", Value(grunt)}})}});
    }
    void SetUp() override
    {
        SkillBench::SetUp();
        // Paths 1 to 5 like the bench's own: the dragon walks path 5.
        for (int path = 1; path <= 5; ++path) {
            // These paths are added after the bench's own path, which has index 0, so they take
            // the indexes 1 to 5. With fewer of them the dragon would have no path 5 to walk.
            BQPath::Subpaths subpaths;
            for (int s = 0; s < 3; ++s) {
                auto nodes = std::make_shared<BQPath::Nodes>();
                // The nodes come from pathNode(), the same function the dive test calls for the
                // position it expects, so both sides agree exactly.
                for (int n = 0; n < kPathNodes; ++n) nodes->push_back(pathNode(s, n));
                subpaths.push_back(nodes);
            }
            entities()->addPath(BQPath::create(subpaths));
        }
        for (const char* name : {"dive", "under", "emerge", "throw", "talkLoop", "idle"}) addAnimation(name, 3);
    }


    // bodyLoop is how long the body shows and loop how long the boss stays under. The tests keep
    // bodyLoop the shorter one, so that the body is gone before he emerges: 0.2 and 0.5 put 0.3 s
    // between the two.
    static ValueMap dive(float bodyLoop, float loop)
    {
        // With ten nodes a dive and a limit of 40, four dives end on nodes 10, 20, 30 and 40. Node
        // 40 itself is still allowed; the fifth dive would reach 50.
        return ValueMap{{"key", Value("dragon_king_boss_move")}, {"id", Value("dive")}, {"type", Value(2)},
                        {"nodes_move", Value(10)}, {"node_limit", Value(40)},
                        {"body_loop_duration", Value(bodyLoop)}, {"loop_duration", Value(loop)},
                        {"animation_start", Value("dive")}, {"animation_loop", Value("under")},
                        {"animation_end", Value("emerge")}, {"action_time", Value(0.05f)}};
    }
    static ValueMap water()
    {
        // The particle names no layer, and the tests look for its bubbles in the top layer. Of the
        // two hits the splash comes with the impact, the puddle half a second later and five
        // points to the right.
        const ValueMap proyectile{{"particle", Value(ValueMap{{"cooldown", Value(0.1f)}, {"key", Value("fx_with_animation")},
                                                              {"bench_mark", Value("bubble")},
                                                              {"destroy_after_anim", Value(false)}})},
                                  {"hit", Value(ValueVector{Value(marked("splash", "decals")), [] {
                                                                // The puddle needs two more keys than marked()
                                                                // gives, so its map is extended in a lambda that is
                                                                // called on the spot inside the list.
                                                                ValueMap puddle = marked("puddle", "decals");
                                                                puddle["delay"] = Value(0.5f);
                                                                puddle["offset"] = Value(at(5, 0));
                                                                return Value(puddle);
                                                            }()})}};
        // The shoot position is relative to the boss: with him at (300, 360) the shot starts at
        // (300, 400). The listed waves 3 and 5 leave a gap, so that falling asleep again can be
        // tested as well.
        return ValueMap{{"key", Value("dragon_king_boss_water")}, {"id", Value("water")}, {"type", Value(2)},
                        {"enable_on_waves", Value(ValueVector{Value(3), Value(5)})},
                        {"target_nodes", Value(ValueVector{Value(ValueMap{{"path", Value(0)}, {"node", Value(30)}})})},
                        {"shoot_position", Value(at(0, 40))}, {"proyectile", Value(proyectile)},
                        {"animation_start", Value("throw")}, {"action_time", Value(0.05f)}};
    }
    // The unit has all six animations of SetUp() whatever skills it is given, so a test chooses
    // nothing but the skill list.
    BQUnit* dragon(const ValueVector& skills)
    {
        return placeUnit(withAnimations(withSkills(ValueMap{{"health", Value(100)}, {"walk_type", Value(2)}}, skills),
                                        {"dive", "under", "emerge", "throw", "talkLoop", "idle"}),
                         Vec2(300.0f, 360.0f));
    }
    // One whole dive; the frames it took.
    int diveOnce(BQUnit* boss, BQSkill* skill)
    {
        // Without this the finish of the previous dive would still be in the trace and end the
        // wait at once. A dive that does not finish within 400 frames gives a negative result,
        // which the caller has to check.
        clearTrace();
        boss->startOrQueueSkill(skill);
        return stepUntil([&] { return !framesOf(skill->getId(), "finish").empty(); }, 400);
    }

};

TEST_F(BQSkillDragonKingBossGLTest, FourDivesOfTenReachTheLimitOnChangingSubPathsAndTheFifthLosesTheLevel)
{
    BQUnit* boss = dragon({Value(dive(0.2f, 0.4f))});
    auto* skill = dynamic_cast<BQSkillDragonKingBossMove*>(boss->getSkill("dive"));
    ASSERT_NE(skill, nullptr);
    EXPECT_TRUE(skill->isDummy()) << "asleep until the fight";
    EXPECT_EQ(skill->getPathData().pathIndex, 5);
    EXPECT_EQ(skill->getPathData().subPathIndex, 2);
    // A dive is a dummy when created, and it has to be woken here before it is started by hand.
    skill->setDummy(false);
    int subPath = 2;
    for (int dives = 1; dives <= 4; ++dives) {
        SCOPED_TRACE(dives);
        ASSERT_GE(diveOnce(boss, skill), 0);
        EXPECT_EQ(skill->getPathData().nodeIndex, 10 * dives);
        EXPECT_NE(skill->getPathData().subPathIndex, subPath) << "never the sub-path it dived from";
        // Kept for two uses: the position below must lie on the new sub-path, and the next dive
        // must leave it.
        subPath = skill->getPathData().subPathIndex;
        EXPECT_EQ(boss->getPosition(), pathNode(subPath, 10 * dives));
        EXPECT_TRUE(boss->canBeTargeted()) << "targetable again after the dive";
        EXPECT_TRUE(boss->isVisible());
        EXPECT_FALSE(scene()->isGameOver());
    }
    const Vec2 before = boss->getPosition();
    clearTrace();
    // diveOnce() does not fit here, as it waits for a finish. Past the limit the skill reports
    // that event instead and leaves the boss where he is.
    boss->startOrQueueSkill(skill);
    ASSERT_GE(stepUntil([&] { return !framesOf("dive", "past the limit").empty(); }, 120), 0);
    EXPECT_TRUE(scene()->isGameOver()) << "node 50 is past the limit";
    EXPECT_EQ(boss->getPosition(), before) << "nothing else happens";
}

TEST_F(BQSkillDragonKingBossGLTest, TheBodySinksBeforeTheBossEmergesAndTheLoopSoundFadesThen)
{
    BQUnit* boss = dragon({Value(dive(0.2f, 0.5f))});
    auto* skill = dynamic_cast<BQSkillDragonKingBossMove*>(boss->getSkill("dive"));
    skill->setDummy(false);
    clearTrace();
    boss->startOrQueueSkill(skill);
    // No frame has been stepped yet, so the boss must stop being a target in the very call that
    // starts the dive.
    EXPECT_FALSE(boss->canBeTargeted()) << "untargetable while diving";
    ASSERT_GE(stepUntil([&] { return skill->isSubmerged(); }, 60), 0);
    ASSERT_NE(skill->getBody(), nullptr);
    EXPECT_TRUE(skill->getBody()->isVisible());
    EXPECT_FALSE(boss->isVisible());
    // The body has to take over the place of the boss, who is hidden at this moment, or he would
    // seem to jump.
    EXPECT_EQ(skill->getBody()->getPosition(), boss->getPosition());
    ASSERT_GE(stepUntil([&] { return !framesOf("dive", "finish").empty(); }, 200), 0);
    const std::vector<int> sinks = framesOf("dive", "body sinks");
    const std::vector<int> emerges = framesOf("dive", "emerge");
    ASSERT_EQ(sinks.size(), 1u);
    ASSERT_EQ(emerges.size(), 1u);
    // The boss stays under for 0.5 s and the body for 0.2 s, both reckoned from the same moment;
    // the 0.3 s between them are 18 frames.
    EXPECT_NEAR(emerges[0] - sinks[0], 18, 1) << "0.3 s apart";
    EXPECT_FALSE(skill->getBody()->isVisible());
    // The loop starts as the boss goes under (0.1 s), the dive's splash follows at 0.3 s.
    const std::vector<std::string>& played = sounds().played;
    EXPECT_EQ(played, (std::vector<std::string>{"level25_dragonking_movement_loop", "level25_dragonking_movement_dive",
                                                "level25_dragonking_movement_emerge"}));
    // The loop (audio id 1) faded, then stopped.
    EXPECT_FALSE(sounds().volumes.empty());
    // The volume changes must all belong to the loop: the splash of the dive and that of the
    // emergence are not faded, and the list of stopped sounds below holds the loop alone.
    for (const auto& [id, volume] : sounds().volumes) EXPECT_EQ(id, 1);
    EXPECT_EQ(sounds().stopped, std::vector<int>{1});
}

TEST_F(BQSkillDragonKingBossGLTest, ABossKilledUnderWaterLeavesNoBodyAndNoSound)
{
    // With 2 s for the body and 3 s under water, the boss is certain to be still submerged, with
    // his body showing, when he is killed five frames later.
    BQUnit* boss = dragon({Value(dive(2.0f, 3.0f))});
    auto* skill = dynamic_cast<BQSkillDragonKingBossMove*>(boss->getSkill("dive"));
    skill->setDummy(false);
    boss->startOrQueueSkill(skill);
    ASSERT_GE(stepUntil([&] { return skill->isSubmerged(); }, 60), 0);
    stepFrames(5);
    BQGameObject* body = skill->getBody();
    ASSERT_NE(body, nullptr);
    // The unit lets go of its skills when it leaves the level.
    body->retain();
    // The boss, the skill and the body are held because the checks read the last two 60 frames
    // after the kill. Each retain() is paired with a release() at the end of the test.
    boss->retain();
    skill->retain();
    boss->kill(true, false, nullptr);
    stepFrames(60);
    EXPECT_FALSE(skill->isSubmerged());
    EXPECT_FALSE(body->isVisible());
    // Other sounds may be stopped by the death as well, so the loop's id is searched for instead
    // of comparing the whole list.
    EXPECT_NE(std::find(sounds().stopped.begin(), sounds().stopped.end(), 1), sounds().stopped.end());
    skill->release();
    body->release();
    boss->release();
}

TEST_F(BQSkillDragonKingBossGLTest, TheWaterSkillIsAwakeOnlyInItsListedWaves)
{
    BQUnit* boss = dragon({Value(water())});
    auto* skill = dynamic_cast<BQSkillDragonKingBossWater*>(boss->getSkill("water"));
    ASSERT_NE(skill, nullptr);
    EXPECT_TRUE(skill->isDummy());
    // The skill was checked as a dummy before this, so it is asleep even while no wave has begun.
    entities()->loadWaves(bqtest::levelWaves(6), {});
    std::vector<bool> awake;
    for (int wave = 1; wave <= 6; ++wave) {
        scene()->startNextWave();
        ASSERT_EQ(scene()->getCurrentWaveNumber(), wave);
        awake.push_back(!skill->isDummy());
    }
    // Wave 4 matters as much as 3 and 5: the skill must be put back to sleep when a wave is not
    // listed, not just woken when one is.
    EXPECT_EQ(awake, (std::vector<bool>{false, false, true, false, true, false}));
}

TEST_F(BQSkillDragonKingBossGLTest, AShotRisesFallsOnItsTargetAndLeavesItsHitsAndATrail)
{
    BQUnit* boss = dragon({Value(water())});
    boss->setPosition(Vec2(300.0f, 360.0f));
    auto* skill = dynamic_cast<BQSkillDragonKingBossWater*>(boss->getSkill("water"));
    const Vec2 target(420.0f, 200.0f);
    // Launching by hand goes past the waves and the target nodes, so the skill may stay a dummy
    // and the target is known exactly.
    BQDragonKingProyectile* shot = skill->launchProyectile(target);
    ASSERT_NE(shot, nullptr);
    // The shot leaves its layer when it hits, and its parent and flip are read after that, so the
    // test holds it until then.
    shot->retain();
    EXPECT_EQ(shot->getPosition(), Vec2(300.0f, 400.0f)) << "from the shoot position";
    float highest = 0.0f;
    int hitFrame = -1;
    int bubblesAtOneSecond = 0;
    // Counting starts at 1 with the first step after the launch, so hitFrame is the flight time in
    // frames. If nothing hits within 100 frames it stays at -1 and the check below fails.
    for (int frame = 1; frame <= 100 && hitFrame < 0; ++frame) {
        stepFrames(1);
        highest = std::max(highest, shot->getPositionY());
        // From 400 to 800 in a third of a second is 20 frames, so one frame later the shot must be
        // at the top. The hit at frame 62 leaves 42 frames, or 0.7 s, from the top to the target.
        if (frame == 21) {
            EXPECT_NEAR(shot->getPositionY(), 800.0f, 0.5f) << "a third of a second up";
        }
        // One bubble each 0.1 s makes ten in 60 frames. They can be counted together because they
        // are not destroyed after their animation.
        if (frame == 60) bubblesAtOneSecond = static_cast<int>(markedObjects("top", "bubble").size());
        if (!markedObjects("decals", "splash").empty()) hitFrame = frame;
    }
    EXPECT_NEAR(hitFrame, 62, 1) << "1.0333 s after the launch";
    EXPECT_LE(highest, 800.0f);
    EXPECT_NEAR(bubblesAtOneSecond, 10, 1);
    EXPECT_EQ(shot->getParent(), nullptr) << "gone after the hit";
    EXPECT_TRUE(shot->isFlippedY());
    shot->release();
    const std::vector<BQCommonObject*> splash = markedObjects("decals", "splash");
    ASSERT_EQ(splash.size(), 1u);
    EXPECT_EQ(splash[0]->getPosition(), target);
    EXPECT_TRUE(markedObjects("decals", "puddle").empty());
    // The puddle's delay of 0.5 s is 30 frames: after 29 it must still be missing, and after 31 it
    // must be there.
    stepFrames(29);
    EXPECT_TRUE(markedObjects("decals", "puddle").empty());
    stepFrames(2);
    const std::vector<BQCommonObject*> puddle = markedObjects("decals", "puddle");
    ASSERT_EQ(puddle.size(), 1u) << "half a second after the impact";
    EXPECT_EQ(puddle[0]->getPosition(), target + Vec2(5.0f, 0.0f));
}

TEST_F(BQSkillDragonKingBossGLTest, WithNoTargetNodesTheSkillThrowsNothing)
{
    ValueMap settings = water();
    settings["target_nodes"] = Value(ValueVector());
    BQUnit* boss = dragon({Value(settings)});
    BQSkill* skill = boss->getSkill("water");
    // The action is run directly, without waking the skill or waiting for its animation. The 90
    // frames outlast the 62 a shot takes, so a thrown one would have left its splash by then.
    skill->execAction();
    stepFrames(90);
    EXPECT_TRUE(markedObjects("decals", "splash").empty());
    EXPECT_TRUE(markedObjects("top", "bubble").empty());
}

// Inherits the paths, animations and dive settings because the end cutscene hands over to the
// battle, in which the dive is awake.
class BQSkillDragonKingBossCutscenesGLTest : public BQSkillDragonKingBossGLTest {
protected:
    static ValueMap taunt(const char* id, ValueVector texts)
    {
        // The cutscene settings name no taunt, so the ids given here are what ties a taunt to its
        // cutscene, and they have to be kept as they are.
        return ValueMap{{"key", Value("taunt")}, {"id", Value(id)}, {"type", Value(2)}, {"text", Value(texts)}};
    }
    bool interfaceHidden() const { return scene()->getGUILayer()->getHud()->isHiding(); }
};

TEST_F(BQSkillDragonKingBossCutscenesGLTest, TheIntroSaysItsLinesAt075And475SecondsAndFinishesAt825)
{
    // No times are given in the settings, so the schedule is the skill's own. At 60 frames a
    // second 0.75 s is frame 45, 4.75 s is 285 and 8.25 s is 495.
    const ValueMap intro{{"key", Value("dragon_king_boss_cutscene_intro")}, {"id", Value("intro")}, {"type", Value(2)}};
    BQUnit* boss = dragon({Value(intro), Value(taunt("taunt_intro", {Value("LINE_1"), Value("LINE_2")}))});
    clearTrace();
    boss->startOrQueueSkill(boss->getSkill("intro"));
    ASSERT_TRUE(interfaceHidden());
    // Runs 105 frames past the end at 495, so a third line or a second return of the interface
    // would be noticed.
    stepFrames(600);
    const std::vector<int> lines = framesOf("intro", "next line");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[0], 45, 1);
    EXPECT_NEAR(lines[1], 285, 1);
    const std::vector<int> back = framesOf("intro", "interface back");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_NEAR(back[0], 495, 1);
    EXPECT_EQ(traceEvents("taunt_intro"), (std::vector<std::string>{"say LINE_1", "say LINE_2"}));
    EXPECT_FALSE(interfaceHidden());
}

TEST_F(BQSkillDragonKingBossCutscenesGLTest, TheEndWaitsForTheClearedWaveThenStartsTheBattle)
{
    const ValueMap end{{"key", Value("dragon_king_boss_cutscene_end")}, {"id", Value("end")}, {"type", Value(2)},
                       {"trigger_wave", Value(2)}};
    ValueMap battle = taunt("taunt_battle", {Value("BATTLE")});
    // The boss starts as neither a target nor selectable, so that the checks at the end prove the
    // battle switched both on.
    ValueMap prelude{{"health", Value(100)}, {"walk_type", Value(2)}, {"army_type", Value(0)}, {"can_be_targeted", Value(false)},
                     {"can_be_selected", Value(false)}};
    const ValueMap settings = withAnimations(withSkills(prelude, {Value(end), Value(taunt("taunt_outro", {Value("OUTRO")})),
                                                                 Value(battle), Value(dive(0.2f, 0.4f))}),
                                             {"dive", "under", "emerge", "talkLoop", "idle"});
    // In the level, not in its army's list until the battle.
    BQUnit* boss = createBasicInstance<BQUnit>(settings, Vec2(300.0f, 360.0f), static_cast<BQTower*>(nullptr), 1);
    ASSERT_NE(boss, nullptr);
    entities()->addChild(boss);
    // The boss has army type 0, like the enemy placed below. He must begin outside that army's
    // list, since the last checks expect the battle to have put him in.
    ASSERT_FALSE(scene()->getUnits(boss->getArmyType()).contains(boss));
    ASSERT_FALSE(boss->canBeTargeted());
    entities()->loadWaves(bqtest::levelWaves(4), {});
    scene()->startNextWave();
    // Placed between the two wave starts, so it belongs to wave 1 while the cutscene's trigger is
    // wave 2. The trigger wave must wait for it all the same.
    BQUnit* earlier = placeUnit({{"health", Value(10)}, {"army_type", Value(0)}}, Vec2(600, 384));
    scene()->startNextWave();
    // Four seconds allow for several of the checks made once a second, so a cutscene that ignored
    // this enemy would have begun by now.
    stepFrames(240);
    EXPECT_TRUE(framesOf("end", "wave cleared").empty()) << "an enemy of an earlier wave lives";
    ASSERT_FALSE(earlier->isDead());
    scene()->killArmy(0, false);
    // The kill can fall just after a check, so up to 60 frames pass before the next one; one frame
    // of slack gives the 61 below.
    const int cleared = stepUntil([&] { return !framesOf("end", "wave cleared").empty(); }, 120);
    ASSERT_GE(cleared, 0);
    EXPECT_LE(cleared, 61) << "checked every second";
    EXPECT_TRUE(interfaceHidden());
    // The checks after this read the state in the frame of the event, without another step, so the
    // next wave, the woken dive, the army list and the interface must all be settled by then.
    ASSERT_GE(stepUntil([&] { return !framesOf("end", "battle").empty(); }, 600), 0);
    EXPECT_EQ(scene()->getCurrentWaveNumber(), 3) << "the next wave at once";
    EXPECT_FALSE(boss->getSkill("dive")->isDummy());
    EXPECT_TRUE(boss->getSkill("taunt_battle")->isDummy());
    EXPECT_TRUE(boss->canBeTargeted());
    EXPECT_TRUE(boss->canBeSelected());
    EXPECT_TRUE(scene()->getUnits(boss->getArmyType()).contains(boss));
    EXPECT_EQ(traceEvents("taunt_outro"), (std::vector<std::string>{"say OUTRO"}));
    EXPECT_FALSE(interfaceHidden());
}

} // namespace
