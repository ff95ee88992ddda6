/*
 * Checks how an object's opacity swings between two values, by stepping frames at 60 a second and
 * reading the opacity. Most of the loops come from settings through fadeLoop(). A subclass counts
 * swings, which the opacity alone cannot show when they last a single frame.
 */
#include "game/objects/BQCOFadeLoop.h"

#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQLayerDecals.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// A fade loop that counts its swings.
class CountingFadeLoop : public BQCOFadeLoop {
public:
    // Counts and then hands on to the base, which does the fading; the count depends on the loop
    // starting its swings through this virtual call.
    void fadeCycle() override
    {
        ++swings;
        BQCOFadeLoop::fadeCycle();
    }
    int swings = 0;
};

class BQCOFadeLoopGLTest : public bqtest::ObjectBench {
protected:
    BQCOFadeLoop* fadeLoop(const ValueMap& timings)
    {
        ValueMap settings{{"key", Value("fade_loop")}, {"layer", Value("decals")}, {"single_frame", Value("bench_spark.png")}};
        for (const auto& entry : timings) settings[entry.first] = entry.second;
        auto* object = dynamic_cast<BQCOFadeLoop*>(place(settings));
        EXPECT_NE(object, nullptr);
        return object;
    }
};

TEST_F(BQCOFadeLoopGLTest, ItWaitsThenSwingsBetweenItsOpacitiesEverySixSeconds)
{
    BQCOFadeLoop* object = fadeLoop({{"init_opacity", Value(0)},
                                     {"delay_start", Value(1.0f)},
                                     {"opacity_start", Value(255)},
                                     {"duration_fade_start", Value(0.5f)},
                                     {"delay_mid", Value(2.0f)},
                                     {"opacity_mid", Value(0)},
                                     {"duration_fade_mid", Value(0.5f)},
                                     {"delay_restart", Value(3.0f)}});
    EXPECT_EQ(object->getSpriteFrame(), frame("bench_spark.png"));
    EXPECT_EQ(object->getOpacity(), 0);
    int now = 0;
    // Takes a frame counted from the start and steps the difference, so calls must go in rising
    // order.
    auto at = [&](int frame) {
        stepFrames(frame - now);
        now = frame;
        return static_cast<int>(object->getOpacity());
    };
    EXPECT_EQ(at(58), 0) << "invisible for the first second";
    // Each 6 s cycle: 0.5 s up, 2 s at 255, 0.5 s down, 3 s at 0.
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        const int start = 60 + cycle * 360;
        // 16 of 30 frames give 136 on the way up and, at 166, 119 on the way down; both lie within
        // 12 of 128.
        EXPECT_NEAR(at(start + 16), 128, 12) << "half way up";
        EXPECT_EQ(at(start + 90), 255);
        EXPECT_EQ(at(start + 148), 255);
        EXPECT_NEAR(at(start + 166), 128, 12) << "half way down";
        EXPECT_EQ(at(start + 250), 0);
        EXPECT_EQ(at(start + 358), 0);
    }
}

TEST_F(BQCOFadeLoopGLTest, WithoutTimingsItSwingsOncePerFrame)
{
    // The counting class is named as the template argument and added to the layer by hand, since
    // fadeLoop() places its object by key.
    auto* object = static_cast<CountingFadeLoop*>(createBasicInstance<CountingFadeLoop>(
        ValueMap{{"single_frame", Value("bench_spark.png")}, {"opacity_start", Value(255)}}, Vec2(10, 10),
        static_cast<BQTarget*>(nullptr), static_cast<BQUnit*>(nullptr)));
    ASSERT_NE(object, nullptr);
    scene()->getDecalsLayer()->addChild(object);
    stepFrames(3);
    const int before = object->swings;
    EXPECT_GE(before, 1);
    stepFrames(50);
    // Even without durations a swing takes one frame, so 50 frames give 50. The difference is
    // taken because the first swings fall in the 3 frames before.
    EXPECT_EQ(object->swings - before, 50);
    EXPECT_EQ(object->getOpacity(), 0) << "each swing ends at the mid opacity";
}

TEST_F(BQCOFadeLoopGLTest, TheStartingOpacityKeepsItsLowByte)
{
    // 300 is 256 + 44, and it is read before a frame is stepped.
    EXPECT_EQ(fadeLoop({{"init_opacity", Value(300)}, {"delay_start", Value(5.0f)}})->getOpacity(), 44);
}

} // namespace
