/*
 * Runs the unit animation skill step by step on a test bench and checks when it acts, when it
 * finishes and which animation the owner shows. The fixture registers animations of known length,
 * puts an owner with one configured skill at a fixed point, and can place a target at a chosen
 * angle around it. A test starts the skill by hand, advances the bench in steps of 1/60 s, and
 * then reads the recorded trace or the state of skill and owner. Expected numbers are therefore
 * step counts: seconds times 60, measured from the skill's first trace event.
 */
#include "game/skills/BQSkillUnitAnimation.h"

#include "engine/scene/AnimationCache.h"
#include "engine/scene/Animation.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQTarget.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

using Events = std::vector<std::pair<std::string, int>>;

// targetAtAngle measures from this point, so owner and target must both use it for the tested
// angles to hold.
const Vec2 kOwnerAt(500.0f, 300.0f);

// Animations with their own lengths: "attack" 4 x 0.3 s = 1.2 s, "strike" 6 x 0.033 s, "intro" 3 x 0.2 s,
// "loop" 2 x 0.25 s, "end" 2 x 0.1 s, the direction animations 1 x 0.1 s.
class BQSkillUnitAnimationGLTest : public bqtest::SkillBench {
protected:
    void SetUp() override
    {
        SkillBench::SetUp();
        timed("idle", 1, 0.1f);
        timed("attack", 4, 0.3f);
        // Not set through timed, so it keeps the delay that addAnimation gives it; the frame-based
        // expectations (action at 6, finish at 12) rest on 6 x 0.033 s, about 0.2 s.
        addAnimation("strike", 6);
        timed("intro", 3, 0.2f);
        timed("loop", 2, 0.25f);
        timed("end", 2, 0.1f);
        for (const char* name : {"up", "down", "lateral", "upL", "upR"}) timed(name, 1, 0.1f);
    }

    // Registers the animation first and then changes its delay through the cache, because the
    // lookup by name finds nothing until addAnimation has run.
    void timed(const std::string& name, int frames, float delay)
    {
        addAnimation(name, frames);
        engine::AnimationCache::getInstance()->getAnimation(name)->setDelayPerUnit(delay);
    }

    // A standing unit with the skill (id "anim", started by hand).
    BQSkillUnitAnimation* skillOn(ValueMap settings, BQUnit** ownerOut = nullptr)
    {
        settings["key"] = Value("unit_animation");
        settings["id"] = Value("anim");
        settings["type"] = Value(2);
        // A test may bring its own cooldown; otherwise 10 s applies, the base figure for the
        // cooldown checks further down.
        if (!BQUtils::hasValue(settings, "cooldown")) settings["cooldown"] = Value(10);
        // The names repeat the eleven animations made in SetUp. An animation added for a new test
        // belongs in both places.
        BQUnit* owner = placeUnit(withSkills(withAnimations({{"type", Value("bench_owner")}, {"army_type", Value(1)},
                                                             {"health", Value(100)}, {"walk_type", Value(2)}},
                                                            {"idle", "attack", "strike", "intro", "loop", "end", "up",
                                                             "down", "lateral", "upL", "upR"}),
                                             ValueVector{Value(settings)}),
                                  kOwnerAt);
        EXPECT_NE(owner, nullptr);
        if (ownerOut != nullptr) *ownerOut = owner;
        // The cast gives null when the "unit_animation" key did not produce this skill class or
        // the id is not found.
        return dynamic_cast<BQSkillUnitAnimation*>(owner->getSkill("anim"));
    }

    // The angle runs counterclockwise from the positive x axis at a distance of 100: 90 degrees
    // gives (500, 400), 180 degrees gives (400, 300).
    BQUnit* targetAtAngle(float degrees)
    {
        const float radians = degrees * 3.14159265f / 180.0f;
        return placeUnit({{"type", Value("bench_target")}, {"army_type", Value(0)}, {"health", Value(100)},
                          {"walk_type", Value(2)}},
                         kOwnerAt + Vec2(100.0f * std::cos(radians), 100.0f * std::sin(radians)));
    }

    // Starts the skill and steps; each event of the skill with its step counted from the start.
    Events run(BQSkill* skill, int frames, const std::function<void(int)>& onFrame = nullptr)
    {
        // Drops events of earlier runs, so a skill started several times in one test is counted
        // afresh each time.
        clearTrace();
        skill->getOwner()->startOrQueueSkill(skill);
        for (int frame = 1; frame <= frames; ++frame) {
            stepFrames(1);
            // Called after the step, with frame counting from 1, so whatever the callback changes
            // takes effect in the following step at the earliest.
            if (onFrame) onFrame(frame);
        }
        Events events;
        int first = -1;
        for (const BQSkillTraceEntry& entry : trace()) {
            // skillOn gives each skill the id "anim", so this filter separates other skills on the
            // bench but not two owners built by skillOn; an earlier owner's skill should be done
            // before the next run.
            if (entry.skillId != skill->getId()) continue;
            // The skill's first event becomes step 0. If the skill left no event, the result is
            // empty.
            if (first < 0) first = static_cast<int>(entry.frame);
            events.emplace_back(entry.event, static_cast<int>(entry.frame) - first);
        }
        return events;
    }

    static std::vector<int> framesOf(const Events& events, const std::string& event)
    {
        std::vector<int> frames;
        for (const auto& entry : events) {
            if (entry.first == event) frames.push_back(entry.second);
        }
        return frames;
    }
};

// Steps of 1/60 s from the start; one step of slack for the frame in which an action's time runs out.
void expectNear(const std::vector<int>& actual, const std::vector<int>& expected)
{
    // A size mismatch leaves this helper alone, not the calling test, and keeps the loop from
    // reading past the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1) << "entry " << i;
}

TEST_F(BQSkillUnitAnimationGLTest, EachFormActsAndFinishesOnItsOwnTime)
{
    // One configuration with its expected result: the steps of the "action" events, the step of
    // the single "finish", and the animations in order of appearance without "idle". Example: an
    // intro of 0.6 s is 36 steps, so the action moves from 30 to 66 and the finish from 72 to 108.
    struct Row {
        const char* name;
        ValueMap settings;
        std::vector<int> actions;
        int finish;
        std::vector<std::string> shown;
    };
    const Row rows[] = {
        {"time-based: 0.5 s into a 1.2 s animation", {{"animation_start", Value("attack")}, {"action_time", Value(0.5f)}},
         {30}, 72, {"attack"}},
        {"frame-based: the action when frame 3 shows", {{"animation_start", Value("strike")}, {"action_frame", Value(3)}},
         {6}, 12, {"strike"}},
        {"first time: the intro, then the animation", {{"animation_start", Value("attack")}, {"action_time", Value(0.5f)},
                                                        {"animation_first_time", Value("intro")}},
         {66}, 108, {"intro", "attack"}},
        {"three loop cycles, then the end", {{"animation_loop", Value("loop")}, {"animation_end", Value("end")},
                                             {"loop_time", Value(3)}, {"action_time", Value(0.1f)}},
         {6, 36, 66}, 102, {"loop", "end"}},
        {"the loop held 2 s after the start animation", {{"animation_start", Value("attack")}, {"animation_loop", Value("loop")},
                                                         {"animation_end", Value("end")}, {"loop_duration", Value(2)},
                                                         {"action_time", Value(0.5f)}},
         {30}, 204, {"attack", "loop", "end"}},
        {"loop_time 0 ends at the first call", {{"animation_loop", Value("loop")}, {"action_time", Value(0.1f)}}, {}, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BQSkillUnitAnimation* skill = skillOn(row.settings);
        ASSERT_NE(skill, nullptr);
        std::vector<std::string> shown;
        // 240 steps cover the longest row: 72 for the start animation, 120 for the held loop and
        // 12 for the end make 204.
        const Events events = run(skill, 240, [&](int) {
            const std::string name = shownAnimation(skill->getOwner());
            // Equal neighbours collapse into one entry, so three cycles of "loop" appear once in
            // the list.
            if (!name.empty() && name != "idle" && (shown.empty() || shown.back() != name)) shown.push_back(name);
        });
        expectNear(framesOf(events, "action"), row.actions);
        expectNear(framesOf(events, "finish"), {row.finish});
        EXPECT_EQ(shown, row.shown);
        EXPECT_EQ(skill->getOwner()->getCurrentSkill(), nullptr);
        // The next row places its own owner at the same point.
        skill->getOwner()->removeFromParent();
    }
}

TEST_F(BQSkillUnitAnimationGLTest, TheFirstTimeAnimationLengthensTheCooldownOnceAndComesBackAfterACancel)
{
    BQSkillUnitAnimation* skill = skillOn({{"animation_start", Value("attack")}, {"action_time", Value(0.5f)},
                                           {"animation_first_time", Value("intro")}});
    skill->getOwner()->startOrQueueSkill(skill);
    // Read before any step, so nothing has run off the cooldown yet and the tolerance can be
    // tight.
    EXPECT_NEAR(skill->getRemainingCooldown(), 10.6f, 0.001f) << "10 s and the 0.6 s intro";
    // Intro and attack need 36 + 72 = 108 steps, so the skill is over by 120.
    stepFrames(120);
    ASSERT_EQ(skill->getOwner()->getCurrentSkill(), nullptr);

    // The action at 30 instead of 66 shows that the intro was left out. The start by hand is
    // expected to work although cooldown remains.
    expectNear(framesOf(run(skill, 80), "action"), {30});
    EXPECT_NEAR(skill->getRemainingCooldown(), 10.0f - 80.0f / 60.0f, 0.02f) << "no intro the second time";

    skill->getOwner()->startOrQueueSkill(skill);
    stepFrames(5);
    // Five steps lie well inside the 36-step intro, so the cancel hits it before it is complete;
    // the next run must play it again and act at 66.
    ASSERT_TRUE(skill->cancel(false));
    expectNear(framesOf(run(skill, 80), "action"), {66});
}

TEST_F(BQSkillUnitAnimationGLTest, ALostTargetEndsTheCyclesAfterTheCurrentOne)
{
    BQSkillUnitAnimation* skill = skillOn({{"animation_loop", Value("loop")}, {"animation_end", Value("end")},
                                           {"loop_time", Value(3)}, {"action_time", Value(0.1f)},
                                           {"loop_end_on_lost_target", Value(true)}});
    // The flag is set at step 10, inside the first 30-step cycle. That cycle still runs out, then
    // the 12-step end follows, giving 42; with the target kept, three cycles would finish at 102.
    const Events events = run(skill, 150, [&](int frame) {
        if (frame == 10) skill->setTargetLost(true);
    });
    expectNear(framesOf(events, "action"), {6});
    expectNear(framesOf(events, "finish"), {42});
    EXPECT_FALSE(skill->isTargetLost()) << "the end clears the flag";
}

TEST_F(BQSkillUnitAnimationGLTest, TheDirectionOfTheTargetPicksTheAnimation)
{
    const ValueMap entry{{"animation_start", Value("up")}, {"action_time", Value(0.05f)}};
    ValueMap angles;
    // Each direction key gets an entry that plays the animation of the same name, so the name on
    // screen reveals which entry was picked.
    for (const char* key : {"up", "down", "lateral"}) {
        ValueMap e = entry;
        e["animation_start"] = Value(key);
        angles[key] = Value(e);
    }
    // Both ranges contain 180, and the row for 180 degrees expects "up", the first of them.
    const ValueVector table{Value(ValueMap{{"from", Value(0)}, {"to", Value(180)}, {"animation", Value("up")}}),
                            Value(ValueMap{{"from", Value(180)}, {"to", Value(360)}, {"animation", Value("down")}})};
    struct Row {
        float degrees;
        bool withTable;
        const char* expected;
        bool flipped;
    };
    const Row rows[] = {{90, false, "up", true},      {35, false, "lateral", false}, {145, false, "lateral", true},
                        {210, false, "lateral", true}, {300, false, "down", false},   {180, true, "up", true},
                        {270, true, "down", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.degrees);
        ValueMap settings{{"angle_animation", Value(angles)}, {"flip_toward_target", Value(true)}};
        if (row.withTable) settings["angles"] = Value(table);
        BQSkillUnitAnimation* skill = skillOn(settings);
        BQUnit* target = targetAtAngle(row.degrees);
        skill->setFixedTarget(BQTarget::create(target));
        skill->getOwner()->startOrQueueSkill(skill);
        // The direction animations last 6 steps, so after 2 the picked one is still on screen; the
        // 20 steps below let it run out.
        stepFrames(2);
        EXPECT_EQ(skill->getAngleAnimation(), row.expected);
        EXPECT_EQ(shownAnimation(skill->getOwner()), row.expected);
        // A target straight above or below sits at the owner's x: the owner faces left.
        EXPECT_EQ(skill->getOwner()->isFlippedX(), row.flipped);
        stepFrames(20);
        skill->getOwner()->removeFromParent();
        target->removeFromParent();
    }
}

TEST_F(BQSkillUnitAnimationGLTest, SidesAlternateAndNoTargetKeepsTheLastDirection)
{
    // The keys join direction and side: "up" with "L" gives "upL". Neither plain "up" nor other
    // directions have an entry here.
    const ValueMap angles{{"upL", Value(ValueMap{{"animation_start", Value("upL")}})},
                          {"upR", Value(ValueMap{{"animation_start", Value("upR")}})}};
    BQUnit* owner = nullptr;
    BQSkillUnitAnimation* skill =
        skillOn({{"angle_animation", Value(angles)}, {"sides", Value(ValueVector{Value("L"), Value("R")})},
                 {"set_last_angle", Value(true)}},
                &owner);
    ASSERT_EQ(skill->getSideIndex(), 0);
    skill->setFixedTarget(BQTarget::create(targetAtAngle(90)));
    owner->startOrQueueSkill(skill);
    stepFrames(2);
    EXPECT_EQ(shownAnimation(owner), "upL");
    EXPECT_EQ(owner->getIdleAnimationSuffix(), "Up");
    stepFrames(20);

    // The side is set by hand, so the second start must take "R" whatever the first left behind.
    // With the direction kept from before, the key becomes "upR".
    skill->setSideIndex(1);
    skill->setFixedTarget(nullptr);
    owner->startOrQueueSkill(skill);
    stepFrames(2);
    EXPECT_EQ(skill->getAngleAnimation(), "up") << "without a target the last direction stays";
    EXPECT_EQ(shownAnimation(owner), "upR");
}

TEST_F(BQSkillUnitAnimationGLTest, AnEmptyRandomListPlaysThePlainKeys)
{
    BQSkillUnitAnimation* skill = skillOn({{"animation_random", Value(ValueVector{})},
                                           {"animation_start", Value("strike")}, {"action_frame", Value(3)}});
    const Events events = run(skill, 30);
    expectNear(framesOf(events, "action"), {6});
    expectNear(framesOf(events, "finish"), {12});

    // A list with a single entry makes the random pick predictable: 0.2 s gives the action at 12,
    // and the full attack ends at 72.
    BQSkillUnitAnimation* picked = skillOn({{"animation_random", Value(ValueVector{Value(ValueMap{
                                                {"animation_start", Value("attack")}, {"action_time", Value(0.2f)}})})}});
    const Events pickedEvents = run(picked, 90);
    expectNear(framesOf(pickedEvents, "action"), {12});
    expectNear(framesOf(pickedEvents, "finish"), {72});
}

TEST_F(BQSkillUnitAnimationGLTest, TheClosingAnimationWaitsItsDelayAndOnlyForTheCurrentSkill)
{
    BQSkillUnitAnimation* skill = skillOn({{"animation_start", Value("attack")}, {"action_time", Value(0.1f)},
                                           {"animation_end", Value("end")}, {"delay_to_end", Value(0.5f)}});
    skill->playOutAnimation();
    EXPECT_TRUE(trace().empty()) << "not current: nothing";
    // The call at step 10 comes after the action at 6 and cuts the attack short: 10 + 30 + 12 =
    // 52, while the attack alone would last 72.
    const Events events = run(skill, 90, [&](int frame) {
        if (frame == 10) skill->playOutAnimation();
    });
    // Called at step 10: 0.5 s later the end animation (0.2 s), then finish.
    expectNear(framesOf(events, "finish"), {52});
}

} // namespace
