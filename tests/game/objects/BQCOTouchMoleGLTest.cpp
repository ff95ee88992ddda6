/*
 * Checks a mole that can be tapped only while it is showing, and that shows only when appear() is
 * called. An untapped showing runs its 1 s and ends in rest without progress. A tapped one plays
 * its end animation in full, even past the time the showing would have ended, and progress comes
 * only then.
 */
#include "game/objects/BQCOTouchMole.h"

#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <set>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

const Vec2 kMoleSpot(200, 150);

// "show" 1 s, "bonk" 0.5 s.
class BQCOTouchMoleGLTest : public bqtest::ObjectBench {
protected:
    BQCOTouchMole* mole(ValueMap extra)
    {
        ValueMap settings{{"key", Value("touch_mole")},
                          {"animations", animations({{"show", "bench_run"}, {"bonk", "bench_short"}})},
                          {"touch_offset", Value(12)},
                          {"animation_on_event", Value("show")},
                          {"animation_end", Value("bonk")},
                          {"touch_sound", Value(ValueMap{{"id", Value("bonk")}})},
                          {"achievements_on_touch", Value(kAchievementB)}};
        // A test's entry replaces the default of the same key.
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        auto* object = dynamic_cast<BQCOTouchMole*>(place(settings, kMoleSpot));
        EXPECT_NE(object, nullptr);
        return object;
    }
};

TEST_F(BQCOTouchMoleGLTest, ARestingMoleIgnoresTapsAndAnUntappedOneRestsAfterItsShowing)
{
    BQCOTouchMole* object = mole({});
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(shownAnimation(object), "bench_run");
    // More than three times the length of a showing, enough to notice one that started without
    // appear().
    stepFrames(200);
    tap(kMoleSpot);
    EXPECT_EQ(object->getTouchCount(), 0) << "it never shows by itself";
    object->appear();
    EXPECT_TRUE(object->isTouchEnabled());
    // Two frames past the 60 of the showing, when touch has to be off again.
    stepFrames(62);
    EXPECT_FALSE(object->isTouchEnabled());
    tap(kMoleSpot);
    EXPECT_EQ(object->getTouchCount(), 0);
    EXPECT_EQ(achievementProgress(kAchievementB), 0);
}

TEST_F(BQCOTouchMoleGLTest, AMoleTappedLatePlaysItsWholeEndBeforeResting)
{
    BQCOTouchMole* object = mole({});
    ASSERT_NE(object, nullptr);
    object->appear();
    // Three frames before the showing would end, so nearly the whole 30-frame end animation has to
    // play after that point.
    stepFrames(57);
    tap(kMoleSpot);
    EXPECT_EQ(sounds().played, std::vector<std::string>{"bonk"});
    stepFrames(1);
    EXPECT_EQ(shownAnimation(object), "bench_short");
    // 83 frames since appear() and 26 since the tap: the showing's time is over, the end
    // animation's is not.
    stepFrames(25);
    EXPECT_EQ(shownAnimation(object), "bench_short") << "the end goes on past the showing's end";
    EXPECT_EQ(achievementProgress(kAchievementB), 0);
    // 32 frames after the tap the end animation has finished; this is where progress is given and
    // touch goes off.
    stepFrames(6);
    EXPECT_EQ(achievementProgress(kAchievementB), 1);
    EXPECT_EQ(shownAnimation(object), "bench_run") << "resting on the first frame of its showing";
    EXPECT_FALSE(object->isTouchEnabled());
}

TEST_F(BQCOTouchMoleGLTest, TheRandomFlipTurnsTheSecondLayerOnlyWhenThereIsOne)
{
    // Two layers of bench frames: a sprite-animation mole has no layer to turn.
    BQCOTouchMole* flat = mole({{"random_flip", Value(true)}});
    ASSERT_NE(flat, nullptr);
    ASSERT_EQ(flat->getLayeredNode(), nullptr);
    // The flip is a matter of chance, so one unflipped showing would prove little; four are tried.
    for (int i = 0; i < 4; ++i) {
        flat->appear();
        stepFrames(62);
    }
    EXPECT_FALSE(flat->isFlippedX()) << "nothing to flip, nothing flipped";
    EXPECT_EQ(flat->getTouchCount(), 0);
}

} // namespace
