/*
 * Checks how three decorations answer taps: a barbarian that moves through its animations, a dwarf
 * that gestures at random times and runs when tapped, and a windmill that stops and starts. The
 * fixture places one at a fixed spot; a test taps that spot, steps frames and reads which
 * animation or frame is shown. Some taps are meant to be refused, so the touch count is compared
 * with the taps made.
 */
#include "game/objects/BQCOTouchBarbarianBossDeco.h"
#include "game/objects/BQCOTouchDwarfBossDeco.h"
#include "game/objects/BQCOWindmill.h"

#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "game/app/BQUtils.h"
#include "tests/game/support/EggBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kDecorationSpot(200, 150);

class BQCOTouchDecorationsGLTest : public bqtest::EggBench {
protected:
    BQCOTouch* deco(const char* key, const std::vector<std::pair<std::string, std::string>>& items, ValueMap extra = {})
    {
        ValueMap settings{{"key", Value(key)}, {"animations", animations(items)}, {"touch_offset", Value(12)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        auto* object = dynamic_cast<BQCOTouch*>(place(settings, kDecorationSpot));
        EXPECT_NE(object, nullptr) << key;
        return object;
    }
    // The index of the "bench_run" frame the object shows, or -1.
    static int shownFrame(BQGameObject* object)
    {
        // The position in the cached animation's frame list serves as the index, so two readings
        // can be compared to see whether the animation moved.
        int index = 0;
        for (engine::AnimationFrame* frame : engine::AnimationCache::getInstance()->getAnimation("bench_run")->getFrames()) {
            if (object->isFrameDisplayed(frame->getSpriteFrame())) return index;
            ++index;
        }
        return -1;
    }
    static int effectsIn(const char* layer)
    {
        int count = 0;
        for (BQCommonObject* object : objectsIn(BQUtils::getGameplayLayer(layer))) count += object->getKey() == "fx_with_animation";
        return count;
    }
};

TEST_F(BQCOTouchDecorationsGLTest, TheBarbarianFlinchesTwiceAndRunsAtTheThirdTapWithAnEffectEachTime)
{
    // The effect stays after its animation, so the effects of all the taps can be counted at the
    // end.
    const ValueMap fx{{"key", Value("fx_with_animation")}, {"animations", animations({{"run", "bench_run"}})},
                      {"destroy_after_anim", Value(false)}};
    BQCOTouch* object = deco("boss_deco_barbarian",
                             {{"idle1", "egg_a"}, {"idle2", "egg_b"}, {"idle3", "egg_c"}, {"run", "egg_d"}},
                             {{"fx_touch", Value(fx)}});
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(stepWatchingAnimations(object, 20), std::vector<std::string>{"egg_a"});
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) {
        tap(kDecorationSpot);
        // Each call can begin with the animation left over from the one before, so a name equal to
        // the last is dropped. Three taken taps then leave four names, the starting one included.
        for (const std::string& name : stepWatchingAnimations(object, 20)) {
            if (shown.empty() || shown.back() != name) shown.push_back(name);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"egg_a", "egg_b", "egg_c", "egg_d"})) << "the old frame shows 0.1 s";
    EXPECT_EQ(effectsIn("decals"), 3) << "the fourth tap is not taken";
    EXPECT_EQ(object->getTouchCount(), 3);
    const std::vector<BQCommonObject*> decals = objectsIn(BQUtils::getGameplayLayer("decals"));
    ASSERT_FALSE(decals.empty());
    EXPECT_EQ(decals.front()->getPosition(), kDecorationSpot + Vec2(8, 3));
}

TEST_F(BQCOTouchDecorationsGLTest, ASecondTapDuringTheFirstFlinchCutsItAndTheNextStartsAfterATenth)
{
    BQCOTouch* object = deco("boss_deco_barbarian", {{"idle1", "egg_a"}, {"idle2", "bench_run"}, {"idle3", "egg_c"}});
    ASSERT_NE(object, nullptr);
    tap(kDecorationSpot);
    // After 12 frames the wait of 6 is over and the flinch, which lasts 60 frames, is still
    // running.
    stepFrames(12);
    EXPECT_EQ(shownAnimation(object), "bench_run");
    tap(kDecorationSpot);
    // A tenth of a second is 6 frames: at 5 the old animation still shows, at 7 the next has
    // begun.
    stepFrames(5);
    EXPECT_EQ(shownAnimation(object), "bench_run") << "stopped where it was";
    stepFrames(2);
    EXPECT_EQ(shownAnimation(object), "egg_c");
}

TEST_F(BQCOTouchDecorationsGLTest, TheDwarfRunsAtATapAndIdlesRandomlyThreeToSevenSecondsAfter)
{
    BQCOTouch* object = deco("dwarf_boss_deco", {{"idle", "egg_a"}, {"anim1", "egg_b"}, {"anim2", "egg_c"}, {"run", "bench_run"}});
    ASSERT_NE(object, nullptr);
    // "idle", then a gesture within 3 to 7 s.
    const int gesture = stepUntil([&] { const std::string s = shownAnimation(object); return s == "egg_b" || s == "egg_c"; }, 500);
    // The bounds are 12 frames for "idle" and 180 to 420 for the wait, with 2 to spare, so 190 to
    // 434. The search limit of 500 lies above both.
    EXPECT_GE(gesture, 12 + 180 - 2);
    EXPECT_LE(gesture, 12 + 420 + 2);
    tap(kDecorationSpot);
    EXPECT_FALSE(object->isTouchEnabled());
    stepFrames(30);
    EXPECT_EQ(shownAnimation(object), "bench_run");
    // Halfway through the 60 frames of the run, while touch is off.
    tap(kDecorationSpot);
    EXPECT_EQ(object->getTouchCount(), 1) << "a tap during the run is not taken";
    // This makes 61 frames since the tap that was taken, one more than the run needs.
    stepFrames(31);
    EXPECT_TRUE(object->isTouchEnabled());
    // The run's last frame stays shown until the next gesture, so a change of animation marks its
    // start. The wait counts from the end of the run, without the 12 frames of "idle" added above.
    const int next = stepUntil([&] { return shownAnimation(object) != "bench_run"; }, 500);
    EXPECT_GE(next, 180 - 2);
    EXPECT_LE(next, 420 + 2);
}

TEST_F(BQCOTouchDecorationsGLTest, EachWindmillTapStopsOrRestartsItsSails)
{
    auto* object = dynamic_cast<BQCOWindmill*>(deco("windmill", {{"run", "bench_run"}}));
    ASSERT_NE(object, nullptr);
    for (int taps = 1; taps <= 5; ++taps) {
        tap(kDecorationSpot);
        // Read after the tap, so a different frame 5 steps later means the sails are turning now.
        const int before = shownFrame(object);
        stepFrames(5);
        // Odd taps stop the sails and even ones set them going again; the fifth leaves them
        // stopped.
        EXPECT_EQ(object->isPaused(), taps % 2 == 1);
        EXPECT_EQ(shownFrame(object) != before, taps % 2 == 0) << taps;
    }
    EXPECT_EQ(object->getTouchCount(), 5) << "touch stays on";
}

} // namespace
