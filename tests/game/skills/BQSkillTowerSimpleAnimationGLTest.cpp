/*
 * Runs a tower's shooting skill on a test bench, stepping frames and comparing what tower and
 * figures show, the traced events, the sounds and the log with what the settings call for. The
 * fixture registers a small subclass of the skill, builds towers with their figures and places
 * enemies as targets; each test then steps time and reads the trace. Steps are 1/60 s, so 0.2 s is
 * 12 steps. The trace and the sound list keep growing until they are cleared, so tests that
 * rebuild towers or count from zero clear them or remove their units first.
 */
#include "game/skills/BQSkillTowerSimpleAnimation.h"

#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQTowerUnit.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/BQSkillFactory.h"
#include "game/skills/BQSkillTowerShooterIdle.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

using Names = std::vector<std::string>;

// The tower animation skill as its subclasses use it: it starts only with a target found, and takes the
// suffix "bench_suffix" for its shots (as charged shots do).
class BenchTowerAnimation : public BQSkillTowerSimpleAnimation {
public:
    // The target search runs only once the base class agrees, so a skill that is not ready does no
    // search.
    bool canExecute() override { return BQSkillTowerSimpleAnimation::canExecute() && findTargets(); }
    // The suffix has to be in place before the base start runs, since that start picks the
    // animation and the sound: "attack" with "_charged" must already give "attack_charged" there.
    void start() override
    {
        setAnimationSuffix(BQUtils::getValue(getSettings(), "bench_suffix").asString());
        BQSkillTowerSimpleAnimation::start();
    }
};

// The tower stands on holder 0 at (300, 450) with its figures on it. Animations, in frames of 0.033 s:
// tower "idle" 2, "attack" 12, "attack_charged" 6; figures "idleDown" 2, "idleUp" 2, "shootDown" 4,
// "shootUp" 4, "shoot" 4, the in / out parts 3 each.
class BQSkillTowerSimpleAnimationGLTest : public bqtest::SkillBench {
protected:
    // The base set-up goes first because the animations are added to the bench it prepares. A
    // length in steps is frames x 0.033 x 60: 2 frames take about 4 steps, 4 take 8, 6 take 12 and
    // 12 take 24.
    void SetUp() override
    {
        SkillBench::SetUp();
        // Ties the "key" that towerWith writes into the skill's settings to the subclass above, so
        // the tower builds its skill through the factory as it would any registered one.
        BQSkillFactory::getInstance()->registerCreator("bench_tower_animation", &createBasicInstance<BenchTowerAnimation>);
        addAnimation("idle", 2);
        addAnimation("attack", 12);
        addAnimation("attack_charged", 6);
        addAnimation("idleDown", 2);
        addAnimation("idleUp", 2);
        addAnimation("shootDown", 4);
        addAnimation("shootUp", 4);
        addAnimation("shoot", 4);
        // Three frames are 0.099 s, about 6 steps; the tests that wait for an Out part add these 6
        // to the step of the warning.
        for (const char* part : {"shootDownIn", "shootDownOut", "shootUpIn", "shootUpOut", "shootIn", "shootOut"}) {
            addAnimation(part, 3);
        }
    }

    // The skill (id "shot", main, so ready at once) and the "idle_shooters" skill when given, with the
    // figures on the tower.
    BQTower* towerWith(ValueMap shot, int shooters, const ValueMap& idle = {})
    {
        // The settings come in by value, so the caller's map stays as it was. These three keys
        // overwrite whatever the caller put there, and tests look the skill up by "shot".
        shot["key"] = Value("bench_tower_animation");
        shot["id"] = Value("shot");
        shot["main"] = Value(true);
        // Ten seconds are 600 steps, more than a test with the default cooldown runs, so such a
        // test sees a single shot. Tests about repeated shots pass their own cooldown.
        if (!BQUtils::hasValue(shot, "cooldown")) shot["cooldown"] = Value(10);
        ValueVector skills{Value(shot)};
        // An empty map means no reset skill at all, so the figures keep the pose their last shot
        // left them in.
        if (!idle.empty()) skills.emplace_back(idle);
        BQTower* tower =
            placeTower(withSkills(withAnimations({{"type", Value("bench_archers")}}, {"idle", "attack", "attack_charged"}), skills), 0);
        // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be
        // used in a function that returns a pointer.
        EXPECT_NE(tower, nullptr);
        // Figures get their index in the order they are added, from 0; the trace names them by it
        // ("shooter 0"). A count of 0 leaves the tower without figures.
        for (int k = 0; k < shooters; ++k) {
            // "flip_on_shoot" is what lets the tests see the mirroring towards a target on the
            // left. The figure knows the plain, the up and down and the In and Out names, so one
            // figure serves every combination of settings.
            ValueMap figure = withAnimations({{"type", Value("archer")}, {"flip_on_shoot", Value(true)}},
                                             {"idleDown", "idleUp", "shootDown", "shootUp", "shoot", "shootDownIn",
                                              "shootDownOut", "shootUpIn", "shootUpOut", "shootIn", "shootOut"});
            tower->addShooter(BQTowerUnit::create(figure));
        }
        return tower;
    }

    // The enemy stays on the bench until removeUnit is called. A test that goes on to place
    // another target, or wants the tower to fall quiet, has to remove it through the returned
    // pointer.
    BQUnit* enemyAt(const Vec2& position)
    {
        BQUnit* unit = placeUnit({{"type", Value("grunt")}, {"army_type", Value(0)}, {"health", Value(100)},
                                  {"walk_type", Value(2)}},
                                 position);
        EXPECT_NE(unit, nullptr);
        return unit;
    }

    // Frames of the skill's events since its first start, one entry per event in order.
    std::vector<std::pair<std::string, int>> eventsSinceStart(const std::string& id) const
    {
        // Frame 0 is the first entry traced for this skill, whatever its event is. Callers that
        // count from a start clear the trace beforehand, or check that the first event is "start".
        std::vector<std::pair<std::string, int>> events;
        int first = -1;
        for (const BQSkillTraceEntry& entry : trace()) {
            if (entry.skillId != id) continue;
            // -1 marks that no entry has been met yet; a frame number of 0 would still count as a
            // valid first frame.
            if (first < 0) first = static_cast<int>(entry.frame);
            events.emplace_back(entry.event, static_cast<int>(entry.frame) - first);
        }
        return events;
    }

    // Gives the first match only, so with several shots in the trace it describes the first one.
    // -1 means the event did not happen, the same mark the table rows use.
    static int frameOf(const std::vector<std::pair<std::string, int>>& events, const std::string& event)
    {
        for (const auto& entry : events) {
            if (entry.first == event) return entry.second;
        }
        return -1;
    }
};

// Offsets around the tower at (300, 450): 50 to either side, 70 below or above. With y growing
// upwards, 380 calls for the Down pose and 520 for the Up pose; x = 250 calls for mirroring.
constexpr float kLeft = 250.0f;
constexpr float kRight = 350.0f;
constexpr float kBelow = 380.0f;
constexpr float kAbove = 520.0f;

// Each row builds a fresh tower and target, steps 70 frames and records every change of animation,
// so a row checks the order of the poses as well as the timing of action and finish.
TEST_F(BQSkillTowerSimpleAnimationGLTest, EachConfigurationPlaysAndEndsAsItsSettingsSay)
{
    struct Row {
        const char* name;
        ValueMap skill;
        Vec2 target;
        int warnAt;  // step after the start at which the projectile warns the skill, -1 never
        // Animations in the order they appear, with the one shown before the shot first. Repeats
        // of the same name in a row count once.
        Names tower;
        Names shooter;
        int action;  // steps from the start, -1 none
        // Steps from the start as well, compared with a tolerance of one step because lengths such
        // as 0.396 s (23.76 steps) fall between steps.
        int finish;
        Names sounds;
        // Read after the last step, long after the finish, so the mirroring must outlast the
        // return to the idle pose.
        bool flipped;
    };
    // Both sounds are set in every row, so the list of played sounds shows which one the skill
    // chose: the start sound without a suffix, the other one in its place with a suffix.
    const ValueMap soundKeys{{"sound_start", Value(ValueMap{{"id", Value("snd_start")}})},
                          {"sound_sufix", Value(ValueMap{{"id", Value("snd_charged")}})}};
    auto with = [&soundKeys](ValueMap settings) {
        for (const auto& entry : soundKeys) settings[entry.first] = entry.second;
        return settings;
    };
    // Without a warning, the finish is the later of the ending animation's last step and the
    // action: 24 against 12 gives 24, 24 against 36 gives 36, and the shooter's 8 against 18 gives
    // 18. With In and Out parts it is the warning plus 6 steps: 40 + 6 = 46, 30 + 6 = 36.
    const Row rows[] = {
        // "attack" lasts 0.396 s: 24 steps; the action 0.2 s in: 12 steps.
        {"plain: the tower's animation ends the skill",
         with({{"animation_start", Value("attack")}, {"action_time", Value(0.2f)}}), Vec2(kRight, kBelow), -1,
         {"idle", "attack", "idle"}, {"idleDown"}, 12, 24, {"snd_start"}, false},
        {"updown, target below on the left: shootDown, mirrored, back to idleDown",
         with({{"animation_start", Value("attack")}, {"action_time", Value(0.2f)}, {"animation_shooter", Value("shoot")},
               {"animation_shooter_updown", Value(true)}}),
         Vec2(kLeft, kBelow), -1, {"idle", "attack", "idle"}, {"idleDown", "shootDown", "idleDown"}, 12, 24,
         {"snd_start"}, true},
        {"updown, target above on the right: shootUp, back to idleUp",
         with({{"animation_start", Value("attack")}, {"action_time", Value(0.2f)}, {"animation_shooter", Value("shoot")},
               {"animation_shooter_updown", Value(true)}}),
         Vec2(kRight, kAbove), -1, {"idle", "attack", "idle"}, {"idleDown", "shootUp", "idleUp"}, 12, 24,
         {"snd_start"}, false},
        // The tower's animation does not end it; the shooter holds shootDownIn until the warning at step 40,
        // then plays shootDownOut (6 steps) and the skill finishes.
        {"inout with shooter_as_end: the projectile's warning ends it",
         with({{"animation_start", Value("attack")}, {"action_time", Value(0.2f)}, {"animation_shooter", Value("shoot")},
               {"animation_shooter_updown", Value(true)}, {"animation_shooter_inout", Value(true)},
               {"shooter_as_end", Value(true)}}),
         Vec2(kRight, kBelow), 40, {"idle", "attack", "idle"}, {"idleDown", "shootDownIn", "shootDownOut", "idleDown"},
         12, 46, {"snd_start"}, false},
        {"inout without updown: In, then Out",
         with({{"action_time", Value(0.1f)}, {"animation_shooter", Value("shoot")}, {"animation_shooter_inout", Value(true)},
               {"shooter_as_end", Value(true)}}),
         Vec2(kRight, kAbove), 30, {"idle"}, {"idleDown", "shootIn", "shootOut", "idleDown"}, 6, 36, {"snd_start"}, false},
        // "shoot" + "Down" lasts 0.133 s: 8 steps, ending the skill while the tower's attack still plays.
        {"shooter_as_end only: the shooter's animation ends it",
         with({{"animation_start", Value("attack")}, {"action_time", Value(0.05f)}, {"animation_shooter", Value("shoot")},
               {"animation_shooter_updown", Value(true)}, {"shooter_as_end", Value(true)}}),
         Vec2(kRight, kBelow), -1, {"idle", "attack", "idle"}, {"idleDown", "shootDown", "idleDown"}, 3, 8,
         {"snd_start"}, false},
        {"exec_action_on_finish: the action comes with the finish",
         with({{"animation_start", Value("attack")}, {"action_time", Value(0.1f)}, {"exec_action_on_finish", Value(true)}}),
         Vec2(kRight, kBelow), -1, {"idle", "attack", "idle"}, {"idleDown"}, 24, 24, {"snd_start"}, false},
        // "attack_charged" lasts 0.198 s: 12 steps.
        {"a suffix plays the suffixed animation and the suffix's sounds",
         with({{"animation_start", Value("attack")}, {"action_time", Value(0.1f)}, {"bench_suffix", Value("_charged")}}),
         Vec2(kRight, kBelow), -1, {"idle", "attack_charged", "idle"}, {"idleDown"}, 6, 12, {"snd_charged"}, false},
        // The tower's "attack" (24 steps) is over before the action at 0.6 s (36 steps): the run ends with its
        // action instead of dropping it with the idle that the end brings back.
        {"a tower animation shorter than the action time: the run ends at its action",
         with({{"animation_start", Value("attack")}, {"action_time", Value(0.6f)}}), Vec2(kRight, kBelow), -1,
         {"idle", "attack", "idle"}, {"idleDown"}, 36, 36, {"snd_start"}, false},
        {"a shooter animation shorter than the action time: the run ends at its action",
         with({{"animation_start", Value("attack")}, {"action_time", Value(0.3f)}, {"animation_shooter", Value("shoot")},
               {"animation_shooter_updown", Value(true)}, {"shooter_as_end", Value(true)}}),
         Vec2(kRight, kBelow), -1, {"idle", "attack", "idle"}, {"idleDown", "shootDown", "idleDown"}, 18, 18,
         {"snd_start"}, false},
        // Nothing of the tower's ends these runs: they end at their action rather than holding the tower for good.
        {"no tower animation and no shooter_as_end: the run ends at its action",
         with({{"action_time", Value(0.1f)}, {"animation_shooter", Value("shoot")}}), Vec2(kRight, kBelow), -1, {"idle"},
         {"idleDown", "shoot", "idleDown"}, 6, 6, {"snd_start"}, false},
        {"no tower animation, the action with the finish: both at the action time",
         with({{"action_time", Value(0.1f)}, {"exec_action_on_finish", Value(true)}}), Vec2(kRight, kBelow), -1,
         {"idle"}, {"idleDown"}, 6, 6, {"snd_start"}, false},
    };
    // Rows share one bench and holder 0, so each must take its tower and target away again at the
    // end; otherwise the next row would find the holder taken or aim at the old enemy.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BQUnit* target = enemyAt(row.target);
        BQTower* tower = towerWith(row.skill, 1);
        BQTowerUnit* shooter = tower->getCurrentShooter();
        BQSkill* skill = tower->getSkill("shot");
        // Starts the row from nothing: the exact counts of starts and finishes and the exact list
        // of sounds would otherwise include the rows before it.
        clearTrace();
        sounds().played.clear();

        Names towerShown{shownAnimation(tower)};
        // A new figure shows its first frame with the first step.
        Names shooterShown{"idleDown"};
        int startStep = -1;
        // 70 steps cover the longest row, which finishes 46 steps after its start, and stay far
        // below the 600 steps of the default cooldown, so exactly one start is expected.
        for (int step = 1; step <= 70; ++step) {
            stepFrames(1);
            // Taken after the step in which the start was traced, so the warning below is counted
            // from the same step as the traced events.
            if (startStep < 0 && traceCount("shot", "start") > 0) startStep = step;
            // Stands in for the projectile: the skill is told directly to play its Out part. With
            // warnAt 40 and a start in step 1 this happens after step 41.
            if (row.warnAt >= 0 && startStep >= 0 && step - startStep == row.warnAt) skill->playOutAnimation();
            const std::string towerNow = shownAnimation(tower);
            // Only changes are kept, and a moment without a recognised animation is skipped
            // instead of being recorded as a pose.
            if (!towerNow.empty() && towerShown.back() != towerNow) towerShown.push_back(towerNow);
            const std::string shooterNow = shownAnimation(shooter);
            if (!shooterNow.empty() && shooterShown.back() != shooterNow) shooterShown.push_back(shooterNow);
        }
        const auto events = eventsSinceStart("shot");
        // Fatal, because front() on an empty vector is undefined and a tower that did not shoot
        // would reach it.
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front().first, "start");
        EXPECT_EQ(traceCount("shot", "start"), 1);
        EXPECT_EQ(towerShown, row.tower);
        EXPECT_EQ(shooterShown, row.shooter);
        const int action = frameOf(events, "action");
        const int finish = frameOf(events, "finish");
        if (row.action < 0) {
            EXPECT_EQ(action, -1);
        } else {
            // For "exec_action_on_finish" the expected step is 24 although the action time of 0.1
            // s would give 6: the action is held back until the run ends.
            EXPECT_NEAR(action, row.action, 1);
        }
        if (row.finish < 0) {
            EXPECT_EQ(finish, -1);
            EXPECT_EQ(tower->getCurrentSkill(), skill);
        } else {
            EXPECT_NEAR(finish, row.finish, 1);
            // Besides the traced finish, the tower must have let go of the skill, or it could not
            // start another one.
            EXPECT_EQ(tower->getCurrentSkill(), nullptr);
        }
        EXPECT_EQ(traceCount("shot", "finish"), row.finish < 0 ? 0 : 1);
        EXPECT_EQ(sounds().played, row.sounds);
        EXPECT_EQ(shooter->isFlippedX(), row.flipped);
        tower->removeFromGame();
        target->removeUnit(false);
    }
}

// The 36-step action outlasts the 24-step "attack" at every shot, so each run meets the condition
// that is reported, while the log may hold the line only once.
TEST_F(BQSkillTowerSimpleAnimationGLTest, AnAnimationShorterThanTheActionTimeIsReportedOncePerSkill)
{
    BQUnit* target = enemyAt(Vec2(kRight, kBelow));
    BQTower* tower = towerWith({{"animation_start", Value("attack")}, {"action_time", Value(0.6f)}, {"cooldown", Value(1)}}, 1);
    bqtest::CaptureStdout out;
    // 200 steps are 3.3 s. With a 1 s cooldown, shots start at about steps 0, 60, 120 and 180; the
    // last one has its action due at 216 and so adds neither an action nor a finish.
    stepFrames(200);
    const std::string log = out.finish();
    const std::string line = "ERROR: skill shot of \"bench_archers\": its animation ends before its action time (0.6 s); "
                             "the run ends at its action";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // First and last occurrence at the same place means a single one. Two failed searches would be
    // equal too, which is why the line's presence is checked just before.
    EXPECT_EQ(log.find(line), log.rfind(line)) << "once, not at every shot";
    // With fewer than two shots, "only once" would prove nothing.
    EXPECT_GE(traceCount("shot", "action"), 2);
    EXPECT_EQ(traceCount("shot", "action"), traceCount("shot", "finish"));
    tower->removeFromGame();
    target->removeUnit(false);
}

// With neither a start animation nor "shooter_as_end", only the action can end a run. Were it left
// open, the tower would stay busy and the trace would show one start instead of one a second.
TEST_F(BQSkillTowerSimpleAnimationGLTest, ASkillWithoutAStartAnimationShootsOnEveryCooldownAndSaysSoOnce)
{
    BQUnit* target = enemyAt(Vec2(kRight, kBelow));
    BQTower* tower = towerWith({{"action_time", Value(0.2f)}, {"cooldown", Value(1)}}, 1);
    bqtest::CaptureStdout out;
    stepFrames(200);
    const std::string log = out.finish();
    const std::string line = "skill shot of \"bench_archers\": no \"animation_start\"; its runs end at their action (0.2 s)";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "once, not at every shot";
    // The message is a notice, unlike the one for a too short animation, which carries the ERROR
    // prefix.
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_GE(traceCount("shot", "start"), 3) << "a shot a second, not one for the tower's life";
    EXPECT_EQ(traceCount("shot", "finish"), traceCount("shot", "action")) << "each run ends with its action";
    // Starts may lead finishes by one: a shot begun shortly before the last step has its action 12
    // steps later.
    EXPECT_LE(traceCount("shot", "start") - traceCount("shot", "finish"), 1) << "but a last one under way";
    tower->removeFromGame();
    target->removeUnit(false);
}

// Puts the figures into a pose the reset has to undo, waits for its cooldown, then checks that a
// running skill holds it back.
TEST_F(BQSkillTowerSimpleAnimationGLTest, IdleShootersResetEveryFigureAfterAQuietCooldown)
{
    const ValueMap idle{{"key", Value("idle_shooters")}, {"cooldown", Value(0.5f)}};
    BQTower* tower = towerWith({{"animation_shooter", Value("shoot")}}, 2, idle);
    BQSkill* reset = tower->getSkillByKey("idle_shooters");
    // Confirms that the factory made the real reset skill for its key; the remaining checks rest
    // on that.
    ASSERT_NE(dynamic_cast<BQSkillTowerShooterIdle*>(reset), nullptr);
    // No enemy is on the bench either, so nothing but the reset can change the figures.
    tower->getSkill("shot")->setLevel(0);  // the tower stays quiet
    for (BQTowerUnit* shooter : tower->getShooters()) {
        // Facing up and mirrored is the opposite of the reset's "idleDown" unmirrored, so both the
        // pose and the mirroring must visibly change.
        shooter->setFacingDown(false);
        shooter->flipX(true);
        shooter->playIdleAnimation();
    }
    clearTrace();
    // Watches the second figure, so a reset that reached only the current shooter would run into
    // the limit of 60 steps.
    const int reached = stepUntil([&] { return shownAnimation(tower->getShooters().at(1)) == "idleDown"; }, 60);
    EXPECT_NEAR(reached, 30, 1) << "after the 0.5 s cooldown";
    for (BQTowerUnit* shooter : tower->getShooters()) {
        EXPECT_EQ(shownAnimation(shooter), "idleDown");
        EXPECT_FALSE(shooter->isFlippedX());
        EXPECT_TRUE(shooter->isIdle());
    }
    EXPECT_EQ(shownAnimation(tower), "idle");
    Names idled;
    for (const BQSkillTraceEntry& entry : trace()) idled.push_back(entry.skillId + " " + entry.event);
    // The exact list also proves that no "start" event was traced and that the figures are handled
    // in index order.
    EXPECT_EQ(idled, (Names{"idle_shooters shooter 0 idleDown", "idle_shooters shooter 1 idleDown"}))
        << "an instant start without the base start: only the figures' poses";
    EXPECT_TRUE(sounds().played.empty());
    // 0.02 s allows for a little more than one step of 0.0167 s.
    EXPECT_NEAR(reset->getRemainingCooldown(), 0.5f, 0.02f) << "its cooldown restarted";

    // While a skill runs the reset waits.
    tower->getShooters().at(0)->flipX(true);
    // Marks the shot as running without starting it, so no animation of its own touches the
    // figures. 45 steps are 0.75 s, longer than the 0.5 s cooldown: the reset is due and still has
    // to wait.
    tower->setCurrentSkill(tower->getSkill("shot"));
    stepFrames(45);
    EXPECT_TRUE(tower->getShooters().at(0)->isFlippedX());
    tower->setCurrentSkill(nullptr);
    // The overdue reset comes as soon as the tower is free, without a new cooldown.
    stepFrames(2);
    EXPECT_FALSE(tower->getShooters().at(0)->isFlippedX());
}

// The 24 steps of "attack" fit into the 30 steps between shots, so each run is over before the
// next begins and the cooldown alone sets the pace.
TEST_F(BQSkillTowerSimpleAnimationGLTest, TwoShootersAlternateAndAShootingTowerNeverIdlesThem)
{
    BQUnit* target = enemyAt(Vec2(kLeft, kAbove));
    const ValueMap idle{{"key", Value("idle_shooters")}, {"cooldown", Value(1.0f)}};
    BQTower* tower = towerWith({{"cooldown", Value(0.5f)}, {"animation_start", Value("attack")},
                                {"animation_shooter", Value("shoot")}, {"animation_shooter_updown", Value(true)}},
                               2, idle);
    BQTowerUnit* first = tower->getShooters().at(0);
    BQTowerUnit* second = tower->getShooters().at(1);
    Names turns;
    for (int step = 0; step < 150; ++step) {
        stepFrames(1);
        for (BQTowerUnit* shooter : {first, second}) {
            const std::string label = shooter == first ? "first" : "second";
            // "shootUp" stays on screen for about 8 steps, so a turn is noted only when the figure
            // changes. Two shots in a row by one figure would merge here; the traced list below
            // keeps them apart.
            if (shownAnimation(shooter) == "shootUp" && (turns.empty() || turns.back() != label)) turns.push_back(label);
        }
        // Shooting every 0.5 s, the 1 s reset never comes: each figure keeps its mirrored pose.
        if (step > 40) {
            // By step 40 the second shot, at about step 30, has mirrored the second figure too;
            // before that the check would fail.
            EXPECT_TRUE(first->isFlippedX());
            EXPECT_TRUE(second->isFlippedX());
        }
    }
    // 2.5 s: starts at 0, 0.5, 1, 1.5, 2 s.
    EXPECT_EQ(turns, (Names{"first", "second", "first", "second", "first"}));
    // Five shots over two figures leave the turn with index 1: 5 modulo 2.
    EXPECT_EQ(tower->getCurrentShooterIndex(), 1);
    Names traced;
    for (const BQSkillTraceEntry& entry : trace()) {
        // rfind with position 0 tests for the prefix "shooter ", which leaves out the start,
        // action and finish events.
        if (entry.event.rfind("shooter ", 0) == 0) traced.push_back(entry.skillId + " " + entry.event);
    }
    EXPECT_EQ(traced, (Names{"shot shooter 0 shootUp", "shot shooter 1 shootUp", "shot shooter 0 shootUp",
                             "shot shooter 1 shootUp", "shot shooter 0 shootUp"}));

    // Without a target the tower falls quiet, and a second after its last shot the figures idle.
    target->removeUnit(false);
    const int reset = stepUntil([&] { return !first->isFlippedX() && !second->isFlippedX(); }, 120);
    // Counted from the removal of the target, while the last shot began about 30 steps earlier,
    // hence the wide range; 62 is the full 60 steps of the cooldown plus two.
    EXPECT_GT(reset, 30);
    EXPECT_LE(reset, 62);
    // The wait above looks only at the mirroring; one more step gives the idle pose time to show
    // its first frame.
    stepFrames(1);
    EXPECT_EQ(shownAnimation(first), "idleDown");
    EXPECT_EQ(shownAnimation(second), "idleDown");
}

// The shooter holds shootDownIn with no warning to release it. A time limit counted from the
// action has to play the Out part, or the tower would be kept busy for good.
TEST_F(BQSkillTowerSimpleAnimationGLTest, AShotWhoseProjectileNeverWarnsEndsThreeSecondsAfterItsAction)
{
    BQUnit* target = enemyAt(Vec2(kRight, kBelow));
    BQTower* tower = towerWith({{"animation_start", Value("attack")}, {"action_time", Value(0.2f)},
                                {"animation_shooter", Value("shoot")}, {"animation_shooter_updown", Value(true)},
                                {"animation_shooter_inout", Value(true)}, {"shooter_as_end", Value(true)}},
                               1);
    BQTowerUnit* shooter = tower->getCurrentShooter();
    BQSkill* skill = tower->getSkill("shot");
    clearTrace();
    // 230 steps leave room after the expected finish at 198 and stay below the 600-step cooldown,
    // so no second shot mixes in.
    const Names shown = stepWatchingAnimations(shooter, 230);
    const auto events = eventsSinceStart("shot");
    ASSERT_EQ(traceCount("shot", "finish"), 1);
    // 0.2 s + 3 s = 192 steps, then shootDownOut (6 steps).
    EXPECT_NEAR(frameOf(events, "finish"), 198, 1);
    EXPECT_EQ(shown, (Names{"idleDown", "shootDownIn", "shootDownOut", "idleDown"}));
    EXPECT_EQ(tower->getCurrentSkill(), nullptr);

    // A warning that comes after all changes nothing.
    skill->playOutAnimation();
    stepFrames(10);
    EXPECT_EQ(traceCount("shot", "finish"), 1);
    EXPECT_EQ(shownAnimation(shooter), "idleDown");
    target->removeUnit(false);
}

// The first shot's time limit would fall at about 6 + 180 = 186 steps, while the fourth shot,
// started at about 180, is still running. If it were still armed, that shot would end after some
// 12 steps instead of 36.
TEST_F(BQSkillTowerSimpleAnimationGLTest, TheWatchdogOfAWarnedShotLeavesTheNextShotAlone)
{
    enemyAt(Vec2(kRight, kBelow));
    BQTower* tower = towerWith({{"cooldown", Value(1.0f)}, {"action_time", Value(0.1f)}, {"animation_shooter", Value("shoot")},
                                {"animation_shooter_inout", Value(true)}, {"shooter_as_end", Value(true)}},
                               1);
    BQSkill* skill = tower->getSkill("shot");
    clearTrace();
    // Every shot is warned 0.5 s after it started; 4 s take four shots, each ending by its warning.
    int lastStarts = 0;
    int startStep = 0;
    for (int step = 1; step <= 240; ++step) {
        stepFrames(1);
        const int starts = traceCount("shot", "start");
        // Each new start moves the reference step, so the warning below comes 30 steps into every
        // shot, not just the first.
        if (starts != lastStarts) startStep = step;
        lastStarts = starts;
        if (step - startStep == 30) skill->playOutAnimation();
    }
    const auto events = eventsSinceStart("shot");
    std::vector<int> finishGaps;
    int start = -1;
    for (const auto& event : events) {
        // Pairs each finish with the latest start before it, giving the length of every run
        // separately.
        if (event.first == "start") start = event.second;
        if (event.first == "finish") finishGaps.push_back(event.second - start);
    }
    EXPECT_EQ(traceCount("shot", "start"), 4);
    ASSERT_EQ(finishGaps.size(), 4u);
    for (int gap : finishGaps) EXPECT_NEAR(gap, 36, 1) << "the warning at 30 steps plus shootOut";
}

// Cancels early in the run, while both the shooter's animation (8 steps) and the action (18 steps)
// are still to come, then steps past both.
TEST_F(BQSkillTowerSimpleAnimationGLTest, ACancelLeavesTheShooterToItsAnimationButNotToTheSkillsEnd)
{
    BQUnit* target = enemyAt(Vec2(kRight, kBelow));
    BQTower* tower = towerWith({{"animation_start", Value("attack")}, {"action_time", Value(0.3f)},
                                {"animation_shooter", Value("shoot")}, {"animation_shooter_updown", Value(true)},
                                {"shooter_as_end", Value(true)}},
                               1);
    BQTowerUnit* shooter = tower->getCurrentShooter();
    BQSkill* skill = tower->getSkill("shot");
    clearTrace();
    stepFrames(3);
    // Makes sure the shot is really under way; cancelling before the start would make the checks
    // below pass for nothing.
    ASSERT_EQ(shownAnimation(shooter), "shootDown");
    ASSERT_TRUE(skill->cancel(false));
    EXPECT_EQ(shownAnimation(shooter), "shootDown") << "the shooter's own actions go on";
    // 3 + 20 = 23 steps, beyond the action due at 18 and the end of shootDown at 8, so either
    // would have shown up in the trace.
    stepFrames(20);
    EXPECT_EQ(shownAnimation(shooter), "idleDown");
    EXPECT_EQ(traceCount("shot", "action"), 0) << "the tower's scheduled action was dropped";
    EXPECT_EQ(traceCount("shot", "finish"), 0) << "the shooter's end no longer ends a cancelled run";
    target->removeUnit(false);
}

// An entry that names a layer is placed there, at the tower's position plus its own; an entry with
// a "z" and no layer becomes a child of the tower, with its position taken as local.
TEST_F(BQSkillTowerSimpleAnimationGLTest, CastObjectsGoToTheirLayerOrOntoTheTower)
{
    BQUnit* target = enemyAt(Vec2(kRight, kBelow));
    // The flash's common template, under its description.
    // The templates' layers: the entries' own places win.
    BQGameSettings::getInstance()->commonsSettings["flash"] =
        Value(ValueMap{{"flash_mark", Value(true)}, {"layer", Value("decals")}});
    // This template asks for a layer as well, though its entry gives only a "z"; finding the glow
    // on the tower shows that the entry's choice beats the template's layer.
    BQGameSettings::getInstance()->commonsSettings["glow"] = Value(ValueMap{{"layer", Value("decals")}});
    const ValueVector cast{
        Value(ValueMap{{"type", Value("flash")}, {"position", Value(ValueMap{{"x", Value(10)}, {"y", Value(40)}})},
                       {"layer", Value("top")}}),
        Value(ValueMap{{"type", Value("glow")}, {"position", Value(ValueMap{{"x", Value(5)}, {"y", Value(6)}})},
                       {"z", Value(7)}}),
    };
    BQTower* tower = towerWith({{"animation_start", Value("attack")}, {"cast_objects", Value(cast)}}, 0);
    stepFrames(2);
    engine::Node* top = BQUtils::getGameplayLayer("top");
    ASSERT_NE(top, nullptr);
    auto* flash = dynamic_cast<BQCommonObject*>(top->getChildByName("flash"));
    ASSERT_NE(flash, nullptr);
    // With the tower at (300, 450) this is (310, 490): the layer does not move with the tower, so
    // the offset has to be added.
    EXPECT_EQ(flash->getPosition(), tower->getPosition() + Vec2(10.0f, 40.0f)) << "above its tower";
    EXPECT_TRUE(BQUtils::getValue(flash->getSettings(), "flash_mark").asBool()) << "laid over its template";
    // Neither the entry nor the template sets a level, so the 1 must be added when the object is
    // made.
    EXPECT_EQ(BQUtils::getValue(flash->getSettings(), "level").asInt(), 1);
    // The template's "decals" must not receive a second flash, nor this one.
    EXPECT_EQ(BQUtils::getGameplayLayer("decals")->getChildByName("flash"), nullptr);
    auto* glow = dynamic_cast<BQCommonObject*>(tower->getChildByName("glow"));
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->getPosition(), Vec2(5.0f, 6.0f));
    EXPECT_EQ(glow->getLocalZOrder(), 7);
    target->removeUnit(false);
}

TEST_F(BQSkillTowerSimpleAnimationGLTest, WithSeveralTargetsTheFirstListedOneSetsThePose)
{
    // The first listed target is above on the left; the one after it below on the right.
    enemyAt(Vec2(kLeft, kAbove));
    enemyAt(Vec2(kRight, kBelow));
    // Both limits must give the same pose, and the enemies stay for both passes; only the tower is
    // rebuilt. Posing by the second enemy would give an unmirrored "shootDown".
    for (const int maxTargets : {2, 0}) {
        SCOPED_TRACE(maxTargets);
        BQTower* tower = towerWith({{"max_targets", Value(maxTargets)}, {"search_type", Value("NORMAL")},
                                    {"animation_start", Value("attack")}, {"animation_shooter", Value("shoot")},
                                    {"animation_shooter_updown", Value(true)}},
                                   1);
        // Three steps are enough for the shot to start and fall well inside the 8 steps for which
        // "shootUp" is shown.
        stepFrames(3);
        EXPECT_EQ(shownAnimation(tower->getCurrentShooter()), "shootUp");
        EXPECT_TRUE(tower->getCurrentShooter()->isFlippedX());
        tower->removeFromGame();
    }
}

} // namespace
