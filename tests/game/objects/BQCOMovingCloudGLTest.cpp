/*
 * Checks a cloud that drifts from its start to an end point, jumps back to a reset point and
 * drifts again. Each test gives a start, reset and end x, then compares the first leg's time and
 * the position after a number of frames with values worked out from the duration.
 */
#include "game/objects/BQCOMovingCloud.h"

#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kStepsPerSecond = 60;

class BQCOMovingCloudGLTest : public bqtest::ObjectBench {
protected:
    BQCOMovingCloud* cloud(float x, float resetX, float endX, const Value& duration)
    {
        ValueMap settings{{"key", Value("moving_cloud")},
                          {"single_frame", Value("bench_spark.png")},
                          {"reset_position", bqtest::point(resetX, 500)},
                          {"end_position", bqtest::point(endX, 500)}};
        // An empty value leaves "duration" out of the settings altogether, which is the case the
        // last test needs.
        if (duration.getType() != Value::Type::NONE) settings["duration"] = duration;
        auto* object = dynamic_cast<BQCOMovingCloud*>(place(settings, Vec2(x, 500)));
        EXPECT_NE(object, nullptr);
        return object;
    }
};

TEST_F(BQCOMovingCloudGLTest, TheFirstLegKeepsTheSpeedOfAWholeDriftThenEveryDriftTakesTheDuration)
{
    BQCOMovingCloud* object = cloud(200, 0, 1000, Value(50.0f));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getSpriteFrame(), frame("bench_spark.png"));
    // A whole drift of 1000 points in 50 s is 20 points a second, so the 800 points from x 200
    // take 40 s.
    EXPECT_FLOAT_EQ(object->firstLegTime(), 40.0f);
    stepFrames(20 * kStepsPerSecond);
    EXPECT_NEAR(object->getPositionX(), 600, 2) << "20 points a second";
    // One frame short of 40 s the cloud is still at its end; the next two carry it over the jump.
    stepFrames(20 * kStepsPerSecond - 1);
    EXPECT_NEAR(object->getPositionX(), 1000, 1) << "the end after 40 s";
    stepFrames(2);
    EXPECT_NEAR(object->getPositionX(), 0, 1) << "back at the reset point";
    stepFrames(25 * kStepsPerSecond);
    EXPECT_NEAR(object->getPositionX(), 500, 2) << "the later drifts take 50 s";
    EXPECT_FLOAT_EQ(object->getPositionY(), 500);
}

TEST_F(BQCOMovingCloudGLTest, EqualEndAndResetXGiveTheFirstLegTheWholeDuration)
{
    BQCOMovingCloud* object = cloud(200, 1000, 1000, Value(50.0f));
    // Reset and end coincide, so a whole drift has no length to take a speed from. The 800 points
    // then take 50 s, 16 a second, which gives x 600 after 25 s.
    EXPECT_FLOAT_EQ(object->firstLegTime(), 50.0f);
    stepFrames(25 * kStepsPerSecond);
    EXPECT_NEAR(object->getPositionX(), 600, 2);
}

TEST_F(BQCOMovingCloudGLTest, ACloudPastItsEndGoesThereAtOnce)
{
    BQCOMovingCloud* object = cloud(1200, 0, 1000, Value(50.0f));
    EXPECT_FLOAT_EQ(object->firstLegTime(), 0.0f);
    stepFrames(3);
    EXPECT_LT(object->getPositionX(), 10.0f) << "at the end, then back to the reset point";
}

TEST_F(BQCOMovingCloudGLTest, WithoutADurationItJumpsOncePerFrameWithoutHanging)
{
    BQCOMovingCloud* object = cloud(200, 0, 1000, Value());
    stepFrames(10);
    // With no time to spend on a drift, only the two ends can be seen, whichever the tenth frame
    // stops on.
    EXPECT_TRUE(object->getPositionX() == 0.0f || object->getPositionX() == 1000.0f) << object->getPositionX();
    EXPECT_TRUE(object->isRunning());
}

} // namespace
