/*
 * Taps a placed object and checks which tap animation, sounds, achievement progress and removal
 * follow, with animation times counted in frames at 60 to the second. Each test hands drum() its
 * own settings, which are laid over a shared set, and then taps at the one spot where objects are
 * placed. Taps have to be spaced past the reaction before them, or they are ignored; tapAll() does
 * that spacing. The tap that completes the count starts the end animation, and progress is looked
 * for once that has run.
 */
#include "game/objects/BQCOTouchEvents.h"

#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

const Vec2 kHere(200, 150);

ValueVector soundList(const std::vector<std::string>& ids)
{
    ValueVector list;
    for (const std::string& id : ids) list.emplace_back(ValueMap{{"id", Value(id)}});
    return list;
}

// "idle" 0.5 s, the hits 0.5 s, "burst" 1 s.
class BQCOTouchEventsGLTest : public bqtest::ObjectBench {
protected:
    BQCOTouchEvents* drum(ValueMap extra)
    {
        ValueMap settings{{"key", Value("touch")},
                          {"animations", animations({{"idle", "bench_short"}, {"hita", "bench_short"},
                                                     {"hitb", "bench_short"}, {"hitc", "bench_short"},
                                                     {"hitd", "bench_short"}, {"burst", "bench_run"}})},
                          {"touch_offset", Value(12)},
                          {"animation_idle", Value("idle")},
                          {"animation_on_end", Value("burst")},
                          {"touch_sound", Value(soundList({"tap"}))},
                          {"end_sound", Value(soundList({"end"}))},
                          {"achievements_on_touch", Value(ValueVector{Value(kAchievementA), Value(kAchievementB)})}};
        // Assignment through the index lets a test's entry replace the default of the same key,
        // where insert would keep the default.
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        auto* object = dynamic_cast<BQCOTouchEvents*>(place(settings, kHere));
        // An ASSERT cannot stand in a function that returns a value, so a failed cast comes back
        // as null and each test has to assert on it before use.
        EXPECT_NE(object, nullptr);
        return object;
    }
    // Taps, each after the reaction before it has ended: the tap animation each tap chose.
    std::vector<std::string> tapAll(BQCOTouchEvents* object, int taps)
    {
        std::vector<std::string> chosen;
        for (int i = 0; i < taps; ++i) {
            tap(kHere);
            chosen.push_back(object->getCurrentTapAnimation());
            // The 0.5 s reaction takes 30 frames; two more put the next tap safely after it.
            stepFrames(32);
        }
        return chosen;
    }
};

TEST_F(BQCOTouchEventsGLTest, TheTapAnimationFollowsTheListRule)
{
    const ValueVector three{Value("hita"), Value("hitb"), Value("hitc")};
    const ValueVector four{Value("hita"), Value("hitb"), Value("hitc"), Value("hitd")};
    struct Case {
        Value list;
        std::vector<std::string> expected;
    };
    // Four taps are made in each case. A list of three names gives two of them and then empty
    // names, a list of four gives three: the last entry is not reached. A single string serves
    // every tap, and an empty list gives none.
    const Case cases[] = {
        {Value(three), {"hita", "hitb", "", ""}},
        {Value(four), {"hita", "hitb", "hitc", ""}},
        {Value("hitb"), {"hitb", "hitb", "hitb", "hitb"}},
        {Value(ValueVector{}), {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        BQCOTouchEvents* object = drum({{"touches_for_event", Value(4)}, {"animation_on_touch", c.list},
                                        {"remove_on_end", Value(true)}});
        ASSERT_NE(object, nullptr);
        // Held so that the parent can still be read after the object has left the scene.
        object->retain();
        EXPECT_EQ(tapAll(object, 4), c.expected);
        // With the 32 frames tapAll() steps after the fourth tap this makes 72, past the 60 of the
        // end animation. The object must be gone before the next case places another on the same
        // spot.
        stepFrames(40);
        EXPECT_EQ(object->getParent(), nullptr);
        object->release();
    }
}

TEST_F(BQCOTouchEventsGLTest, PerTapSoundsRunOutBeforeTheTapsAndTheEventComesOnce)
{
    BQCOTouchEvents* object = drum({{"touches_for_event", Value(4)},
                                    {"touch_sound_per_tap", Value(ValueVector{Value(soundList({"low"})),
                                                                              Value(soundList({"high", "echo"}))})}});
    ASSERT_NE(object, nullptr);
    tapAll(object, 3);
    // Tap one plays "low" and the common "tap", tap two "high", "echo" and "tap"; the third finds
    // no entry of its own and plays "tap" alone.
    EXPECT_EQ(sounds().played, (std::vector<std::string>{"low", "tap", "high", "echo", "tap", "tap"}));
    tap(kHere);
    EXPECT_EQ(sounds().played.back(), "end");
    // Outlasts the 1 s end animation, so the fifth tap is not ignored merely because something is
    // playing.
    stepFrames(62);
    tap(kHere);
    EXPECT_EQ(object->getTouchCount(), 4) << "deaf after its event";
    EXPECT_EQ(achievementProgress(kAchievementA), 1);
    EXPECT_EQ(achievementProgress(kAchievementB), 1);
    EXPECT_NE(object->getParent(), nullptr);
    EXPECT_EQ(stepWatchingAnimations(object, 60), std::vector<std::string>{"bench_short"}) << "idles again";
}

TEST_F(BQCOTouchEventsGLTest, RemoveOnEndReportsProgressFirstAndTapsDuringAReactionAreIgnored)
{
    BQCOTouchEvents* object = drum({{"touches_for_event", Value(2)}, {"animation_on_touch", Value("hita")},
                                    {"remove_on_end", Value(true)}});
    ASSERT_NE(object, nullptr);
    tap(kHere);
    tap(kHere);
    EXPECT_EQ(object->getTapCounter(), 1) << "the second tap fell into the reaction";
    stepFrames(32);
    tap(kHere);
    object->retain();
    int removedAt = -1;
    int progressAt = -1;
    // Progress is looked up before the parent in each frame, so equal numbers mean both happened
    // within one step. The limit of 70 ends the loop if the object is never removed.
    for (int frame = 1; frame <= 70 && removedAt < 0; ++frame) {
        stepFrames(1);
        if (progressAt < 0 && achievementProgress(kAchievementA) == 1) progressAt = frame;
        if (object->getParent() == nullptr) removedAt = frame;
    }
    // Released before the ASSERT, which would leave the test at once and keep the reference.
    object->release();
    ASSERT_GT(removedAt, 0);
    EXPECT_EQ(progressAt, removedAt) << "reported in the removing step, before the object goes";
    EXPECT_NEAR(removedAt, 60, 2) << "after the 1 s end animation";
}

TEST_F(BQCOTouchEventsGLTest, OneTapMakesTheEventAtOnceWithoutAReaction)
{
    BQCOTouchEvents* object = drum({{"animation_on_touch", Value("hita")}, {"one_time_event", Value(true)}});
    ASSERT_NE(object, nullptr);
    tap(kHere);
    stepFrames(1);
    EXPECT_EQ(sounds().played, std::vector<std::string>{"end"});
    EXPECT_EQ(shownAnimation(object), "bench_run");
    // 41 frames have passed since the tap; the 30 watched next run across frame 60, where a return
    // to idle would show as "bench_short".
    stepFrames(40);
    EXPECT_EQ(stepWatchingAnimations(object, 30), std::vector<std::string>{"bench_run"})
        << "a one-time event rests on its last frame";
}

} // namespace
