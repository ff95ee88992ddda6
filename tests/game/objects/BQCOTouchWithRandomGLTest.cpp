/*
 * Checks an object that idles for a randomly drawn pause, plays a random animation between, and
 * answers taps with a reaction or, at the configured count, with its event. The event plays its
 * own sound and animation, and progress is given when that animation ends. Afterwards a repeatable
 * object starts its count again, while a one-time object goes on idling and takes no more taps.
 * The tests step past each animation before the next tap, since touch is off while one of these
 * plays.
 */
#include "game/objects/BQCOTouchWithRandom.h"

#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kRandomSpot(200, 150);

// "idle" 0.5 s, "wiggle" and "tap" 0.5 s, "wake" 1 s.
class BQCOTouchWithRandomGLTest : public bqtest::ObjectBench {
protected:
    BQCOTouchWithRandom* totem(ValueMap extra)
    {
        ValueMap settings{{"key", Value("touch_with_random")},
                          {"animations", animations({{"idle", "bench_short"}, {"wiggle", "bench_short"},
                                                     {"tap", "bench_short"}, {"wake", "bench_run"}})},
                          {"touch_offset", Value(12)},
                          {"animation_idle", Value("idle")},
                          {"animation_random", Value("wiggle")},
                          {"animation_on_touch", Value("tap")},
                          {"animation_on_end", Value("wake")},
                          {"min_cooldown", Value(2.0f)},
                          {"max_cooldown", Value(4.0f)},
                          {"touch_sound", Value(engine::ValueVector{Value(ValueMap{{"id", Value("tap_sound")}})})},
                          {"end_sound", Value(engine::ValueVector{Value(ValueMap{{"id", Value("end_sound")}})})},
                          {"achievements_on_touch", Value(kAchievementA)}};
        // A test's entry replaces the default of the same key.
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        auto* object = dynamic_cast<BQCOTouchWithRandom*>(place(settings, kRandomSpot));
        EXPECT_NE(object, nullptr);
        return object;
    }
    int played(const std::string& name) const
    {
        return static_cast<int>(std::count(sounds().played.begin(), sounds().played.end(), name));
    }
};

TEST_F(BQCOTouchWithRandomGLTest, OneTapOrNoneConfiguredMakesTheEventAtOnce)
{
    // An empty Value stands for a setting that is left out altogether; it has to act like a count
    // of 1.
    for (const Value& touches : {Value(1), Value()}) {
        ValueMap extra;
        if (touches.getType() != Value::Type::NONE) extra["touches_for_event"] = touches;
        // Progress and played sounds carry over from the first round to the second, so both are
        // compared with their values before the tap.
        const int before = achievementProgress(kAchievementA);
        const int ends = played("end_sound");
        BQCOTouchWithRandom* object = totem(extra);
        ASSERT_NE(object, nullptr);
        tap(kRandomSpot);
        stepFrames(1);
        EXPECT_EQ(played("tap_sound"), 0);
        EXPECT_EQ(played("end_sound"), ends + 1);
        EXPECT_EQ(shownAnimation(object), "bench_run") << "the end animation";
        EXPECT_EQ(achievementProgress(kAchievementA), before) << "progress comes when the end animation ends";
        // 61 frames after the tap, just past the 60 of the end animation.
        stepFrames(60);
        EXPECT_EQ(achievementProgress(kAchievementA), before + 1);
        // The next round places its object on the same spot; this one would take that tap too.
        object->removeFromParentAndCleanup(true);
    }
}

TEST_F(BQCOTouchWithRandomGLTest, ARepeatableEventNeedsItsTapsAgainAndTapsDuringAReactionAreIgnored)
{
    BQCOTouchWithRandom* object = totem({{"touches_for_event", Value(3)}});
    ASSERT_NE(object, nullptr);
    const int before = achievementProgress(kAchievementA);
    // The second round shows that the event left nothing behind: the count starts from zero and
    // touch is on again.
    for (int round = 1; round <= 2; ++round) {
        tap(kRandomSpot);
        EXPECT_FALSE(object->isTouchEnabled()) << "a reaction plays";
        // Made in the same frame as the tap before, so it falls into the reaction.
        tap(kRandomSpot);
        EXPECT_EQ(object->getTapCounter(), 1) << "ignored during the reaction";
        stepFrames(32);
        EXPECT_TRUE(object->isTouchEnabled());
        tap(kRandomSpot);
        stepFrames(32);
        tap(kRandomSpot);
        // Reaching the count resets it at once, before the end animation has played.
        EXPECT_EQ(object->getTapCounter(), 0) << "the third tap made the event";
        stepFrames(62);
        EXPECT_EQ(achievementProgress(kAchievementA), before + round);
        EXPECT_TRUE(object->isTouchEnabled()) << "a repeatable event takes taps again";
        EXPECT_FALSE(object->isEventDone());
    }
    // Two reactions in each of two rounds. The tap that completes the count plays the end sound in
    // place of the tap sound.
    EXPECT_EQ(played("tap_sound"), 4);
    EXPECT_EQ(played("end_sound"), 2);
}

TEST_F(BQCOTouchWithRandomGLTest, AOneTimeEventLeavesItIdlingForEverDeafToTaps)
{
    BQCOTouchWithRandom* object = totem({{"touches_for_event", Value(1)}, {"one_time_event", Value(true)}});
    ASSERT_NE(object, nullptr);
    tap(kRandomSpot);
    // Past the 1 s end animation, after which a repeatable object would have touch on again.
    stepFrames(62);
    EXPECT_TRUE(object->isEventDone());
    EXPECT_FALSE(object->isTouchEnabled());
    // 300 frames are 5 s, longer than the longest pause of 4 s, so at least one whole pause is
    // watched.
    const std::vector<std::string> shown = stepWatchingAnimations(object, 300);
    EXPECT_EQ(shown, std::vector<std::string>{"bench_short"}) << "the idle animation only";
    tap(kRandomSpot);
    // Still the one tap that made the event; the later one is not even counted.
    EXPECT_EQ(object->getTouchCount(), 1);
}

TEST_F(BQCOTouchWithRandomGLTest, TheIdleRepeatsCoverTheDrawnPauseAndACycleOfNoLengthStillTurns)
{
    BQCOTouchWithRandom* object = totem({});
    ASSERT_NE(object, nullptr);
    // 2 to 4 s of a 0.5 s idle animation: 4 to 8 loops.
    EXPECT_GE(object->getIdleRepeats(), 4);
    EXPECT_LE(object->getIdleRepeats(), 8);

    // With no animation and no pause there is no length to divide by; the repeats are then held at
    // 1.
    BQCOTouchWithRandom* still = totem({{"animation_idle", Value("")}, {"animation_random", Value("")},
                                        {"min_cooldown", Value(0)}, {"max_cooldown", Value(0)}});
    ASSERT_NE(still, nullptr);
    // A cycle that restarted itself within the same frame would never return from this call.
    stepFrames(5);
    EXPECT_EQ(still->getIdleRepeats(), 1);
    EXPECT_EQ(still->getParent() != nullptr, true) << "the empty cycle turns once a frame without hanging";
}

} // namespace
