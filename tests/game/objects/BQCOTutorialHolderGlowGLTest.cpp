/*
 * Places a glow on the object bench and reads its opacity and scale between steps, to pin how it
 * fades in, pulses and, once dismissed, fades out and leaves. A test lays its own settings over a
 * shared key and layer, then steps the bench. The pulse sampler steps it too, so its frames follow
 * on from those already run.
 */
#include "game/objects/BQCOTutorialHolderGlow.h"

#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <algorithm>

using engine::Value;
using engine::ValueMap;

namespace {

class BQCOTutorialHolderGlowGLTest : public bqtest::ObjectBench {
protected:
    BQCOTutorialHolderGlow* glow(const ValueMap& extra)
    {
        ValueMap settings{{"key", Value("tutorial_holder_glow")}, {"layer", Value("decals")}};
        // A test's own entry wins over the shared one of the same name.
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        auto* object = dynamic_cast<BQCOTutorialHolderGlow*>(place(settings));
        EXPECT_NE(object, nullptr);
        return object;
    }

    // The smallest and largest scale over the frames.
    std::pair<float, float> pulse(BQCOTutorialHolderGlow* object, int frames)
    {
        // Both start outside the range a glow reaches, so the first sample replaces them.
        float low = 10.0f;
        float high = 0.0f;
        for (int frame = 0; frame < frames; ++frame) {
            stepFrames(1);
            low = std::min(low, object->getScale());
            high = std::max(high, object->getScale());
        }
        return {low, high};
    }
};

TEST_F(BQCOTutorialHolderGlowGLTest, ItFadesInAndPulses)
{
    BQCOTutorialHolderGlow* object = glow({{"single_frame", Value("bench_spark.png")}});
    EXPECT_EQ(object->getSpriteFrame(), frame("bench_spark.png"));
    EXPECT_EQ(object->getOpacity(), 0);
    stepFrames(11);
    // The fade takes about 20 frames, so 10 or 11 of them give 128 or 140; one frame is worth
    // about 13, which the tolerance of 14 covers.
    EXPECT_NEAR(object->getOpacity(), 128, 14);
    stepFrames(10);
    EXPECT_EQ(object->getOpacity(), 255);
    const auto [low, high] = pulse(object, 120);
    EXPECT_NEAR(high, BQCOTutorialHolderGlow::kPulse, 0.002f);
    EXPECT_NEAR(high, 1.077f, 0.002f);
    EXPECT_NEAR(low, 0.98f, 0.002f);
}

TEST_F(BQCOTutorialHolderGlowGLTest, ABigGlowPulsesLess)
{
    const auto [low, high] = pulse(glow({{"big_scale", Value(true)}}), 120);
    EXPECT_NEAR(high, 1.013f, 0.002f);
    EXPECT_NEAR(low, 0.98f, 0.002f);
}

TEST_F(BQCOTutorialHolderGlowGLTest, WithoutItsOwnFrameItKeepsTheOneItsAnimationsGive)
{
    BQCOTutorialHolderGlow* object =
        glow({{"create_animations_on_init", Value(true)}, {"animations", runAnimation()}});
    object->setAnimationFrame("run", 3);
    engine::SpriteFrame* shown = object->getSpriteFrame();
    // Thirty frames outlast the fade, so a frame swapped at its start or end would show in the
    // pointer comparison.
    stepFrames(30);
    EXPECT_EQ(object->getSpriteFrame(), shown);
    EXPECT_EQ(object->getOpacity(), 255) << "faded in all the same";
}

TEST_F(BQCOTutorialHolderGlowGLTest, DismissedItFadesOutAndGoesAfterAThirdOfASecond)
{
    BQCOTutorialHolderGlow* object = glow({});
    stepFrames(40);
    object->dismiss();
    object->retain();
    stepFrames(11);
    EXPECT_NEAR(object->getOpacity(), 128, 14);
    object->release();
    BQCOTutorialHolderGlow* other = glow({});
    stepFrames(40);
    other->dismiss();
    // A third of a second is 20 frames at 60 a second, within the 1 allowed.
    EXPECT_NEAR(framesUntilRemoved(other, 60), 21, 1);

    // Dismissed while still fading in, it goes all the same.
    BQCOTutorialHolderGlow* early = glow({});
    stepFrames(5);
    early->dismiss();
    EXPECT_NEAR(framesUntilRemoved(early, 60), 21, 1);
}

} // namespace
