/*
 * Drives the looping figure through its settings and watches, frame by frame, which animations it
 * shows. The fixture describes loops with loop() and places the object with figure(); the tests
 * then step the bench and read the shown animation, the loop index or the drawn number of idle
 * plays. The expected frame counts follow from the lengths of the bench animations at 60 frames a
 * second, so changing those lengths changes the numbers here.
 */
#include "game/objects/BQCOWithMultipleLoopAnimations.h"

#include "engine/foundation/Director.h"
#include "engine/scene/ActionManager.h"
#include "game/app/BQRandom.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// Figures of the bench: "walk" plays "bench_run" (1 s), "rest" "bench_short" (0.5 s), "dig" and "lift" five
// frames each of their own.
class BQCOWithMultipleLoopAnimationsGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        addAnimation("bench_dig", 5);
        addAnimation("bench_lift", 5);
    }

    static ValueMap loop(const char* idle, const char* end, float shortest, float longest)
    {
        return ValueMap{{"animation_idle", Value(idle)}, {"animation_end", Value(end)},
                        {"min_cooldown", Value(shortest)}, {"max_cooldown", Value(longest)}};
    }

    // Entries of extra are written after the defaults, so a test can add a setting or replace one.
    // The null check is an EXPECT because a gtest ASSERT cannot be used in a function that returns
    // a value; after a failed cast the caller gets null back.
    BQCOWithMultipleLoopAnimations* figure(const ValueVector& loops, const ValueMap& extra = {})
    {
        ValueMap settings{{"key", Value("miner")},
                          {"layer", Value("entities")},
                          {"animations", animations({{"walk", "bench_run"}, {"rest", "bench_short"},
                                                     {"dig", "bench_dig"}, {"lift", "bench_lift"}})},
                          {"loops", Value(loops)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        auto* object = dynamic_cast<BQCOWithMultipleLoopAnimations*>(place(settings));
        EXPECT_NE(object, nullptr);
        return object;
    }

    static int running(engine::Node* node)
    {
        return static_cast<int>(engine::Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(node));
    }
};

TEST_F(BQCOWithMultipleLoopAnimationsGLTest, TheLoopsPlayInTheirOrderAndThenFromTheFirstAgain)
{
    BQCOWithMultipleLoopAnimations* object =
        figure({Value(loop("walk", "rest", 0.0f, 0.0f)), Value(loop("dig", "lift", 0.0f, 0.0f))});
    // The index names the loop that comes next: with two loops it reads 1 while the first plays
    // and wraps to 0 once the second has started.
    EXPECT_EQ(object->getLoopIndex(), 1) << "the first loop started at init";
    // One round is walk 60, rest 30, dig 10 and lift 10 frames, 110 in all. Two rounds take 220
    // frames, and the 20 more reach into the third walk, which is the ninth name expected.
    const std::vector<std::string> shown = stepWatchingAnimations(object, 2 * (60 + 30 + 10 + 10) + 20);
    EXPECT_EQ(shown, (std::vector<std::string>{"bench_run", "bench_short", "bench_dig", "bench_lift", "bench_run",
                                               "bench_short", "bench_dig", "bench_lift", "bench_run"}));
    EXPECT_EQ(running(object), 1) << "one chain at a time";
}

TEST_F(BQCOWithMultipleLoopAnimationsGLTest, TheIdleRepeatsUntilItsDrawnTimeIsFilled)
{
    std::set<int> repetitions;
    for (int i = 0; i < 60; ++i) {
        // Each figure draws its own time, so 60 of them sample the range. The time is divided by
        // the idle's length and rounded up: 2.3 s gives 3 plays, 3.5 s gives 4.
        repetitions.insert(figure({Value(loop("walk", "rest", 2.0f, 4.0f))})->getIdleRepetitions());
    }
    // 3 or 4 plays of the 1 s idle fill 2 to 4 s; 2 only for a time of exactly 2 s.
    EXPECT_TRUE(repetitions.count(3) == 1 && repetitions.count(4) == 1) << repetitions.size();
    EXPECT_LE(*repetitions.begin(), 4);
    EXPECT_GE(*repetitions.begin(), 2);
    EXPECT_LE(*repetitions.rbegin(), 4);

    // The end animation comes after that many plays of the idle.
    BQCOWithMultipleLoopAnimations* object = figure({Value(loop("walk", "rest", 2.0f, 4.0f))});
    const int plays = object->getIdleRepetitions();
    // Four plays take 240 frames, so the limit of 400 is reached only if the end animation fails
    // to come.
    const int frames = stepUntil([&] { return shownAnimation(object) == "bench_short"; }, 400);
    EXPECT_NEAR(frames, plays * 60, 2);

    EXPECT_EQ(figure({Value(loop("walk", "rest", 0.2f, 0.5f))})->getIdleRepetitions(), 1)
        << "a time shorter than one play plays it once";
}

TEST_F(BQCOWithMultipleLoopAnimationsGLTest, AnIdleOfNoTimePlaysOnceAndALoopOfNoTimeTurnsOncePerFrame)
{
    bqtest::CaptureStdout capture;
    BQCOWithMultipleLoopAnimations* object =
        figure({Value(loop("none", "rest", 2.0f, 4.0f)), Value(loop("none", "nothing", 2.0f, 4.0f))});
    EXPECT_EQ(object->getIdleRepetitions(), 1) << "no division by the idle's length of 0";
    // The first loop lasts its 0.5 s end; the second takes no time at all, so it starts in one frame and the
    // first comes back in the next, never both in the same frame.
    std::vector<int> indices;
    for (int frame = 0; frame < 100; ++frame) {
        stepFrames(1);
        // Index 0 should come up about once in 31 frames, 30 for the end animation and one for the
        // empty loop, so 100 frames hold three visits.
        indices.push_back(object->getLoopIndex());
    }
    int secondLoops = 0;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] != 0) continue;
        ++secondLoops;
        if (i + 1 < indices.size()) {
            EXPECT_EQ(indices[i + 1], 1) << "frame " << i;
        }
    }
    EXPECT_GE(secondLoops, 3);
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR: miner has no animation none"), std::string::npos) << log;
}

TEST_F(BQCOWithMultipleLoopAnimationsGLTest, WithoutLoopsNothingPlaysAndThatIsAnError)
{
    bqtest::CaptureStdout capture;
    BQCOWithMultipleLoopAnimations* empty = figure({});
    // Here the key is absent altogether, while the figure above has an empty list; both must end
    // with no action running.
    ValueMap settings{{"key", Value("multiple_loop")}, {"layer", Value("entities")}};
    auto* absent = dynamic_cast<BQCOWithMultipleLoopAnimations*>(place(settings));
    ASSERT_NE(absent, nullptr);
    stepFrames(10);
    EXPECT_EQ(running(empty), 0);
    EXPECT_EQ(running(absent), 0);
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR: BQCOWithMultipleLoopAnimations \"miner\": no \"loops\": nothing plays"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("ERROR: BQCOWithMultipleLoopAnimations \"multiple_loop\": no \"loops\""), std::string::npos);
}

TEST_F(BQCOWithMultipleLoopAnimationsGLTest, ItsOwnFlipReplacesTheCommonOneAndAnyNumberScalesIt)
{
    const ValueVector loops{Value(loop("walk", "rest", 1.0f, 1.0f))};
    EXPECT_FALSE(figure(loops, {{"flipped_x", Value(true)}})->isFlippedX()) << "\"flipped\" absent reads false";
    EXPECT_TRUE(figure(loops, {{"flipped", Value(true)}})->isFlippedX());
    EXPECT_FLOAT_EQ(figure(loops, {{"scale", Value(2)}})->getScale(), 2.0f) << "an integer scales too";
    EXPECT_FLOAT_EQ(figure(loops, {{"scale", Value(0.5f)}})->getScale(), 0.5f);
    EXPECT_FLOAT_EQ(figure(loops)->getScale(), 1.0f);
}

TEST_F(BQCOWithMultipleLoopAnimationsGLTest, IdleTimesDrawOnlyOnThePresentationStream)
{
    BQRandom::getInstance()->setSeed(5);
    // The first gameplay number after the seed is the reference. An idle time drawn on that stream
    // would move it on, and the same seed would then yield a different number below.
    const std::uint32_t expected = BQRandom::getInstance()->next(BQRandom::Stream::Gameplay);
    BQRandom::getInstance()->setSeed(5);
    figure({Value(loop("dig", "lift", 0.1f, 0.3f)), Value(loop("lift", "dig", 0.1f, 0.3f))});
    // A play of "dig" or "lift" takes 10 frames, so a loop lasts 20 to 30 and several more start,
    // each drawing its time, within these 120.
    stepFrames(120);
    EXPECT_EQ(BQRandom::getInstance()->next(BQRandom::Stream::Gameplay), expected);
}

} // namespace
