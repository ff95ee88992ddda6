/*
 * Checks how a smoke puff takes its look from random draws and how it then fades, grows and
 * removes itself. The tests seed the shared random generator before placing a puff, so the draws
 * it makes can be repeated and compared. Seeding has to come directly before the placing, since a
 * draw in between would shift the values.
 */
#include "game/objects/BQCOSmoke.h"

#include "game/app/BQRandom.h"
#include "game/app/BQUtils.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::ValueMap;

namespace {

class BQCOSmokeGLTest : public bqtest::ObjectBench {
protected:
    BQCOSmoke* smoke()
    {
        auto* object = dynamic_cast<BQCOSmoke*>(
            place({{"key", Value("smoke")}, {"single_frame", Value("bench_spark.png")}}));
        EXPECT_NE(object, nullptr);
        return object;
    }
};

TEST_F(BQCOSmokeGLTest, FiveDrawsInOrderGiveRotationScalesFadeAndGrowth)
{
    for (std::uint64_t seed : {3u, 41u, 977u}) {
        BQRandom::getInstance()->setSeed(seed);
        float r[5];
        for (float& draw : r) draw = BQUtils::random01(BQRandom::Stream::Presentation);
        // Seeding again rewinds the sequence, so the puff receives the five draws just recorded.
        // The order matters: if all were 0.5, it would have rotation 180, scales 0.555, fade step
        // 0.045 and growth step 0.032.
        BQRandom::getInstance()->setSeed(seed);
        BQCOSmoke* object = smoke();
        ASSERT_NE(object, nullptr);
        EXPECT_FLOAT_EQ(object->getRotation(), r[0] * 360.0f) << seed;
        EXPECT_FLOAT_EQ(object->getScaleX(), r[1] * 0.75f + 0.18f) << seed;
        EXPECT_FLOAT_EQ(object->getScaleY(), r[2] * 0.75f + 0.18f) << seed;
        EXPECT_FLOAT_EQ(object->getFadeStep(), r[3] * 0.05f + 0.02f) << seed;
        EXPECT_FLOAT_EQ(object->getGrowthStep(), r[4] * 0.05f + 0.007f) << seed;
        EXPECT_EQ(object->getSpriteFrame(), frame("bench_spark.png"));
    }
}

TEST_F(BQCOSmokeGLTest, ThePresentationDrawsLeaveTheGameplaySequenceAlone)
{
    BQRandom::getInstance()->setSeed(5);
    // random01() without a stream must give the same value whether or not a puff was made after
    // seeding.
    const float expected = BQUtils::random01();
    BQRandom::getInstance()->setSeed(5);
    smoke();
    EXPECT_FLOAT_EQ(BQUtils::random01(), expected);
}

TEST_F(BQCOSmokeGLTest, APuffFadesAndGrowsEachStepAndGoesOnceAtSixtyOrLess)
{
    struct Case {
        float fadeStep;
        int lossPerStep;
        int removedAt;
    };
    // A step of 0.0695 takes 17.7 of 255, which costs a whole 18, and 0.02 takes 5.1, which costs
    // 6. Eleven losses of 18 lead to 57, and the twelfth step removes the puff without another
    // loss.
    for (const Case& c : {Case{0.0695f, 18, 12}, Case{0.02f, 6, 34}}) {
        BQCOSmoke* object = smoke();
        object->setFadeStep(c.fadeStep);
        object->retain();
        const float scaleX = object->getScaleX();
        const float scaleY = object->getScaleY();
        stepFrames(1);
        EXPECT_EQ(object->getOpacity(), 255 - c.lossPerStep) << c.fadeStep;
        EXPECT_FLOAT_EQ(object->getScaleX(), scaleX + object->getGrowthStep());
        EXPECT_FLOAT_EQ(object->getScaleY(), scaleY + object->getGrowthStep());
        stepFrames(1);
        EXPECT_EQ(object->getOpacity(), 255 - 2 * c.lossPerStep) << c.fadeStep;
        // Two steps were taken before the count began, so they are added back.
        EXPECT_EQ(framesUntilRemoved(object, 100) + 2, c.removedAt) << c.fadeStep;
        EXPECT_LE(object->getOpacity(), 60);
        EXPECT_GT(object->getOpacity(), 60 - c.lossPerStep) << "it went at the first step at 60 or less";
        EXPECT_FALSE(isListener(object));
        object->release();
    }
}

} // namespace
