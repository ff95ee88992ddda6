/*
 * Checks an object that shows itself from time to time, can be tapped while it shows, and then
 * hides or goes. One cycle is the cooldown, the showing of 1 s and a closing animation of 0.5 s,
 * which is "caught" after a tap and "fade" without one. The tests measure these parts in frames
 * with stepUntil(), each count starting where the last one stopped. Place and flip are drawn anew
 * for each showing.
 */
#include "game/objects/BQCOTouchOnEvents.h"

#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <set>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

const Vec2 kTouchSpot(200, 150);
constexpr int kTouchStepsPerSecond = 60;

// "show" 1 s, "caught" and "fade" 0.5 s.
class BQCOTouchOnEventsGLTest : public bqtest::ObjectBench {
protected:
    BQCOTouchOnEvents* ghost(ValueMap extra)
    {
        ValueMap settings{{"key", Value("touch_on_event")},
                          {"animations", animations({{"show", "bench_run"}, {"caught", "bench_short"},
                                                     {"fade", "bench_short"}})},
                          {"touch_offset", Value(12)},
                          {"cooldown", Value(2)},
                          {"animation_on_event", Value("show")},
                          {"animation_end", Value("caught")},
                          {"animation_not_touch", Value("fade")},
                          {"achievements_on_touch", Value(kAchievementA)}};
        // A test's entry replaces the default of the same key.
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        auto* object = dynamic_cast<BQCOTouchOnEvents*>(place(settings, kTouchSpot));
        EXPECT_NE(object, nullptr);
        return object;
    }
};

TEST_F(BQCOTouchOnEventsGLTest, ACooldownAloneIsTheExactPauseAndUntappedShowingsRepeat)
{
    BQCOTouchOnEvents* object = ghost({});
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(object->isVisible());
    EXPECT_FALSE(object->isTouchEnabled());
    // The limit of 3 s leaves room beyond the 2 s cooldown, so a late showing is reported with its
    // real frame.
    int showAt = stepUntil([&] { return object->isVisible(); }, 3 * kTouchStepsPerSecond);
    EXPECT_NEAR(showAt, 2 * kTouchStepsPerSecond, 1);
    EXPECT_TRUE(object->isTouchEnabled());
    // 1 s of showing, 0.5 s of fading, then hidden for exactly 2 s.
    EXPECT_NEAR(stepUntil([&] { return !object->isVisible(); }, 2 * kTouchStepsPerSecond), 90, 2);
    EXPECT_FALSE(object->isTouchEnabled());
    // Counting starts in the frame the object was hidden, so the fade is not part of the 120
    // frames expected here.
    showAt = stepUntil([&] { return object->isVisible(); }, 3 * kTouchStepsPerSecond);
    EXPECT_NEAR(showAt, 2 * kTouchStepsPerSecond, 1);
    EXPECT_EQ(object->getPosition(), kTouchSpot) << "no random positions: where the level placed it";
    EXPECT_EQ(achievementProgress(kAchievementA), 0);
}

TEST_F(BQCOTouchOnEventsGLTest, ThreeTapsInOneShowingGiveOneProgressAndRemoveOnTouchEndsIt)
{
    BQCOTouchOnEvents* object = ghost({{"remove_on_touch", Value(true)},
                                       {"end_sound", Value(ValueVector{Value(ValueMap{{"id", Value("caught")}})})}});
    ASSERT_NE(object, nullptr);
    // Stops the test if no showing came, as the taps below would then hit nothing.
    ASSERT_GT(stepUntil([&] { return object->isVisible(); }, 3 * kTouchStepsPerSecond), 0);
    for (int i = 0; i < 3; ++i) {
        tap(kTouchSpot);
        stepFrames(5);
    }
    EXPECT_EQ(object->getTouchCount(), 3) << "touch stays on through the showing";
    EXPECT_TRUE(object->isTouched());
    // The three taps used 15 of the showing's 60 frames. The 45 left and the 30 of "caught" make
    // 75: a tap does not cut the showing short.
    EXPECT_NEAR(framesUntilRemoved(object, 2 * kTouchStepsPerSecond), 60 - 15 + 30, 3);
    EXPECT_EQ(achievementProgress(kAchievementA), 1);
    // Three taps, one sound: it goes with the end of the showing and not with each tap.
    EXPECT_EQ(sounds().played, std::vector<std::string>{"caught"});
}

TEST_F(BQCOTouchOnEventsGLTest, RandomPlacesAndFlipsAreDrawnPerShowing)
{
    const ValueVector places{bqtest::point(100, 100), bqtest::point(300, 100), bqtest::point(500, 100)};
    BQCOTouchOnEvents* object = ghost({{"random_positions", Value(places)}, {"random_flip", Value(true)},
                                       {"cooldown", Value(0)}, {"set_first_frame_on_event", Value(true)}});
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isVisible()) << "it rests on the first frame between showings";
    std::set<float> xs;
    std::set<bool> flips;
    for (int showing = 0; showing < 12; ++showing) {
        // Without a cooldown a cycle is 60 + 30 = 90 frames, so steps of 91 bring each sample into
        // a new showing.
        stepFrames(91);
        xs.insert(object->getPositionX());
        flips.insert(object->isFlippedX());
    }
    // Equality also rules out any place outside the list, such as kTouchSpot, where the object was
    // put.
    EXPECT_EQ(xs, (std::set<float>{100, 300, 500}));
    EXPECT_EQ(flips.size(), 2u);
}

} // namespace
