/*
 * Checks when a traffic guy figure starts, walks, fades in and swaps animations, counting 60
 * frames to a second. guy() lays a test's own settings over a shared base and places the figure,
 * and wave() sends the event that starts a waiting one. The tests then step frames and compare
 * position, opacity and the animation on show with times worked out from those settings.
 */
#include "game/objects/BQCOCannonTrafficGuy.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

class BQCOCannonTrafficGuyGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        for (const char* name : {"guy_walk", "guy_idle", "guy_signs1", "guy_signs2", "guy_signs3"}) addAnimation(name, 4);
    }

    BQCOCannonTrafficGuy* guy(ValueMap extra)
    {
        // Minimum and maximum are equal in both cooldown pairs, which leaves nothing to chance:
        // idle lasts 60 frames and a sign 30.
        ValueMap settings{{"key", Value("cannon_traffic_guy")},
                          {"layer", Value("entities")},
                          {"create_animations_on_init", Value(true)},
                          {"animations", animations({{"walk", "guy_walk"}, {"idle", "guy_idle"}, {"signs1", "guy_signs1"},
                                                     {"signs2", "guy_signs2"}, {"signs3", "guy_signs3"}})},
                          {"cooldown_min", Value(1.0f)},
                          {"cooldown_max", Value(1.0f)},
                          {"cooldown_action_min", Value(0.5f)},
                          {"cooldown_action_max", Value(0.5f)},
                          {"fade_in", Value(0.5f)},
                          {"move_duration", Value(1.0f)},
                          {"move_distance", Value(60)}};
        for (auto& entry : extra) settings[entry.first] = entry.second;
        auto* made = dynamic_cast<BQCOCannonTrafficGuy*>(place(settings, Vec2(400, 300)));
        // A fatal assertion can't be used in a function that returns a value, so a failed cast is
        // recorded here and the null is still returned.
        EXPECT_NE(made, nullptr);
        return made;
    }
    static void wave(const char* number)
    {
        // The payload is the wave number as text, not an integer. The cast only drops const to fit
        // the parameter.
        engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("bq_event_next_wave",
                                                                                   const_cast<char*>(number));
    }
};

TEST_F(BQCOCannonTrafficGuyGLTest, StartedOnInitItWalksInOnceFadingAndIgnoresTheWaves)
{
    BQCOCannonTrafficGuy* figure = guy({{"start_on_init", Value(true)}, {"enable_on_wave", Value(1)}});
    EXPECT_TRUE(figure->hasStarted());
    EXPECT_FALSE(figure->isFlippedX());
    stepFrames(30);
    EXPECT_EQ(shownAnimation(figure), "guy_walk");
    EXPECT_GT(figure->getOpacity(), 100);
    EXPECT_LT(figure->getOpacity(), 255);
    wave("1");
    // 30 + 31 frames is one past the 60-frame walk, which ends at 400 + 60 = 460. Had the wave
    // restarted the walk, the figure would still be on its way.
    stepFrames(31);
    EXPECT_FLOAT_EQ(figure->getPositionX(), 460.0f);
    EXPECT_EQ(shownAnimation(figure), "guy_idle");
    stepFrames(600);
    EXPECT_FLOAT_EQ(figure->getPositionX(), 460.0f) << "one walk only";
}

TEST_F(BQCOCannonTrafficGuyGLTest, AWaveNeverReachedNeverShowsIt)
{
    BQCOCannonTrafficGuy* later = guy({{"enable_on_wave", Value(4)}});
    BQCOCannonTrafficGuy* keyless = guy({});
    for (const char* number : {"1", "2", "3"}) wave(number);
    stepFrames(120);
    for (BQCOCannonTrafficGuy* figure : {later, keyless}) {
        EXPECT_FALSE(figure->hasStarted());
        EXPECT_EQ(figure->getOpacity(), 0);
        EXPECT_EQ(figure->getPosition(), Vec2(400, 300));
    }
    // The wave that does match proves that the events arrive, so the earlier silence came from the
    // numbers.
    wave("4");
    EXPECT_TRUE(later->hasStarted());
    EXPECT_FALSE(keyless->hasStarted());
}

TEST_F(BQCOCannonTrafficGuyGLTest, ANoughtWalkFlipsItAndOnlyWaitsThenIdleAndSignsTakeTheirExactTimes)
{
    BQCOCannonTrafficGuy* figure = guy({{"enable_on_wave", Value(2)}, {"move_distance", Value(0)}});
    wave("2");
    EXPECT_TRUE(figure->isFlippedX()) << "a walk below 1 point faces left";
    const int idle = stepUntil([&] { return shownAnimation(figure) == "guy_idle"; }, 120);
    EXPECT_NEAR(idle, 60, 2) << "the walk's time";
    EXPECT_EQ(figure->getPosition(), Vec2(400, 300));
    // Idle for exactly 1 s, signs for exactly 0.5 s, and so on.
    std::vector<std::string> shown;
    int frame = 0;
    std::vector<int> changes;
    // The wait above ended on the idle animation, so the first recorded change is from idle to a
    // sign.
    std::string last = "guy_idle";
    for (; frame < 300; ++frame) {
        stepFrames(1);
        const std::string now = shownAnimation(figure);
        if (now != last) {
            changes.push_back(frame);
            // Nine characters cut "guy_signs2" to "guy_signs" and leave "guy_idle" whole, so it
            // doesn't matter which sign was drawn.
            shown.push_back(now.substr(0, 9));
            last = now;
        }
    }
    ASSERT_GE(changes.size(), 4u);
    EXPECT_NEAR(changes[0], 60, 2);
    EXPECT_NEAR(changes[1] - changes[0], 30, 2);
    EXPECT_NEAR(changes[2] - changes[1], 60, 2);
    EXPECT_EQ(shown[0], "guy_signs");
    EXPECT_EQ(shown[1], "guy_idle");
}

} // namespace
