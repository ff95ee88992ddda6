/*
 * Tests an object that takes off from its place, climbs out of sight and is then removed, leaving
 * sparks on the way. The takeoff sound, the decal and the smoke come with its creation, while the
 * sparks follow a delay and a cooldown counted in steps. Effects carry a "bench_mark" by which the
 * tests find them again in their layers, so the spark count at a known step shows the timing.
 */
#include "game/objects/BQCOItemJuggernautOut.h"

#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kStart(300, 200);

class BQCOItemJuggernautOutGLTest : public bqtest::ObjectBench {
protected:
    // Particles are effects that stay, marked "spark"; one every 0.21 s (13 steps).
    ValueMap settings(float particleDelay) const
    {
        // The decal and smoke name their layers and the spark names none; the tests look for
        // sparks among the entities. No effect is destroyed after its animation, so the counts
        // only grow.
        return ValueMap{{"key", Value("item_juggernaut_out")},
                        {"animations", animations({{"start", "bench_short"}, {"run", "bench_run"}})},
                        {"takeoff_sound", Value(ValueMap{{"id", Value("takeoff")}})},
                        {"decal", Value(ValueMap{{"key", Value("fx_with_animation")}, {"layer", Value("decals")},
                                                 {"bench_mark", Value("decal")}, {"destroy_after_anim", Value(false)}})},
                        {"smoke", Value(ValueMap{{"key", Value("fx_with_animation")}, {"layer", Value("top")},
                                                 {"bench_mark", Value("smoke")}, {"destroy_after_anim", Value(false)}})},
                        {"particle", Value(ValueMap{{"delay", Value(particleDelay)}, {"cooldown", Value(0.21f)},
                                                    {"object", Value(ValueMap{{"key", Value("fx_with_animation")},
                                                                              {"destroy_after_anim", Value(false)},
                                                                              {"bench_mark", Value("spark")}})}})}};
    }
};

TEST_F(BQCOItemJuggernautOutGLTest, ItClimbsOutOfSightIn1point3SecondsTrailingSparksAtItsHeight)
{
    BQCommonObject* object = place(settings(0.0f), kStart);
    ASSERT_NE(dynamic_cast<BQCOItemJuggernautOut*>(object), nullptr);
    // No step has run yet: the sound, decal and smoke must come from placing the object.
    EXPECT_EQ(sounds().played, std::vector<std::string>{"takeoff"});
    ASSERT_EQ(markedObjects("decals", "decal").size(), 1u);
    EXPECT_EQ(markedObjects("decals", "decal")[0]->getPosition(), kStart);
    ASSERT_EQ(markedObjects("top", "smoke").size(), 1u);
    EXPECT_EQ(markedObjects("top", "smoke")[0]->getPosition(), kStart + Vec2(0, -1));

    stepFrames(1);
    std::vector<BQCommonObject*> sparks = markedObjects("entities", "spark");
    ASSERT_EQ(sparks.size(), 1u) << "a delay of 0: the first step makes one";
    EXPECT_EQ(sparks[0]->getLocalZOrder(), -1);
    // This makes 39 steps in all. A cooldown of 0.21 s is 12.6 frames, so a spark comes every 13
    // steps, and the fourth is due at step 40, one step further on.
    stepFrames(38);
    const float height = object->getHeight();
    EXPECT_GT(height, 0.0f) << "eased: slow at first, climbing by now";
    EXPECT_EQ(markedObjects("entities", "spark").size(), 3u) << "at steps 1, 14 and 27";
    stepFrames(1);
    sparks = markedObjects("entities", "spark");
    ASSERT_EQ(sparks.size(), 4u) << "and 40";
    EXPECT_GT(object->getHeight(), height);
    // Compared in the very step that made the spark, before the object can climb past it.
    EXPECT_FLOAT_EQ(sparks.back()->getHeight(), object->getHeight()) << "at the height it reached";
    EXPECT_FLOAT_EQ(sparks.back()->getPositionY(), kStart.y + object->getHeight() + 1.0f);
    // 40 steps have already run; the climb of 1.3 s takes 78.
    EXPECT_NEAR(framesUntilRemoved(object, 60) + 40, 78, 1);
}

TEST_F(BQCOItemJuggernautOutGLTest, ALaterFirstSparkWaitsItsDelayAndNoParticleMakesNone)
{
    // 0.51 s: the 31st step.
    place(settings(0.51f), kStart);
    // 0.51 s are 30.6 frames, so step 30 is still too early and step 31 is the first past the
    // delay.
    stepFrames(30);
    EXPECT_TRUE(markedObjects("entities", "spark").empty());
    stepFrames(1);
    EXPECT_EQ(markedObjects("entities", "spark").size(), 1u);

    ValueMap bare = settings(0.0f);
    bare.erase("particle");
    BQCommonObject* plain = place(bare, kStart + Vec2(200, 0));
    ASSERT_NE(plain, nullptr);
    // Counted now because the first object is still climbing and keeps adding sparks to the same
    // layer.
    const std::size_t before = markedObjects("entities", "spark").size();
    EXPECT_NEAR(framesUntilRemoved(plain, 100), 78, 1);
    // The plain object starts at step 31 and outlives the first, which is gone at about step 78.
    // The first one's next spark after 70 would be at 83, so three are added at most.
    EXPECT_EQ(markedObjects("entities", "spark").size(), before + 3) << "only the first one's: steps 44, 57 and 70";
}

} // namespace
