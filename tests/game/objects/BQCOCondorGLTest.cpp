/*
 * Checks the timing of an object that waits at a start point, flies in a straight line to an end
 * point and is back at the start for the next wait. The tests see the state through the position
 * alone: being exactly at the start means waiting, anything else means flying. condor() sets the
 * bounds of the wait and the flight time, and waits() measures the pauses by stepping until the
 * position changes, then until it returns.
 */
#include "game/objects/BQCOCondor.h"

#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <set>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kStepsPerSecond = 60;

class BQCOCondorGLTest : public bqtest::ObjectBench {
protected:
    BQCOCondor* condor(int shortest, int longest, float duration)
    {
        const ValueMap settings{{"key", Value("condor")},
                                {"single_frame", Value("bench_spark.png")},
                                {"position", bqtest::point(100, 600)},
                                {"end_position", bqtest::point(900, 700)},
                                {"min_cooldown", Value(shortest)},
                                {"max_cooldown", Value(longest)},
                                {"duration", Value(duration)}};
        // Placed at (500, 100) on purpose, away from both ends, so a condor that ignored its
        // "position" setting would be noticed.
        auto* object = dynamic_cast<BQCOCondor*>(place(settings, Vec2(500, 100)));
        // Not a fatal assertion, since those need a function returning void; callers get the null
        // pointer.
        EXPECT_NE(object, nullptr);
        return object;
    }

    // The steps the condor waits at its start before each of the flights.
    std::vector<int> waits(BQCOCondor* object, int flights)
    {
        std::vector<int> found;
        for (int flight = 0; flight < flights; ++flight) {
            // The limit of 10 s exceeds the longest wait used here, 5 s. A negative result means
            // the condor did not leave in time, and it ends the list.
            const int wait = stepUntil([&] { return object->getPosition() != Vec2(100, 600); }, 10 * kStepsPerSecond);
            found.push_back(wait);
            if (wait < 0) break;
            // The crossing: it is back at the start once the flight is over.
            stepUntil([&] { return object->getPosition() == Vec2(100, 600); }, 10 * kStepsPerSecond);
        }
        return found;
    }
};

TEST_F(BQCOCondorGLTest, ItStartsAtItsPositionAndCrossesInTheDuration)
{
    BQCOCondor* object = condor(3, 3, 2.0f);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getSpriteFrame(), frame("bench_spark.png"));
    EXPECT_EQ(object->getPosition(), Vec2(100, 600)) << "not where it was made";
    // Four seconds: 3 of waiting and 1 of the 2 s flight. Half of the way from (100, 600) to (900,
    // 700) is (500, 650). A step covers 800 / 120 = 6.7 points in x, so the tolerance of 8 allows
    // one step of difference.
    stepFrames(3 * kStepsPerSecond + kStepsPerSecond);
    EXPECT_NEAR(object->getPositionX(), 500, 8) << "half way after 1 s of its 2 s";
    EXPECT_NEAR(object->getPositionY(), 650, 2);
    // Now 118 of 120 steps are flown, which gives x = 100 + 800 * 118 / 120 = 887.
    stepFrames(kStepsPerSecond - 2);
    EXPECT_GT(object->getPositionX(), 880) << "almost over";
    EXPECT_GE(stepUntil([&] { return object->getPosition() == Vec2(100, 600); }, 4), 1)
        << "back at the start when the flight is over";
}

TEST_F(BQCOCondorGLTest, EqualBoundsWaitExactlyThatLongBeforeEveryFlight)
{
    BQCOCondor* object = condor(3, 3, 1.0f);
    for (int wait : waits(object, 3)) EXPECT_NEAR(wait, 3 * kStepsPerSecond, 1);
}

TEST_F(BQCOCondorGLTest, WaitsAreWholeSecondsFromTheShortestToTheLongest)
{
    BQCOCondor* object = condor(2, 5, 0.5f);
    std::set<int> seconds;
    for (int wait : waits(object, 14)) {
        ASSERT_GE(wait, 0);
        // Rounds to the nearest second, so a wait of 179 or 181 steps counts as 3.
        const int whole = (wait + kStepsPerSecond / 2) / kStepsPerSecond;
        EXPECT_NEAR(wait, whole * kStepsPerSecond, 1) << "whole seconds";
        EXPECT_GE(whole, 2);
        EXPECT_LE(whole, 5);
        seconds.insert(whole);
    }
    // Four lengths are possible, 2 to 5; seeing three of them in 14 draws shows that the wait
    // varies.
    EXPECT_GE(seconds.size(), 3u);
}

TEST_F(BQCOCondorGLTest, WithoutTimesItFliesOncePerFrameWithoutHanging)
{
    BQCOCondor* object = condor(0, 0, 0.0f);
    // With no wait and no flight time, a condor that began its next flight within the same step
    // would not let this call return.
    stepFrames(10);
    EXPECT_TRUE(object->isRunning());
    // Both ends are accepted, as either may show after a step; a point in between would mean a
    // flight that takes time.
    EXPECT_TRUE(object->getPosition() == Vec2(100, 600) || object->getPosition() == Vec2(900, 700));
}

} // namespace
