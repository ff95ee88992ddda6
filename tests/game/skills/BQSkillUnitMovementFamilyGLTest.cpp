// The movement skills (leaps, jetpack, teleports, path walks, flying and burrowing): one table row per key, each
// owner built from the settings the sample proving ground gives it, the situation played and the result observed
// at its key frames; then the edge rows of each.
#include "game/app/BQUtils.h"
#include "game/entities/BQHealthBar.h"
#include "game/entities/BQTowerSwampMonster.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/BQSKillUnitSpecialWalk.h"
#include "game/skills/BQSkillUnitBuried.h"
#include "game/skills/BQSkillUnitDarkCall.h"
#include "game/skills/BQSkillUnitFly.h"
#include "game/skills/BQSkillUnitLaunch.h"
#include "game/skills/BQSkillUnitMoveToUnit.h"
#include "game/skills/BQSkillUnitWalkOverPath.h"
#include "game/skills/BQSkillUnitWalkSideToSide.h"
#include "tests/game/support/KeyTable.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Drives units frame by frame through their movement skills and checks positions, heights, flags,
// life bars and trace counts on the way. Small builders put the settings maps together, the
// fixture turns them into placed units, and a row or edge test then gives an order or clears a
// cooldown, steps the frames and reads the skill's state. Time is counted in steps of 1/60 s, so a
// duration worked out from the settings becomes a frame count with a small tolerance. Settings and
// animations have to be in place before a unit is placed, and a unit read after it leaves the
// level is retained first.
constexpr int kFramesPerSecond = 60;
// Frames of the bench animations the skills play (0.033 s each).
constexpr int kShortFrames = 3;

using bqtest::skill;

// The id and the key are the same word, and the rows look the modifier up by it through
// hasModifier. Two seconds keep it in force when moveToUnitRow counts the stunned soldiers right
// after the landing.
ValueMap stun()
{
    return ValueMap{{"id", Value("stun")}, {"key", Value("stun")}, {"duration", Value(2)}};
}

// The leaper of the sample ground.
ValueMap leap(ValueMap parabole = {})
{
    // An empty map means that no arc was asked for, so the sample arc is used. With g -200 and t1
    // 1 the climb starts at 100 points a second and peaks at t 0.5, at 100 * 0.5 - 100 * 0.25 = 25
    // points. Step 2 runs t at twice real time, so the flight lasts half a second. An arc passed
    // in replaces the whole map, not single entries of it.
    if (parabole.empty()) {
        parabole = ValueMap{{"t0", Value(0)}, {"t1", Value(1)}, {"g", Value(-200)}, {"step", Value(2)},
                            {"acceleration", Value(0)}, {"t0_condition", Value(0)}};
    }
    // Later numbers hang on these settings: the two offsets of 3 add up to a search centre six
    // nodes away, the landing is 20 points short of the target, and at most two units within 50
    // points of the landing are stunned.
    return skill("move_to_unit", {{"cooldown", Value(6)},
                                  {"range", Value(60)},
                                  {"range_center_offset_nodes", Value(ValueVector{Value(3), Value(3)})},
                                  {"parabole", Value(parabole)},
                                  {"offset_from_destination", Value(20)},
                                  {"modifiers", Value(stun())},
                                  {"max_modifier_targets", Value(2)},
                                  {"modifier_range", Value(50)}});
}

// The hero's jetpack of the sample ground.
ValueMap jetpack(ValueMap changes = {}, int minDistance = 150)
{
    // "t_interval" is the distance flown per unit of t. The smoke is looked up by its type in the
    // commons settings from writeLevelFiles, whose mark lets launchRow count the puffs; at a
    // cooldown of 0.05 s one is due about every three frames.
    ValueMap pack{{"t_interval", Value(300)}, {"t_min", Value(0.5f)}, {"t_max", Value(2)}, {"g", Value(-400)},
                  {"step", Value(1)},
                  {"particle", Value(ValueMap{{"cooldown", Value(0.05f)}, {"delay", Value(0)}, {"offset", Value(6)},
                                              {"object", Value(ValueMap{{"type", Value("sample_smoke")}})}})}};
    // Changes overwrite single entries and leave the rest, so a test can zero "t_interval" and
    // "t_min" and still keep the gravity, the step and the smoke.
    for (const auto& entry : changes) pack[entry.first] = entry.second;
    // The minimum distance belongs to the skill and not to the pack, so the changes cannot reach
    // it and it has its own parameter. With 0 even an order of 90 points is flown, which the clamp
    // test needs for its lower limit.
    return skill("launch_movement", {{"min_distance", Value(minDistance)}, {"jetpack", Value(pack)},
                                     {"animation_launch", Value("launch")}, {"animation_land", Value("land")}});
}

// Less-than and greater-than comparisons with NaN are simply false, so a NaN position could slip
// through other checks. The flight tests therefore ask for finite coordinates after each step;
// infinities, as from a division by a zero end time, are rejected too.
bool finite(const Vec2& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y);
}

// The row methods are public because the table below takes pointers to them from outside the
// class. The builders and helpers can stay protected, since TEST_F derives its tests from the
// fixture.
class BQSkillUnitMovementFamilyGLTest : public bqtest::SkillBench {
protected:
    // Placed objects are looked up by name in these files: the tower's unit types in the units
    // file, smoke and decals in the commons file. The names have to match the "type" and "key"
    // values in jetpack, buriedRow and swampTower.
    void writeLevelFiles() override
    {
        // The monster carries the swamp walk in its own settings, so it has the skill as soon as
        // the tower makes it; no row adds it later.
        const ValueMap monster{{"health", Value(100)}, {"speed", Value(60)}, {"walk_type", Value(0)},
                               {"skills", Value(ValueVector{Value(skill("swamp_monster_walk"))})}};
        const ValueMap lurker{{"health", Value(10)}, {"walk_type", Value(2)}};
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"bench_monster", Value(monster)}, {"bench_lurker", Value(lurker)}})}});
        // The mark is what countMarked asks for. It tells the hole from the mound although both
        // are counted in the same decals layer.
        writeAssetPlist("commons_settings.plist",
                        {{"sample_smoke", Value(ValueMap{{"bench_mark", Value("smoke")}})},
                         {"sample_hole", Value(ValueMap{{"bench_mark", Value("hole")}})},
                         {"sample_mound", Value(ValueMap{{"bench_mark", Value("mound")}})}});
    }

    void SetUp() override
    {
        // The base class sets up the bench first; the animations are added to it afterwards,
        // before a test places its first unit.
        SkillBench::SetUp();
        addAnimation("idle", 1);
        addAnimation("walk", 2);
        // These one-shot animations have three frames of 0.033 s, about 0.1 s or six steps at 60 a
        // second. Rows rely on that length: teleportRow expects the mage to vanish after
        // kShortFrames * 2 steps.
        for (const char* name : {"jumpIn", "jumpOut", "launch", "land", "teleportOut", "teleportIn", "sprintStart",
                                 "sprintEnd", "flyInit", "flyEnd", "buriedIn", "buriedOut", "call"}) {
            addAnimation(name, kShortFrames);
        }
        addAnimation("loop", 2);
        addAnimation("sprint", 2);
    }

    // Holds the same names that SetUp registers, and unit hands the list on for each unit it
    // makes, so a new animation needs an entry in both places. The static local is built once and
    // shared by reference.
    static const std::vector<std::string>& animationNames()
    {
        static const std::vector<std::string> names{"idle",   "walk",  "jumpIn",  "jumpOut",     "launch",
                                                    "land",   "loop",  "sprint",  "teleportOut", "teleportIn",
                                                    "sprintStart", "sprintEnd", "flyInit", "flyEnd", "buriedIn",
                                                    "buriedOut", "call"};
        return names;
    }

    // A unit of the army with 100 health, speed 60 and the skills.
    BQUnit* unit(const char* type, int army, int walkType, const ValueVector& skills, const Vec2& at, ValueMap extra = {})
    {
        // The defaults come first and the extras are assigned by key afterwards, so a "speed" of 0
        // from a test replaces the 60. A nested map such as "life_bar" is replaced as a whole, not
        // merged.
        ValueMap settings{{"type", Value(type)},         {"army_type", Value(army)}, {"health", Value(100)},
                          {"walk_type", Value(walkType)}, {"speed", Value(60)},
                          {"life_bar", Value(ValueMap{{"x", Value(0)}, {"y", Value(30)}, {"size", Value(1)}})}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        BQUnit* made = placeUnit(withAnimations(withSkills(settings, skills), animationNames()), at);
        // A failed placement is recorded without leaving the function: gtest's fatal ASSERT macros
        // return no value and cannot be used in a function that returns a pointer.
        EXPECT_NE(made, nullptr);
        return made;
    }

    // An enemy path walker on sub-path 0 at the node.
    BQUnit* walker(const char* type, int node, const ValueVector& skills, ValueMap extra = {})
    {
        BQUnit* made = unit(type, 0, BQUnit::kPathWalker, skills, pathNode(0, node), std::move(extra));
        // The unit already stands at the node's point; this gives it the matching path, sub-path
        // and node indices, which skills that count nodes along the road need. The margin flag is
        // updated afterwards, once the indices are set.
        made->setPositionwithData({0, 0, node});
        made->updatePathMarginFlag();
        return made;
    }

    // A soldier of the player's side, a rally walker, with its rally point where it stands.
    BQUnit* soldier(const ValueVector& skills, const Vec2& at, ValueMap extra = {})
    {
        // The extras pass through to unit, so a test can add a shadow, for example. Setting the
        // move target to the same spot leaves the soldier at rest until an order comes.
        BQUnit* made = unit("footman", 1, BQUnit::kRallyWalker, skills, at, std::move(extra));
        made->setMoveTarget(at);
        return made;
    }

    // Given to the units whose shadow is watched: the leap swaps it for a copy in flight and the
    // special walk hides it. A leaper made without this setting has no shadow, and the short leap
    // checks that no copy is made then.
    static ValueMap shadow() { return ValueMap{{"sprite", Value("bench_0001.png")}}; }

    // A player's unit that only stands.
    BQUnit* post(const Vec2& at) { return unit("post", 1, BQUnit::kStanding, {}, at); }

    // Level objects of the bench commons with the mark in the layer.
    static int countMarked(const std::string& layer, const std::string& mark)
    {
        // Cast to int so that the rows can compare the count with int literals and subtract two
        // counts without going through an unsigned type.
        return static_cast<int>(markedObjects(layer, mark).size());
    }

    // The life bar fades: shown at full opacity, hidden at none, once its fade is over.
    static int barOpacity(BQUnit* owner) { return owner->getLifeBar()->getOpacity(); }
    // Hurt, so that its life bar shows.
    static void hurt(BQUnit* owner) { owner->receiveDamage(50, 3, 0, BQUnit::DamageCallback()); }

    // A spot 24.5 points off the road by node 50 where the called unit's side comes out as asked: the caller
    // turns when the first node near it from the path's start lies on its left.
    Vec2 callerSpot(bool flipped) const
    {
        // Tries 29 spots, from one node spacing of 7 points left of node 50 to one right of it;
        // steps of 0.5 are exact in a float, so both ends are included. A spot lies 24.5 off the
        // row of nodes and the search reaches 25, so a node of that row counts up to sqrt(25 * 25
        // - 24.5 * 24.5), about 4.97 points to either side. The node found therefore changes along
        // the scan.
        for (float dx = -7.0f; dx <= 7.0f; dx += 0.5f) {
            const Vec2 spot = pathNode(0, 50) + Vec2(dx, 24.5f);
            const bqDataPath node = scene()->findNearestPathNode(spot, 25.0f, false, 0, false, true);
            // A negative index means that no node was near enough, so the spot has no side to
            // judge and is passed over.
            if (node.nodeIndex < 0) continue;
            // Right of its node means flipped, because the node is then on the caller's left. A
            // spot exactly above or below its node counts as unflipped.
            if ((spot.x > pathNode(node.subPathIndex, node.nodeIndex).x) == flipped) return spot;
        }
        // ADD_FAILURE marks the test as failed but does not leave the function, so a usable point
        // still has to be returned.
        ADD_FAILURE() << "no spot";
        return pathNode(0, 50);
    }

    // The caller of the sample ground, marking the unit it calls.
    static ValueMap darkCall(float teleport)
    {
        // The modifier is there to be found by its id: darkCallRow asks the called unit for
        // "mark". Its 5 s outlast the arrival, when the row looks for it.
        const ValueMap mark{{"key", Value("heal")}, {"id", Value("mark")}, {"healing_points", Value(1)},
                            {"tick_time", Value(1)}, {"duration", Value(5)}};
        // Seen from beside node 50, an enemy ten nodes away is about 74 points off: 70 along the
        // road and 24.5 aside. That lies well inside the band from 40 to 200, so the distance does
        // not decide which of the enemies at nodes 40 and 60 is called.
        return skill("dark_call", {{"cooldown", Value(8)},
                                   {"range", Value(200)},
                                   {"range_min", Value(40)},
                                   {"animation_start", Value("call")},
                                   {"action_time", Value(0.05f)},
                                   {"modifier", Value(mark)},
                                   {"teleport_config", Value(ValueMap{{"duration", Value(teleport)}})}});
    }

    int errorCount(const std::string& text) const
    {
        int count = 0;
        // The const_cast lets this const helper reach platform(); the list of errors is read and
        // not changed.
        for (const auto& error : const_cast<BQSkillUnitMovementFamilyGLTest*>(this)->platform().getErrors()) {
            // The whole description has to match, so a caller passes the full text with its
            // "Error: " at the front.
            if (error.description == text) ++count;
        }
        return count;
    }

    // The skill of the key on the unit, its cooldown run out.
    template <typename Skill>
    static Skill* ready(BQUnit* owner, const char* key)
    {
        // A null from the lookup and a skill of another class both come out as null, since
        // dynamic_cast passes null on. Clearing the cooldown lets the skill start at the next step
        // instead of seconds later. The failure is not fatal here, so the callers assert on the
        // result before they use it.
        auto* found = dynamic_cast<Skill*>(owner->getSkillByKey(key));
        EXPECT_NE(found, nullptr) << key;
        if (found != nullptr) found->clearCooldown();
        return found;
    }

public:
    // --- One row per key, from the sample settings ---

    void moveToUnitRow()
    {
        // The leaper on node 40 (x 380); its first offset looks around node 43, the second around node 46, where
        // the soldier stands 18 points away.
        BQUnit* leaper = walker("sample_leaper", 40, {Value(leap())}, {{"speed", Value(0)}, {"shadow", Value(shadow())}});
        // Nodes are 7 points apart, so node 46 is at 380 + 6 * 7 = 422 and the target at 440 is 18
        // points past it. The leaper's speed of 0 keeps it on node 40 until it jumps.
        BQUnit* target = post(Vec2(440.0f, 384.0f));
        auto* jump = ready<BQSkillUnitMoveToUnit>(leaper, "move_to_unit");
        ASSERT_NE(jump, nullptr);
        stepFrames(1);
        ASSERT_EQ(leaper->getCurrentSkill(), jump) << "the target six nodes ahead is found";
        EXPECT_EQ(jump->getSearchCenter(), pathNode(0, 46));
        EXPECT_EQ(jump->getFixedTarget()->getUnit(), target);
        EXPECT_FALSE(leaper->isEnabled()) << "carried, out of play";
        EXPECT_TRUE(leaper->isReturnToPathPending());
        EXPECT_FALSE(jump->getFlight().flying) << "still in its take-off animation";

        // stepUntil gives the number of frames stepped, or -1 when the limit runs out first. The
        // landing point is read after this wait, once the flight itself has begun.
        const int takeOff = stepUntil([jump] { return jump->getFlight().flying; }, kFramesPerSecond);
        ASSERT_NE(takeOff, -1);
        EXPECT_EQ(jump->getFlight().landing, Vec2(420.0f, 384.0f)) << "20 points short of the target";
        // Two more soldiers come by the landing point during the flight, one far off.
        BQUnit* near1 = post(Vec2(425.0f, 386.0f));
        // About 8 points from the landing at 420, as the first post is about 5: both are well
        // within the modifier range of 50, while the far one is 100 away. They are placed after
        // the target was fixed, so they cannot draw the leap to themselves.
        BQUnit* near2 = post(Vec2(412.0f, 382.0f));
        BQUnit* far = post(Vec2(520.0f, 384.0f));
        ASSERT_NE(leaper->getShadow(), nullptr);
        EXPECT_FALSE(leaper->getShadow()->isVisible()) << "the copy stands in";
        ASSERT_NE(jump->getFlight().shadowCopy, nullptr);
        EXPECT_EQ(jump->getFlight().shadowCopy->getParent(), BQUtils::getGameplayLayer("decals"));
        // Fifteen frames bring t to 15 * 2 / 60 = 0.5, the top of the arc. The leaper's own
        // position has risen with the arc by then, while the shadow copy has to stay at y 384.
        stepFrames(15);
        EXPECT_NEAR(jump->getFlight().shadowCopy->getPositionY(), 384.0f, 0.01f) << "on the ground line";
        EXPECT_GT(leaper->getHeight(), 20.0f);
        // The arc: the height follows the distance above the ground line, 25 points at the top (g -200, t1 1).
        float highest = 0.0f;
        const int flight = stepUntil(
            [&] {
                // Sampling starts about one frame past the top, where t is 16 / 30 and the arc is
                // 53.3 - 28.4 = 24.9 points high, so the maximum still comes within 0.5 of 25.
                highest = std::max(highest, leaper->getHeight());
                EXPECT_TRUE(finite(leaper->getPosition()));
                return !jump->getFlight().flying;
            },
            kFramesPerSecond);
        ASSERT_NE(flight, -1);
        // The 15 frames stepped before this wait belong to the flight and are added back: 30
        // frames at 2 / 60 each make t1 = 1.
        EXPECT_NEAR(flight + 15, 30, 2) << "t grows by 2 x 1/60 up to t1 1";
        EXPECT_EQ(jump->getFlight().shadowCopy, nullptr);
        EXPECT_TRUE(leaper->getShadow()->isVisible());
        EXPECT_NEAR(highest, 25.0f, 0.5f);
        EXPECT_EQ(leaper->getPosition(), Vec2(420.0f, 384.0f));
        EXPECT_FLOAT_EQ(leaper->getHeight(), 0.0f);
        // At most two of the three soldiers in the band round the landing point are stunned; the far one never.
        int stunned = 0;
        // Which two of the three are stunned is left open; what is held fixed is their number, the
        // limit set by "max_modifier_targets".
        for (BQUnit* each : {target, near1, near2}) stunned += each->hasModifier("stun") ? 1 : 0;
        EXPECT_EQ(stunned, 2);
        EXPECT_FALSE(far->hasModifier("stun"));
        // Touching down does not finish the skill, since the landing animation follows. The flags
        // that changed at the start of the leap are therefore checked after the skill has ended.
        ASSERT_NE(stepUntil([leaper] { return !leaper->isExecutingSkill(); }, kFramesPerSecond), -1);
        EXPECT_TRUE(leaper->isEnabled()) << "back in play";
        EXPECT_FALSE(leaper->isReturnToPathPending()) << "back on its path";
        EXPECT_EQ(traceCount("move_to_unit", "land"), 1);
    }

    void launchRow()
    {
        const Vec2 start(300.0f, 200.0f);
        BQUnit* hero = soldier({Value(jetpack())}, start);
        auto* launch = dynamic_cast<BQSkillUnitLaunch*>(hero->getSkillByKey("launch_movement"));
        ASSERT_NE(launch, nullptr);
        // The order to a rally point starts this skill, so the row needs no cleared cooldown as
        // the leap does.
        EXPECT_EQ(hero->getMovementSkill(), launch);
        // 447 points up and to the right: t1 = 1.49; the flight climbs at first, then comes down.
        const Vec2 rally = start + Vec2(400.0f, 200.0f);
        // sqrt(400 * 400 + 200 * 200) is 447.2, and over the "t_interval" of 300 that gives 1.49.
        // It lies between the limits 0.5 and 2, so no clamp changes it.
        const float t1 = rally.distance(start) / 300.0f;
        ASSERT_TRUE(hero->moveToRallyPoint(rally, false, false));
        EXPECT_EQ(hero->getCurrentSkill(), launch);
        EXPECT_FALSE(hero->isEnabled());
        // The first step of the flight already shows the owner 1/t1 of the way along.
        ASSERT_NE(stepUntil([hero, start] { return hero->getPositionX() != start.x; }, kFramesPerSecond), -1);
        EXPECT_TRUE(launch->getFlight().flying);
        EXPECT_FLOAT_EQ(launch->getFlight().t1, t1);
        // The flight's clock starts at 1 and not at 0: the first step shows the hero at 300 + 400
        // / 1.49, about x 568. A distance of at most 300 points gives a t1 of at most 1, and such
        // a flight is over as soon as it begins.
        EXPECT_NEAR(hero->getPositionX(), start.x + 400.0f / t1, 0.01f);
        EXPECT_FALSE(hero->moveToRallyPoint(start, false, false)) << "no new orders while it flies";
        // Exhaust only while it climbs or flies level.
        int descendingExhaust = 0;
        int climbingExhaust = 0;
        // Height and count are seeded from the flight step already taken, so the first pass below
        // measures one frame's change and not the jump away from the start.
        float lastY = hero->getPositionY();
        int lastCount = countMarked("entities", "smoke");
        const int frames = stepUntil(
            [&] {
                const float y = hero->getPositionY();
                const int count = countMarked("entities", "smoke");
                if (launch->getFlight().flying || count != lastCount) {
                    // A lower y than in the last frame means coming down. An equal y falls to the
                    // climbing side, as exhaust is allowed in level flight too. What is added is
                    // the change in the count, not the count itself.
                    if (y < lastY) descendingExhaust += count - lastCount;
                    else climbingExhaust += count - lastCount;
                }
                lastY = y;
                lastCount = count;
                return !launch->getFlight().flying;
            },
            2 * kFramesPerSecond);
        ASSERT_NE(frames, -1);
        EXPECT_EQ(descendingExhaust, 0);
        EXPECT_GT(climbingExhaust, 0);
        // The order refused in mid-flight pointed back to the start; landing here shows that it
        // did not redirect the hero.
        EXPECT_EQ(hero->getPosition(), rally) << "lands on the rally point";
        EXPECT_FLOAT_EQ(hero->getHeight(), 0.0f);
        ASSERT_NE(stepUntil([hero] { return !hero->isExecutingSkill(); }, kFramesPerSecond), -1);
        EXPECT_TRUE(hero->isEnabled());
        // An order closer than "min_distance" is walked.
        ASSERT_TRUE(hero->moveToRallyPoint(rally + Vec2(-100.0f, 0.0f), false, false));
        // The new point is 100 points away, under the "min_distance" of 150, so the hero walks.
        // The single "launch" trace below confirms that no second flight began.
        EXPECT_FALSE(hero->isExecutingSkill());
        EXPECT_TRUE(hero->isMoving());
        EXPECT_EQ(traceCount("launch_movement", "launch"), 1);
    }

    void teleportRow()
    {
        const Vec2 start(300.0f, 200.0f);
        BQUnit* mage = soldier({Value(skill("teleport_rally", {{"min_distance", Value(80)},
                                                               {"teleport_duration", Value(0.3f)}}))},
                               start);
        BQSkill* teleport = mage->getSkillByKey("teleport_rally");
        ASSERT_NE(teleport, nullptr);
        // About 204 points from the start, well above the "min_distance" of 80, so the order is
        // teleported and not walked.
        const Vec2 rally = start + Vec2(200.0f, 40.0f);
        ASSERT_TRUE(mage->moveToRallyPoint(rally, false, false));
        EXPECT_EQ(mage->getCurrentSkill(), teleport);
        EXPECT_TRUE(mage->isInactive());
        EXPECT_EQ(mage->getPosition(), start) << "the out animation plays where it stood";
        // Three animation frames of 0.033 s take about six steps, and then the mage vanishes. Its
        // position already changes to the rally point while it is hidden, so the jump itself is
        // not seen.
        const int hidden = stepUntil([mage] { return !mage->isVisible(); }, kFramesPerSecond);
        ASSERT_NE(hidden, -1);
        EXPECT_NEAR(hidden, kShortFrames * 2, 2) << "after \"teleportOut\"";
        EXPECT_EQ(mage->getPosition(), rally);
        // Counted from the step at which it vanished: 0.3 s * 60 = 18 steps.
        const int shown = stepUntil([mage] { return mage->isVisible(); }, kFramesPerSecond);
        EXPECT_NEAR(shown, 18, 1) << "hidden 0.3 s";
        ASSERT_NE(stepUntil([mage] { return !mage->isExecutingSkill(); }, kFramesPerSecond), -1);
        EXPECT_FALSE(mage->isInactive());
        EXPECT_EQ(mage->getRallyPoint(), mage->getPosition());
        EXPECT_FALSE(mage->isMoving()) << "a return to the rally point does not move it";
        // Closer than "min_distance": it walks.
        ASSERT_TRUE(mage->moveToRallyPoint(rally + Vec2(50.0f, 0.0f), false, false));
        // Fifty points are below the limit of 80, so the order falls through to plain walking and
        // the count of arrivals stays at one.
        EXPECT_FALSE(mage->isExecutingSkill());
        EXPECT_TRUE(mage->isMoving());
        EXPECT_EQ(traceCount("teleport_rally", "arrive"), 1);
    }

    void darkCallRow()
    {
        // The caller beside node 50 of the road, where it does not turn. The far-along enemy (40 nodes left) is
        // called; the one behind (60 nodes left) never is.
        const Vec2 spot = callerSpot(false);
        // The "block_x_position" values set how far apart the two will stand: 10 for the caller
        // plus 8 for the called unit make the 18 points expected at the end.
        BQUnit* caller = unit("sample_caller", 1, BQUnit::kStanding, {Value(darkCall(0.2f))}, spot,
                              {{"block_x_position", Value(10)}});
        // The caller's own place on the road; kPathNodes less its node index is the number of
        // nodes it has left, which the skill has to arrive at as well.
        const bqDataPath own = scene()->findNearestPathNode(spot, 25.0f, true, 50, false, true);
        // Speed 0 keeps both enemies on their nodes, so their remaining counts of 60 and 40 hold
        // until the choice is made.
        BQUnit* behind = walker("laggard", 40, {}, {{"speed", Value(0)}, {"block_x_position", Value(8)}});
        BQUnit* ahead = walker("runner", 60, {}, {{"speed", Value(0)}, {"block_x_position", Value(8)}});
        auto* call = ready<BQSkillUnitDarkCall>(caller, "dark_call");
        ASSERT_NE(call, nullptr);
        stepFrames(1);
        ASSERT_EQ(caller->getCurrentSkill(), call);
        EXPECT_EQ(call->getOwnerRemainingNodes(), kPathNodes - own.nodeIndex);
        // These two assertions guard the set-up. The choice of target shows something when the
        // caller's own count, about 50, lies between the two enemies': not below the 40 of the one
        // ahead and below the 60 of the one behind.
        ASSERT_GE(call->getOwnerRemainingNodes(), 40);
        ASSERT_LT(call->getOwnerRemainingNodes(), 60);
        EXPECT_EQ(call->getFixedTarget()->getUnit(), ahead);
        ASSERT_NE(stepUntil([call] { return call->isWaiting(); }, kFramesPerSecond), -1);
        EXPECT_TRUE(ahead->isInactive()) << "on its way";
        // The wait depends on the called unit's teleport of 0.2 s, so the skill stays current past
        // its animation and ends with the arrival.
        EXPECT_EQ(caller->getCurrentSkill(), call) << "the animation's end does not finish the wait";
        ASSERT_NE(stepUntil([caller] { return !caller->isExecutingSkill(); }, 2 * kFramesPerSecond), -1);
        EXPECT_FALSE(call->isWaiting());
        EXPECT_FALSE(caller->isFlippedX());
        EXPECT_EQ(ahead->getPosition(), caller->getPosition() + Vec2(18.0f, 0.0f)) << "on its right";
        EXPECT_EQ(caller->getOpponent(), ahead);
        EXPECT_TRUE(ahead->hasModifier("mark"));
        EXPECT_EQ(ahead->getOpponent(), caller);
        EXPECT_EQ(behind->getPosition(), pathNode(0, 40));
    }

    void walkOverPathRow()
    {
        // The pilgrim walks backwards from beside node 20: five nodes back from its nearest node at set-up, one
        // more at each start, and is taken out at node 0 without reaching the exit.
        BQUnit* pilgrim = unit("sample_pilgrim", 0, BQUnit::kRallyWalker,
                               {Value(skill("walk_over_path", {{"backwards", Value(true)}, {"cooldown", Value(0.5f)}}))},
                               pathNode(0, 20), {{"speed", Value(120)}});
        // unit sets no move target of its own, so the pilgrim gets one where it stands, as soldier
        // does for the player's side.
        pilgrim->setMoveTarget(pilgrim->getPosition());
        auto* walk = dynamic_cast<BQSkillUnitWalkOverPath*>(pilgrim->getSkillByKey("walk_over_path"));
        ASSERT_NE(walk, nullptr);
        EXPECT_EQ(pilgrim->getMovementSkill(), walk);
        // Direction 1 is backwards, the same value for which the leap looks behind its owner.
        EXPECT_EQ(pilgrim->getWalkDirection(), 1);
        // The expected nodes are worked out from this search and not from the number 20, since the
        // nearest node may have another index or sub-path. If it is node 20, the skill points at
        // 15 at set-up and at 14 once it starts.
        const bqDataPath nearest = scene()->findNearestPathNode(pathNode(0, 20), 10.0f, true, 200, false, true);
        ASSERT_EQ(nearest.pathIndex, 0);
        const int first = nearest.nodeIndex - 5;
        EXPECT_EQ(walk->getNodeIndex(), first);
        EXPECT_TRUE(pilgrim->isFlippedX()) << "faces the node on its left";
        ASSERT_NE(stepUntil([pilgrim] { return pilgrim->isMoving(); }, kFramesPerSecond), -1);
        EXPECT_EQ(walk->getNodeIndex(), first - 1);
        EXPECT_EQ(pilgrim->getDestination(), pathNode(nearest.subPathIndex, first - 1));
        EXPECT_EQ(pilgrim->getRallyPoint(), pathNode(nearest.subPathIndex, first - 1));
        // A return to the rally point is taken over: it never walks back.
        EXPECT_TRUE(walk->onOwnerReturnToRally());
        // Held with its skill: the unit lets go of its skills when it leaves.
        pilgrim->retain();
        // The extra references keep both objects readable after the removal, when the node index
        // and the position are checked. They are given back at the end of the row, the skill's
        // before the unit's.
        walk->retain();
        // From node 20 to node 1 is about 19 * 7 = 133 points, a little over a second at speed
        // 120, so the limit of 10 s leaves ample room for the cooldown before it.
        const int toRemoval = stepUntil([pilgrim] { return pilgrim->isRemoved(); }, 10 * kFramesPerSecond);
        EXPECT_NE(toRemoval, -1);
        EXPECT_EQ(walk->getNodeIndex(), 0);
        EXPECT_NEAR(pilgrim->getPositionX(), pathNode(0, 1).x, 1.0f) << "gone on reaching node 1, aiming at 0";
        EXPECT_EQ(traceCount("walk_over_path", "leave"), 1);
        walk->release();
        pilgrim->release();
    }

    void specialWalkRow()
    {
        const Vec2 start(300.0f, 200.0f);
        BQUnit* sprinter = soldier({Value(skill("special_walk", {{"min_distance", Value(100)},
                                                                 {"speed_multiplier", Value(2)},
                                                                 {"animation_start", Value("sprintStart")},
                                                                 {"animation_walk", Value("sprint")},
                                                                 {"animation_end", Value("sprintEnd")}}))},
                                   start);
        auto* walk = dynamic_cast<BQSKillUnitSpecialWalk*>(sprinter->getSkillByKey("special_walk"));
        ASSERT_NE(walk, nullptr);
        // The bar has to be showing before the sprint; otherwise an opacity of 0 during it would
        // prove nothing. The 20 frames let it fade in fully.
        hurt(sprinter);
        stepFrames(20);
        ASSERT_EQ(barOpacity(sprinter), 255);
        // Read before the order, because the multiplier is in force from the starting state on and
        // not just from the first stride.
        const float speed = sprinter->getSpeed();
        const Vec2 rally = start + Vec2(240.0f, 0.0f);
        ASSERT_TRUE(sprinter->moveToRallyPoint(rally, false, false));
        EXPECT_EQ(walk->getState(), BQSKillUnitSpecialWalk::kStarting);
        EXPECT_FLOAT_EQ(sprinter->getSpeed(), 2.0f * speed);
        ASSERT_NE(stepUntil([walk] { return walk->getState() == BQSKillUnitSpecialWalk::kWalking; }, kFramesPerSecond), -1);
        // Hiding is a fade and not a switch, so the opacity is read 20 frames into the walk.
        stepFrames(20);
        EXPECT_EQ(barOpacity(sprinter), 0) << "its life bar hidden";
        const float x = sprinter->getPositionX();
        // Speed 60 doubled is 120 points a second, 2 a frame, so ten frames cover 20 points.
        stepFrames(10);
        EXPECT_NEAR(sprinter->getPositionX() - x, 10.0f * 2.0f * speed / kFramesPerSecond, 0.5f) << "twice as fast";
        ASSERT_NE(stepUntil([walk] { return walk->getState() == BQSKillUnitSpecialWalk::kEnding; }, 4 * kFramesPerSecond), -1);
        // The rally point is reached while the state is still walking; the end animation then
        // plays on the spot.
        EXPECT_EQ(sprinter->getPosition(), rally);
        ASSERT_NE(stepUntil([walk] { return walk->getState() == BQSKillUnitSpecialWalk::kIdle; }, kFramesPerSecond), -1);
        EXPECT_FLOAT_EQ(sprinter->getSpeed(), speed);
        stepFrames(15);
        EXPECT_EQ(barOpacity(sprinter), 255);
        EXPECT_TRUE(sprinter->isEnabled());
        EXPECT_FALSE(sprinter->isExecutingSkill());
        // Shorter than "min_distance": walked normally at the plain speed.
        ASSERT_TRUE(sprinter->moveToRallyPoint(rally + Vec2(-60.0f, 0.0f), false, false));
        // Sixty points fall short of the 100, so the order leaves the skill idle and its
        // multiplier unused.
        EXPECT_EQ(walk->getState(), BQSKillUnitSpecialWalk::kIdle);
        EXPECT_TRUE(sprinter->isMoving());
    }

    void swampMonsterWalkRow()
    {
        // The tower makes the monster itself, so the row places the tower and takes the unit from
        // it.
        auto* tower = dynamic_cast<BQTowerSwampMonster*>(placeTower(swampTower(), 0));
        ASSERT_NE(tower, nullptr);
        BQUnit* monster = tower->getMonster();
        ASSERT_NE(monster, nullptr);
        EXPECT_EQ(monster->getMovementSkill(), monster->getSkillByKey("swamp_monster_walk"));
        // Out: its arrival at the rally point is its own (the tower answers false), so it idles there.
        tower->onQuickMenuAction("change_power", "", 0);
        // The same "change_power" action works both ways: the first call sends the monster out,
        // the second calls it back. The wait ends when the monster stops, and the flags then tell
        // that it is out and still in play.
        ASSERT_NE(stepUntil([monster] { return !monster->isMoving(); }, 4 * kFramesPerSecond), -1);
        EXPECT_TRUE(tower->isMonsterOut());
        EXPECT_FALSE(monster->isInactive());
        // Returning: the arrival at the holder goes to the tower, which takes the monster in.
        tower->onQuickMenuAction("change_power", "", 0);
        ASSERT_TRUE(tower->isMonsterReturning());
        // The same arrival now ends differently, because the tower is in its returning state: it
        // moves on to entering and the monster goes inactive, instead of idling where it stopped.
        ASSERT_NE(stepUntil([tower] { return tower->isMonsterEntering(); }, 4 * kFramesPerSecond), -1);
        EXPECT_TRUE(monster->isInactive());
        EXPECT_FALSE(tower->isMonsterReturning());
    }

    void sideToSideRow()
    {
        const Vec2 start(400.0f, 200.0f);
        BQUnit* guard = soldier({Value(skill("walk_side_to_side", {{"cooldown", Value(3)},
                                                                   {"move_vector", Value(ValueMap{{"x", Value(30)}, {"y", Value(0)}})}}))},
                                start);
        auto* sway = dynamic_cast<BQSkillUnitWalkSideToSide*>(guard->getSkillByKey("walk_side_to_side"));
        ASSERT_NE(sway, nullptr);
        // The first wait is random, so it can be held to a range but not to a fixed frame.
        EXPECT_LT(sway->getRemainingCooldown(), 3.0f) << "a random first wait";
        EXPECT_GE(sway->getRemainingCooldown(), 0.0f);
        // The starting side is not fixed either, so it is read before the first move. When it is
        // set, the vector is taken in reverse and the guard goes to x 370 instead of 430.
        const float sign = sway->getSide() ? -1.0f : 1.0f;
        // The longest possible wait is the full cooldown of 3 * 60 frames; two more allow for the
        // steps around the start.
        const int first = stepUntil([guard] { return guard->isMoving(); }, 3 * kFramesPerSecond + 2);
        ASSERT_NE(first, -1);
        // The rally point moves along with the guard, so the new place is its post until the next
        // swing.
        EXPECT_EQ(guard->getRallyPoint(), start + Vec2(30.0f * sign, 0.0f));
        ASSERT_NE(stepUntil([guard] { return !guard->isMoving(); }, kFramesPerSecond), -1);
        EXPECT_EQ(guard->getPosition(), start + Vec2(30.0f * sign, 0.0f));
        // One cooldown later it goes back by the same vector.
        const int second = stepUntil([guard] { return guard->isMoving(); }, 3 * kFramesPerSecond + 2);
        ASSERT_NE(second, -1);
        // Thirty points at speed 60 take half a second, so a limit of one second is enough.
        ASSERT_NE(stepUntil([guard] { return !guard->isMoving(); }, kFramesPerSecond), -1);
        EXPECT_EQ(guard->getPosition(), start);
        // The random side decides which trace comes first, so the sum is checked: one swing out
        // and one home.
        EXPECT_EQ(traceCount("walk_side_to_side", "forth") + traceCount("walk_side_to_side", "back"), 2);
    }

    void flyRow()
    {
        BQUnit* bat = walker("sample_bat", 10,
                             {Value(skill("fly", {{"cooldown", Value(8)}, {"duration", Value(4)}, {"speed_factor", Value(1.5f)},
                                                  {"hit_position", Value(bqtest::point(0, 40))},
                                                  {"life_bar", Value(ValueMap{{"y", Value(60)}})}}))});
        auto* fly = ready<BQSkillUnitFly>(bat, "fly");
        ASSERT_NE(fly, nullptr);
        // The speed and the height of the bar are read before the first step; they are the
        // reference both in the air and after the landing.
        const float speed = bat->getSpeed();
        const float barY = bat->getLifeBar()->getPositionY();
        stepFrames(1);
        ASSERT_EQ(bat->getCurrentSkill(), fly);
        EXPECT_TRUE(fly->isBusy());
        EXPECT_FALSE(bat->isEnabled());
        // The take-off animation does not use up the flight time.
        ASSERT_NE(stepUntil([bat] { return bat->isFlying(); }, kFramesPerSecond), -1);
        // One step of flight leaves 4 - 1/60 = 3.983 s, above the bound of 3.975, while two would
        // leave 3.967 and fail. The six or so frames of take-off animation therefore cannot have
        // been taken from the flight time.
        EXPECT_GT(fly->getRemaining(), 4.0f - 1.5f / kFramesPerSecond) << "at most the take-off frame's own step";
        EXPECT_TRUE(bat->isEnabled());
        EXPECT_FALSE(bat->canBeBlocked());
        EXPECT_EQ(bat->getWalkAnimationPrefix(), "fly");
        EXPECT_EQ(bat->getDeathAnimationPrefix(), "fly");
        EXPECT_FLOAT_EQ(bat->getSpeed(), 1.5f * speed);
        EXPECT_EQ(bat->getHitOffset(), Vec2(0.0f, 40.0f));
        EXPECT_GT(bat->getLifeBar()->getPositionY(), barY);
        // It walks its path while it flies.
        const float x = bat->getPositionX();
        // isBusy holds during the take-off and landing animations but not in the air between them,
        // so its turning true again marks the start of the landing.
        const int flight = stepUntil([fly] { return fly->isBusy(); }, 5 * kFramesPerSecond);
        EXPECT_NEAR(flight, 4 * kFramesPerSecond, 2) << "the landing begins when the flight time is up";
        EXPECT_TRUE(bat->isFlying()) << "until the landing animation ends";
        // At 1.5 * 60 = 90 points a second, four seconds of flight cover about 360 points; the
        // bound asks for three seconds' worth, 270.
        EXPECT_GT(bat->getPositionX(), x + 3.0f * 1.5f * speed);
        ASSERT_NE(stepUntil([bat] { return !bat->isExecutingSkill(); }, kFramesPerSecond), -1);
        EXPECT_TRUE(bat->isEnabled());
        EXPECT_TRUE(bat->canBeBlocked());
        EXPECT_EQ(bat->getWalkAnimationPrefix(), "");
        EXPECT_FLOAT_EQ(bat->getSpeed(), speed);
        EXPECT_EQ(bat->getHitOffset(), Vec2());
        EXPECT_FLOAT_EQ(bat->getLifeBar()->getPositionY(), barY);
        EXPECT_EQ(traceCount("fly", "land"), 1);
    }

    void buriedRow()
    {
        BQUnit* mole = walker("sample_mole", 10,
                              {Value(skill("buried", {{"cooldown", Value(8)}, {"duration", Value(3)},
                                                      {"decal_in", Value(ValueMap{{"type", Value("sample_hole")}})},
                                                      {"decal_out", Value(ValueMap{{"type", Value("sample_mound")}})},
                                                      {"animation_prefix", Value("under")}}))});
        hurt(mole);
        stepFrames(20);
        auto* buried = ready<BQSkillUnitBuried>(mole, "buried");
        ASSERT_NE(buried, nullptr);
        const float speed = mole->getSpeed();
        stepFrames(1);
        ASSERT_EQ(mole->getCurrentSkill(), buried);
        EXPECT_FALSE(mole->isEnabled());
        EXPECT_FALSE(mole->isActive()) << "never targeted underground";
        EXPECT_EQ(mole->getWalkAnimationPrefix(), "under");
        // By now the going-down animation of about six frames is over and the bar has had time to
        // fade, so the hidden bar and the single hole can be checked together.
        stepFrames(20);
        EXPECT_EQ(barOpacity(mole), 0);
        EXPECT_EQ(countMarked("decals", "hole"), 1);
        const float x = mole->getPositionX();
        // Both conditions are needed: an animation is playing, and the time underground has run
        // out. Together they pick out the coming-up animation and not the one that took the mole
        // down.
        ASSERT_NE(stepUntil([buried] { return buried->isAnimating() && buried->getRemaining() <= 0.0f; },
                            4 * kFramesPerSecond),
                  -1);
        // The position was read some frames into the burial of 3 s, so the bound asks for 2.5 s of
        // walking, 150 points at speed 60, and not for the full three.
        EXPECT_GT(mole->getPositionX(), x + 2.5f * speed) << "it walked on underground";
        EXPECT_EQ(countMarked("decals", "mound"), 1);
        ASSERT_NE(stepUntil([mole] { return !mole->isExecutingSkill(); }, kFramesPerSecond), -1);
        EXPECT_TRUE(mole->isEnabled());
        EXPECT_EQ(mole->getWalkAnimationPrefix(), "");
        EXPECT_FLOAT_EQ(mole->getSpeed(), speed);
        stepFrames(15);
        EXPECT_EQ(barOpacity(mole), 255);
        // A burial of 3 s ends by itself, long before the 15 s at which the watchdog reports, so
        // its error must not appear.
        EXPECT_EQ(errorCount("Error: buried was hang"), 0);
        EXPECT_EQ(traceCount("buried", "finish"), 1);
    }

    // The swamp-monster tower of the bench with its monster and lurker.
    static ValueMap swampTower()
    {
        // Both unit names refer to entries that writeLevelFiles puts in the units file, so a
        // rename has to be made in both places.
        return ValueMap{
            {"type", Value("swamp_monster_level1")},
            {"soldiers", Value(ValueMap{{"type", Value("bench_monster")}, {"max", Value(1)}})},
            {"units", Value(ValueMap{{"units", Value(ValueVector{Value(ValueMap{{"key", Value("bench_lurker")},
                                                                                {"position", bqtest::point(0, 10)}})})}})},
        };
    }
};

using Row = bqtest::KeyRow<BQSkillUnitMovementFamilyGLTest>;
using BQSkillUnitMovementFamilyTableGLTest = bqtest::KeyTable<BQSkillUnitMovementFamilyGLTest>;

TEST_P(BQSkillUnitMovementFamilyTableGLTest, OwnerSituationAndResult)
{
    runRow();
}

using F = BQSkillUnitMovementFamilyGLTest;
// A new movement skill needs a row method on the fixture and an entry here; a method without an
// entry is not played by the table.
INSTANTIATE_TEST_SUITE_P(
    Keys, BQSkillUnitMovementFamilyTableGLTest,
    testing::Values(Row{"move_to_unit", &F::moveToUnitRow}, Row{"launch_movement", &F::launchRow},
                    Row{"teleport_rally", &F::teleportRow}, Row{"dark_call", &F::darkCallRow},
                    Row{"walk_over_path", &F::walkOverPathRow}, Row{"special_walk", &F::specialWalkRow},
                    Row{"swamp_monster_walk", &F::swampMonsterWalkRow}, Row{"walk_side_to_side", &F::sideToSideRow},
                    Row{"fly", &F::flyRow}, Row{"buried", &F::buriedRow}),
    bqtest::KeyRowName());

// --- Edge rows ---

// The search centre moves by the summed offsets, behind the owner when it walks backwards.
TEST_F(BQSkillUnitMovementFamilyGLTest, LeapOffsetsAddUpAheadOrBehindByTheWalkDirection)
{
    // Direction 0 looks ahead and 1 behind: from node 40 the offsets 3 and 3 lead to node 46 or to
    // node 34, at x 422 or 338. The targets at 440 and 320 each lie 18 points beyond their centre.
    struct Case {
        int direction;
        float targetX;
        int centreNode;
    };
    for (const Case& c : {Case{0, 440.0f, 46}, Case{1, 320.0f, 34}}) {
        SCOPED_TRACE(c.direction);
        BQUnit* leaper = walker("sample_leaper", 40, {Value(leap())}, {{"speed", Value(0)}});
        // Set before the first step, since the cleared cooldown lets the skill look for its target
        // in that step.
        leaper->setWalkDirection(c.direction);
        BQUnit* target = post(Vec2(c.targetX, 384.0f));
        auto* jump = ready<BQSkillUnitMoveToUnit>(leaper, "move_to_unit");
        ASSERT_NE(jump, nullptr);
        stepFrames(1);
        ASSERT_EQ(leaper->getCurrentSkill(), jump);
        EXPECT_EQ(jump->getSearchCenter(), pathNode(0, c.centreNode));
        EXPECT_EQ(jump->getFixedTarget()->getUnit(), target);
        // Both cases use the same level, so the first pair has to go before the second is placed;
        // a target left at 440 could still be found. The skill is cancelled first, while its owner
        // and its target are both still there.
        leaper->cancelAllSkills(true);
        target->removeUnit(false);
        leaper->removeUnit(false);
    }
}

// Landing short by more than the distance puts the owner beyond its start, away from the target; a leaper
// without a shadow flies without a copy.
TEST_F(BQSkillUnitMovementFamilyGLTest, ALeapShorterThanItsOffsetLandsBehindTheOwner)
{
    BQUnit* leaper = walker("sample_leaper", 40, {Value(leap())}, {{"speed", Value(0)}});
    // The target is 10 points away and the offset is 20, so the landing is at 390 - 20 = 370, ten
    // points behind the leaper's start at 380.
    post(Vec2(390.0f, 384.0f));
    auto* jump = ready<BQSkillUnitMoveToUnit>(leaper, "move_to_unit");
    ASSERT_NE(jump, nullptr);
    ASSERT_NE(stepUntil([jump] { return jump->getFlight().flying; }, kFramesPerSecond), -1);
    EXPECT_EQ(jump->getFlight().shadowCopy, nullptr);
    EXPECT_EQ(jump->getFlight().landing, Vec2(370.0f, 384.0f));
    ASSERT_NE(stepUntil([jump] { return !jump->getFlight().flying; }, kFramesPerSecond), -1);
    EXPECT_EQ(leaper->getPosition(), Vec2(370.0f, 384.0f));
}

// No end time: both flights land at their first step, on their landing point, with no NaN on the way.
TEST_F(BQSkillUnitMovementFamilyGLTest, FlightsWithoutAnEndTimeLandAtOnce)
{
    // t1 equals t0, so the arc has no length in time, and a division by that length would give NaN
    // or infinity. The finite checks below watch for this in the position and the height.
    const ValueMap noTime{{"t0", Value(0)}, {"t1", Value(0)}, {"g", Value(-200)}, {"step", Value(2)}};
    BQUnit* leaper = walker("sample_leaper", 40, {Value(leap(noTime))}, {{"speed", Value(0)}});
    post(Vec2(440.0f, 384.0f));
    auto* jump = ready<BQSkillUnitMoveToUnit>(leaper, "move_to_unit");
    ASSERT_NE(jump, nullptr);
    int flyingFrames = 0;
    ASSERT_NE(stepUntil(
                  [&] {
                      flyingFrames += jump->getFlight().flying ? 1 : 0;
                      EXPECT_TRUE(finite(leaper->getPosition()) && std::isfinite(leaper->getHeight()));
                      // The wait ends on the trace and not on the flying flag, which is false
                      // before the take-off as well as after the landing and so would end it at
                      // the first look.
                      return traceCount("move_to_unit", "land") == 1;
                  },
                  kFramesPerSecond),
              -1);
    EXPECT_LE(flyingFrames, 1);
    EXPECT_EQ(leaper->getPosition(), Vec2(420.0f, 384.0f));
    EXPECT_FLOAT_EQ(leaper->getHeight(), 0.0f);

    const Vec2 start(300.0f, 200.0f);
    // The divisor of the distance and the lower limit of the end time are both zeroed; the rest of
    // the pack stays as jetpack sets it.
    BQUnit* hero = soldier({Value(jetpack({{"t_interval", Value(0)}, {"t_min", Value(0)}}))}, start);
    auto* launch = dynamic_cast<BQSkillUnitLaunch*>(hero->getSkillByKey("launch_movement"));
    ASSERT_TRUE(hero->moveToRallyPoint(start + Vec2(300.0f, 0.0f), false, false));
    ASSERT_NE(stepUntil(
                  [&] {
                      EXPECT_TRUE(finite(hero->getPosition()) && std::isfinite(hero->getHeight()));
                      return traceCount("launch_movement", "land") == 1;
                  },
                  kFramesPerSecond),
              -1);
    EXPECT_FALSE(launch->getFlight().flying);
    EXPECT_EQ(hero->getPosition(), start + Vec2(300.0f, 0.0f));
    EXPECT_FLOAT_EQ(hero->getHeight(), 0.0f);
}

// t1 = distance / "t_interval", clamped to "t_max", then to "t_min".
TEST_F(BQSkillUnitMovementFamilyGLTest, LaunchEndTimeIsClampedToItsLimits)
{
    // 900 / 300 = 3 is cut to 2, 450 / 300 = 1.5 stays as it is, and 90 / 300 = 0.3 is raised to
    // 0.5.
    struct Case {
        float distance;
        float t1;
    };
    const Vec2 start(100.0f, 200.0f);
    for (const Case& c : {Case{900.0f, 2.0f}, Case{450.0f, 1.5f}, Case{90.0f, 0.5f}}) {
        SCOPED_TRACE(c.distance);
        BQUnit* hero = soldier({Value(jetpack({}, 0))}, start);
        auto* launch = dynamic_cast<BQSkillUnitLaunch*>(hero->getSkillByKey("launch_movement"));
        ASSERT_TRUE(hero->moveToRallyPoint(start + Vec2(c.distance, 0.0f), false, false));
        // Traces add up over the three cases, so the wait asks for more launches than there were
        // and not for a fixed number.
        const int launches = traceCount("launch_movement", "launch");
        ASSERT_NE(stepUntil([&] { return traceCount("launch_movement", "launch") > launches; }, kFramesPerSecond), -1);
        EXPECT_FLOAT_EQ(launch->getFlight().t1, c.t1);
        // A flight that ends no later than its start time (t1 at most 1) lands at once.
        EXPECT_EQ(launch->getFlight().flying, c.t1 > 1.0f);
        // In the two longer cases this cuts off a flight in the air; in the 90-point case the
        // flight is already over. Either way the hero has to end up enabled and on the ground.
        hero->cancelAllSkills(true);
        EXPECT_FALSE(launch->getFlight().flying);
        EXPECT_TRUE(hero->isEnabled()) << "a living owner is back in play";
        EXPECT_FLOAT_EQ(hero->getHeight(), 0.0f);
        hero->removeUnit(false);
    }
}

// A flipped caller puts the called unit on its left, an unflipped one on its right.
TEST_F(BQSkillUnitMovementFamilyGLTest, TheCalledUnitStandsOnTheSideTheCallerFaces)
{
    struct Case {
        float shift;
        bool flipped;
        float offset;
    };
    for (const Case& c : {Case{0.0f, false, 18.0f}, Case{1.0f, true, -18.0f}}) {
        SCOPED_TRACE(c.flipped);
        BQUnit* caller = unit("sample_caller", 1, BQUnit::kStanding, {Value(darkCall(0.1f))}, callerSpot(c.flipped),
                              {{"block_x_position", Value(10)}});
        BQUnit* called = walker("runner", 60, {}, {{"speed", Value(0)}, {"block_x_position", Value(8)}});
        ASSERT_NE(ready<BQSkillUnitDarkCall>(caller, "dark_call"), nullptr);
        // The opponent is set once the called unit has arrived, so it serves as the end of the
        // wait for the call and its teleport.
        ASSERT_NE(stepUntil([caller] { return caller->getOpponent() != nullptr; }, 2 * kFramesPerSecond), -1);
        EXPECT_EQ(caller->isFlippedX(), c.flipped);
        EXPECT_EQ(called->getPosition(), caller->getPosition() + Vec2(c.offset, 0.0f));
        // The two are opponents by now, so the fight is ended before either is removed. The next
        // case then finds neither of them on the road.
        caller->stopFighting();
        called->removeUnit(false);
        caller->removeUnit(false);
    }
}

// The called unit leaving the level during its teleport ends the wait and the skill.
TEST_F(BQSkillUnitMovementFamilyGLTest, ACallWhoseUnitLeavesDuringItsTeleportEnds)
{
    BQUnit* caller = unit("sample_caller", 1, BQUnit::kStanding, {Value(darkCall(5.0f))}, callerSpot(false));
    BQUnit* called = walker("runner", 60, {}, {{"speed", Value(0)}});
    auto* call = ready<BQSkillUnitDarkCall>(caller, "dark_call");
    ASSERT_NE(call, nullptr);
    ASSERT_NE(stepUntil([call] { return call->isWaiting(); }, kFramesPerSecond), -1);
    EXPECT_EQ(caller->getCurrentSkill(), call);
    // No frame is stepped between the removal and the checks: the skill has to learn of the loss
    // at once and not at its next update.
    called->removeUnit(false);
    EXPECT_FALSE(call->isWaiting());
    EXPECT_FALSE(caller->isExecutingSkill());
    EXPECT_EQ(traceCount("dark_call", "lost"), 1);
    EXPECT_EQ(traceCount("dark_call", "finish"), 1);
    // Six seconds run past the teleport of 5 s, so an arrival that was still pending would show up
    // as an opponent.
    stepFrames(6 * kFramesPerSecond);
    EXPECT_EQ(caller->getOpponent(), nullptr);
}

// The first node aimed at lies six nodes ahead of the nearest one.
TEST_F(BQSkillUnitMovementFamilyGLTest, APathWalkAimsSixNodesAheadOfItsNearestNode)
{
    BQUnit* pilgrim = unit("sample_pilgrim", 0, BQUnit::kRallyWalker,
                           {Value(skill("walk_over_path", {{"cooldown", Value(0.5f)}}))}, pathNode(0, 20));
    pilgrim->setMoveTarget(pilgrim->getPosition());
    const bqDataPath nearest = scene()->findNearestPathNode(pathNode(0, 20), 10.0f, true, 200, false, true);
    ASSERT_EQ(nearest.pathIndex, 0);
    ASSERT_NE(stepUntil([pilgrim] { return pilgrim->isMoving(); }, kFramesPerSecond), -1);
    // The same distance as in the backwards row, where five nodes at set-up and one more at the
    // start add up to six.
    EXPECT_EQ(pilgrim->getDestination(), pathNode(nearest.subPathIndex, nearest.nodeIndex + 6));
    EXPECT_FALSE(pilgrim->isFlippedX());
    // Each arrival aims at the next node.
    ASSERT_NE(stepUntil([&] { return pilgrim->getDestination() == pathNode(nearest.subPathIndex, nearest.nodeIndex + 7); },
                        kFramesPerSecond),
              -1);
}

// A cancelled special walk gives back the speed and, on a living unit, the life bar and the shadow.
TEST_F(BQSkillUnitMovementFamilyGLTest, ACancelledSpecialWalkRestoresTheSprinter)
{
    const Vec2 start(300.0f, 200.0f);
    BQUnit* sprinter = soldier({Value(skill("special_walk", {{"min_distance", Value(100)}, {"speed_multiplier", Value(2)},
                                                             {"animation_walk", Value("sprint")},
                                                             {"prevent_moving", Value(true)}}))},
                               start, {{"shadow", Value(shadow())}});
    auto* walk = dynamic_cast<BQSKillUnitSpecialWalk*>(sprinter->getSkillByKey("special_walk"));
    const float speed = sprinter->getSpeed();
    hurt(sprinter);
    ASSERT_TRUE(sprinter->moveToRallyPoint(start + Vec2(300.0f, 0.0f), false, false));
    stepFrames(25);
    EXPECT_FALSE(sprinter->getShadow()->isVisible());
    EXPECT_EQ(barOpacity(sprinter), 0);
    // A new order re-aims the walk under way.
    ASSERT_FALSE(sprinter->moveToRallyPoint(start + Vec2(0.0f, 250.0f), false, false));
    // The order answers false because no new walk begins, yet it is not lost: the destination has
    // changed and the state is still walking.
    EXPECT_EQ(walk->getDestination(), start + Vec2(0.0f, 250.0f));
    EXPECT_EQ(walk->getState(), BQSKillUnitSpecialWalk::kWalking);
    ASSERT_TRUE(sprinter->cancelAllSkills(true));
    EXPECT_EQ(walk->getState(), BQSKillUnitSpecialWalk::kIdle);
    EXPECT_FLOAT_EQ(sprinter->getSpeed(), speed);
    // Speed and state are back as soon as the cancel returns, but the bar has to fade in, so it is
    // read some frames later.
    stepFrames(15);
    EXPECT_EQ(barOpacity(sprinter), 255);
    EXPECT_TRUE(sprinter->getShadow()->isVisible());
}

// Fewer than "safe_nodes_to_exit" nodes left: no take-off.
TEST_F(BQSkillUnitMovementFamilyGLTest, AFlyerNearTheExitNeverTakesOff)
{
    // Counted as in darkCallRow, where node 60 has 40 nodes left, node 70 has 30 and node 71 has
    // 29. The setting is not given here, so the pair pins down the skill's own default limit of
    // 30.
    struct Case {
        int node;
        bool takesOff;
    };
    for (const Case& c : {Case{70, true}, Case{71, false}}) {
        SCOPED_TRACE(c.node);
        BQUnit* bat = walker("sample_bat", c.node, {Value(skill("fly", {{"cooldown", Value(8)}, {"duration", Value(4)}}))},
                             {{"speed", Value(0)}});
        ASSERT_NE(ready<BQSkillUnitFly>(bat, "fly"), nullptr);
        // Half a second is well past the take-off animation of about six frames, so the first bat
        // is up and the second has had 30 frames in which to try.
        stepFrames(kFramesPerSecond / 2);
        EXPECT_EQ(bat->isFlying(), c.takesOff);
        bat->cancelAllSkills(true);
        bat->removeUnit(false);
    }
}

// A flyer killed in the air lands through the cancel, fully restored but for its flying death.
TEST_F(BQSkillUnitMovementFamilyGLTest, AFlyerKilledInTheAirKeepsItsFlyingDeath)
{
    BQUnit* bat = walker("sample_bat", 10, {Value(skill("fly", {{"cooldown", Value(8)}, {"duration", Value(4)},
                                                                {"speed_factor", Value(1.5f)}}))});
    const float speed = bat->getSpeed();
    ASSERT_NE(ready<BQSkillUnitFly>(bat, "fly"), nullptr);
    ASSERT_NE(stepUntil([bat] { return bat->isFlying(); }, kFramesPerSecond), -1);
    // The reference keeps the bat readable for the checks after the kill, whatever the death does
    // to its place in the level.
    bat->retain();
    bat->kill(true, false, BQUnit::DamageCallback());
    EXPECT_FALSE(bat->isFlying());
    EXPECT_TRUE(bat->canBeBlocked());
    EXPECT_FLOAT_EQ(bat->getSpeed(), speed);
    EXPECT_EQ(bat->getWalkAnimationPrefix(), "");
    EXPECT_EQ(bat->getDeathAnimationPrefix(), "fly");
    bat->release();
}

// A burial whose walk and take-down pass 15 s is ended by the watchdog as soon as "buriedOut" starts, once: the
// animation's own end afterwards changes nothing.
TEST_F(BQSkillUnitMovementFamilyGLTest, TheWatchdogEndsAHangingBurialOnce)
{
    // A walk of 14.95 s and about 0.1 s of going down make 15.05 s, just past the watchdog's 15,
    // so it strikes as the coming-up animation starts. The cooldown of 30 s keeps a second burial
    // from adding to the trace counts.
    BQUnit* mole = walker("sample_mole", 10, {Value(skill("buried", {{"cooldown", Value(30)}, {"duration", Value(14.95f)},
                                                                     {"speed_factor", Value(0.5f)},
                                                                     {"animation_prefix", Value("under")}}))},
                          {{"speed", Value(0)}});
    auto* buried = ready<BQSkillUnitBuried>(mole, "buried");
    ASSERT_NE(buried, nullptr);
    const float speed = mole->getSpeed();
    stepFrames(1);
    ASSERT_EQ(mole->getCurrentSkill(), buried);
    EXPECT_FLOAT_EQ(mole->getSpeed(), 0.5f * speed);
    const int ended = stepUntil([mole] { return !mole->isExecutingSkill(); }, 16 * kFramesPerSecond);
    ASSERT_NE(ended, -1);
    // One frame was stepped before the wait, hence the added 1. The 15.05 s come to 903 frames,
    // next to the 904 expected; the tolerance takes up the rounding of the animation's steps.
    EXPECT_NEAR(ended + 1, 15 * kFramesPerSecond + 4, 3) << "right after \"buriedOut\" began";
    EXPECT_EQ(errorCount("Error: buried was hang"), 1);
    EXPECT_EQ(traceCount("buried", "watchdog"), 1);
    // Another second lets the coming-up animation run out, and the trace must still hold a single
    // finish.
    stepFrames(kFramesPerSecond);
    EXPECT_EQ(traceCount("buried", "finish"), 1);
    EXPECT_FLOAT_EQ(mole->getSpeed(), speed);
    EXPECT_TRUE(mole->isEnabled());
    EXPECT_EQ(mole->getWalkAnimationPrefix(), "");
}

// A cancelled burial gives the unit back its place in the fight, its speed, its walk and its life bar.
TEST_F(BQSkillUnitMovementFamilyGLTest, ACancelledBurialRestoresTheMole)
{
    BQUnit* mole = walker("sample_mole", 10, {Value(skill("buried", {{"cooldown", Value(8)}, {"duration", Value(3)},
                                                                     {"speed_factor", Value(2)},
                                                                     {"animation_prefix", Value("under")}}))});
    const float speed = mole->getSpeed();
    hurt(mole);
    ASSERT_NE(ready<BQSkillUnitBuried>(mole, "buried"), nullptr);
    // Half a second in, the going-down animation and the fade of the bar are over and most of the
    // 3 s remain, so the cancel meets the mole on its way underground.
    stepFrames(30);
    ASSERT_FALSE(mole->isEnabled());
    ASSERT_EQ(barOpacity(mole), 0);
    ASSERT_TRUE(mole->cancelAllSkills(true));
    EXPECT_TRUE(mole->isEnabled());
    EXPECT_TRUE(mole->isActive());
    EXPECT_FLOAT_EQ(mole->getSpeed(), speed);
    EXPECT_EQ(mole->getWalkAnimationPrefix(), "");
    stepFrames(15);
    EXPECT_EQ(barOpacity(mole), 255);
    const float x = mole->getPositionX();
    stepFrames(kFramesPerSecond);
    // The plain speed covers about 60 points in a second; half of that is enough to show that the
    // mole is on its way again.
    EXPECT_GT(mole->getPositionX(), x + 30.0f) << "walking again";
}

} // namespace
