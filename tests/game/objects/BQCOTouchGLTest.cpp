/*
 * Checks how a tap travels from the fingers of a touch event to a touchable object: the hit area,
 * the count, the reaction and the skills that hear of it. CountingTouch records its reactions and
 * the count it saw at that moment, which makes the order of the two visible. The tests then put
 * obstacles in the way: a disabled touch, several fingers, overlapping objects, a pending target
 * mode and a paused level. Counts are read straight after a tap, while a skill's start is looked
 * for one frame later.
 */
#include "game/objects/BQCOTouch.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/objects/BQCODemogorgon.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kHere(200, 150);
const Vec2 kAway(600, 600);

// Counts its reactions; taps are counted by the base before onTouch.
class CountingTouch : public BQCOTouch {
public:
    int reactions = 0;
    int countSeen = 0;
    void onTouch() override
    {
        ++reactions;
        // Copied inside the reaction: a count raised only afterwards would be seen here as 0 on
        // the first tap.
        countSeen = getTouchCount();
    }
};

// Waits for a point and takes any.
class AcceptingTarget : public BQGameObject {
public:
    // Returning true accepts the point, which completes the pending mode and uses up the tap.
    bool onTouchTargetPosition(int, const Vec2&, const ValueMap&) override { return true; }
};

class BQCOTouchGLTest : public bqtest::ObjectBench {
protected:
    // A touchable of 8 x 8 points widened by 12 on each side; a demogorgon carries a touchable skill.
    static ValueMap settings(const char* key = "demogorgon")
    {
        return ValueMap{{"key", Value(key)}, {"animations", runAnimation()}, {"touch_offset", Value(12)},
                        {"skills", Value(engine::ValueVector{Value(ValueMap{
                                       {"key", Value("simple_animation")}, {"id", Value("poke")},
                                       {"animation", Value("run")}, {"touchable", Value(true)}})})}};
    }

    // Does by hand what place() does for the game's own keys, since this type exists only in the
    // test. Returns null when init fails.
    CountingTouch* counting(const Vec2& position = kHere)
    {
        auto* object = new CountingTouch();
        // Not yet in the autorelease pool here, so a failed object has to be deleted directly.
        if (!object->init(settings(), position, nullptr, nullptr)) {
            delete object;
            return nullptr;
        }
        object->autorelease();
        scene()->addToEntities(object, 0);
        return object;
    }
};

TEST_F(BQCOTouchGLTest, ADemogorgonCountsTapsAndItsSkillReacts)
{
    auto* object = dynamic_cast<BQCODemogorgon*>(place(settings()));
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isTouchEnabled());
    EXPECT_EQ(object->getTouchCount(), 0);
    tap(kHere);
    stepFrames(1);
    EXPECT_EQ(object->getTouchCount(), 1);
    EXPECT_EQ(traceCount("poke", "start"), 1);
    // The widened area is 8 + 2 * 12 = 32 points across. Ten points off the centre is outside the
    // bare 8 but inside the 32; the 60 of the last tap is beyond both.
    tap(kHere + Vec2(10, -10));
    EXPECT_EQ(object->getTouchCount(), 2) << "the touch offset widens the hit area";
    tap(kHere + Vec2(60, 0));
    EXPECT_EQ(object->getTouchCount(), 2) << "a miss";
}

TEST_F(BQCOTouchGLTest, ADisabledTapLeavesTheCountButTheSkillsAreStillTold)
{
    CountingTouch* object = counting();
    ASSERT_NE(object, nullptr);
    object->setTouchEnabled(false);
    tap(kHere);
    // The count and the reaction need no frame, but the skill's start is read from the trace after
    // one.
    stepFrames(1);
    EXPECT_EQ(object->getTouchCount(), 0);
    EXPECT_EQ(object->reactions, 0);
    EXPECT_EQ(traceCount("poke", "start"), 1) << "the skill heard of the touch";
    object->setTouchEnabled(true);
    tap(kHere);
    EXPECT_EQ(object->reactions, 1);
    EXPECT_EQ(object->countSeen, 1) << "the count is raised before onTouch";
}

TEST_F(BQCOTouchGLTest, OnlyTheFirstFingerOfAnEventIsTestedAndOnlyWhereItEnds)
{
    CountingTouch* object = counting();
    ASSERT_NE(object, nullptr);
    struct Case {
        const char* what;
        Vec2 down;
        std::vector<Vec2> up;
        int counted;
    };
    // The count follows the first point of the lifting event alone: where a finger went down and
    // where a second one lifts make no difference.
    const Case cases[] = {
        {"second finger on it", kAway, {kAway, kHere}, 0},
        {"first finger on it", kAway, {kHere, kAway}, 1},
        {"begun outside, ended inside", kAway, {kHere}, 1},
        {"begun inside, ended outside", kHere, {kAway}, 0},
    };
    for (const Case& c : cases) {
        // The cases share one object, so each is measured as a difference from the count before
        // it.
        const int before = object->getTouchCount();
        // One touch-down point for each finger that will be lifted, so both events carry the same
        // number of fingers.
        std::vector<Vec2> down(c.up.size(), c.down);
        fingers(true, down);
        fingers(false, c.up);
        EXPECT_EQ(object->getTouchCount() - before, c.counted) << c.what;
    }
}

TEST_F(BQCOTouchGLTest, OverlappingObjectsBothReactUnlessAPendingTargetModeTakesTheTap)
{
    CountingTouch* front = counting();
    // Shifted by 4 points, less than the 12 of the touch offset, so that one tap at kHere lies in
    // both areas.
    CountingTouch* back = counting(kHere + Vec2(4, 4));
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    tap(kHere);
    EXPECT_EQ(front->reactions, 1);
    EXPECT_EQ(back->reactions, 1) << "the event is never stopped";

    auto* waiting = new AcceptingTarget();
    ASSERT_TRUE(waiting->initEmpty());
    waiting->autorelease();
    // A pending mode is good for one tap: the accepted point sets the kind back to kNone, and the
    // next tap reaches the objects again.
    BQTouchTarget::getInstance()->set(BQTouchTarget::kPoint, waiting, ValueMap());
    tap(kHere);
    EXPECT_EQ(front->reactions, 1) << "the mode took the tap";
    EXPECT_EQ(back->reactions, 1);
    EXPECT_EQ(BQTouchTarget::getInstance()->getKind(), BQTouchTarget::kNone);
    tap(kHere);
    EXPECT_EQ(front->reactions, 2) << "no mode pending: the same tap reaches them";
    EXPECT_EQ(back->reactions, 2);
}

TEST_F(BQCOTouchGLTest, APausedLevelIgnoresTapsAndFreezesReactions)
{
    CountingTouch* object = counting();
    ASSERT_NE(object, nullptr);
    bool fired = false;
    object->runAction(BQUtils::delayedCallback([&fired] { fired = true; }, 0.5f));
    scene()->pauseGame(false, true);
    tap(kHere);
    // Twice the 30 frames the callback needs, so it would have fired had its time run on during
    // the pause.
    stepFrames(60);
    EXPECT_EQ(object->getTouchCount(), 0);
    EXPECT_FALSE(fired) << "timers stand still";
    scene()->resumeGame(false);
    // The full 0.5 s is still to run after the pause: 30 frames and one to spare.
    stepFrames(31);
    EXPECT_TRUE(fired);
    tap(kHere);
    EXPECT_EQ(object->getTouchCount(), 1);
}

} // namespace
