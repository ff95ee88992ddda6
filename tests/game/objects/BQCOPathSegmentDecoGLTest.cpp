/*
 * Drives path segment decorations frame by frame and checks how they light and go dark. A glow is
 * judged by opacity and visibility, an animated one by the animation it shows, and both by how
 * many actions run on them. Most tests here build a decoration from a settings map and call
 * activate and deactivate themselves. The last one registers segments, lets findDecos link them to
 * decorations already placed, and walks a unit through, so that the controller does the switching.
 */
#include "game/objects/BQCOPathSegmentDecoAnim.h"
#include "game/objects/BQCOPathSegmentDecoGlow.h"

#include "engine/foundation/Director.h"
#include "engine/scene/ActionManager.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPathSegmentController.h"
#include "game/gui/BQLayerTop.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

class BQCOPathSegmentDecoGLTest : public bqtest::ObjectBench {
protected:
    // "fade_min" 60, "fade_max" 255, "fade_time" 0.5 s (30 frames).
    BQCOPathSegmentDecoGlow* glow(const std::string& name, const std::string& layer = "decals")
    {
        // The pulse covers 255 - 60 = 195 of opacity in 30 frames, 6.5 a frame, which sets the
        // scale for the tolerances in the tests.
        const ValueMap settings{{"key", Value("path_segment_deco_glow")}, {"name", Value(name)},
                                {"layer", Value(layer)},
                                {"single_frame", Value("bench_spark.png")},
                                {"fade_min", Value(60)},
                                {"fade_max", Value(255)},
                                {"fade_time", Value(0.5f)}};
        // An object of another type gives null here. EXPECT only records that, since a gtest
        // ASSERT cannot be used in a function that returns a value, so the caller still gets the
        // null.
        auto* object = dynamic_cast<BQCOPathSegmentDecoGlow*>(place(settings));
        EXPECT_NE(object, nullptr);
        return object;
    }

    // "idle" plays "bench_run", "active" plays "bench_short".
    BQCOPathSegmentDecoAnim* anim(const std::string& name, const std::string& layer = "entities")
    {
        const ValueMap settings{{"key", Value("path_segment_deco_anim")},
                                {"name", Value(name)},
                                {"layer", Value(layer)},
                                {"create_animations_on_init", Value(true)},
                                {"animations", animations({{"idle", "bench_run"}, {"active", "bench_short"}})},
                                {"animation_name", Value("active")}};
        auto* object = dynamic_cast<BQCOPathSegmentDecoAnim*>(place(settings));
        EXPECT_NE(object, nullptr);
        return object;
    }

    // Counts the actions the action manager holds for the node. A loop left over from an earlier
    // activation raises it above one even when the picture looks right.
    static int running(engine::Node* node)
    {
        return static_cast<int>(engine::Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(node));
    }

    // Frames, each followed by the segments' step (the level's step lets units out of its segments; the
    // bench stands in for it), until the condition holds; false after the limit.
    bool walkUntil(BQPathSegmentController& segments, const std::function<bool()>& done, int limit)
    {
        // The condition is tested after the step, so at least one frame passes even if it already
        // holds.
        for (int frame = 0; frame < limit; ++frame) {
            stepFrames(1);
            segments.update(kFrame);
            if (done()) return true;
        }
        return false;
    }

    // The lowest and highest opacity over the frames, and whether it stayed visible throughout.
    struct Swing {
        // The extremes start crossed over, so the first watched frame replaces both.
        int low = 255;
        int high = 0;
        bool alwaysVisible = true;
    };
    Swing watch(engine::Node* node, int frames)
    {
        Swing swing;
        for (int frame = 0; frame < frames; ++frame) {
            stepFrames(1);
            swing.low = std::min(swing.low, static_cast<int>(node->getOpacity()));
            swing.high = std::max(swing.high, static_cast<int>(node->getOpacity()));
            swing.alwaysVisible = swing.alwaysVisible && node->isVisible();
        }
        return swing;
    }
};

TEST_F(BQCOPathSegmentDecoGLTest, AGlowIsNamedHiddenUntilLitThenPulsesBetweenItsOpacities)
{
    BQCOPathSegmentDecoGlow* object = glow("seg_glow_1");
    EXPECT_EQ(object->getName(), "seg_glow_1") << "what its segment finds it by";
    EXPECT_EQ(object->getSpriteFrame(), frame("bench_spark.png"));
    EXPECT_FALSE(object->isVisible());
    stepFrames(40);
    EXPECT_FALSE(object->isVisible()) << "hidden until its first activation";

    object->activate();
    EXPECT_TRUE(object->isVisible());
    EXPECT_EQ(object->getOpacity(), 60);
    // An action's first frame only starts it.
    stepFrames(16);
    // 16 frames are one to start and 15 of the 30 up: 60 + 195 x 15 / 30 = 157.5.
    EXPECT_NEAR(object->getOpacity(), 157, 4) << "half way up";
    stepFrames(15);
    EXPECT_NEAR(object->getOpacity(), 255, 2);
    stepFrames(30);
    EXPECT_NEAR(object->getOpacity(), 60, 2);
    // 120 frames hold two whole pulses of 60, so both ends are met wherever in the cycle the watch
    // begins.
    const Swing swing = watch(object, 120);
    EXPECT_LE(swing.low, 62);
    EXPECT_GE(swing.high, 253) << "it keeps pulsing";
    EXPECT_TRUE(swing.alwaysVisible);
}

TEST_F(BQCOPathSegmentDecoGLTest, PutOutAGlowFadesAndEndsHiddenAtOpacityZero)
{
    BQCOPathSegmentDecoGlow* object = glow("seg_glow_1");
    object->activate();
    stepFrames(20);
    object->deactivate();
    // One starting frame and 15 more reach the middle of the half-second fade; the next 15 finish
    // it and let the hide run.
    stepFrames(16);
    EXPECT_TRUE(object->isVisible()) << "still fading";
    EXPECT_GT(object->getOpacity(), 0);
    stepFrames(15);
    EXPECT_FALSE(object->isVisible());
    EXPECT_EQ(object->getOpacity(), 0);
    EXPECT_EQ(running(object), 0) << "the pulse stopped with the fade";
}

TEST_F(BQCOPathSegmentDecoGLTest, ALitAgainDuringItsFadeOutPulsesVisibleAgain)
{
    BQCOPathSegmentDecoGlow* object = glow("seg_glow_1");
    object->activate();
    stepFrames(10);
    object->deactivate();
    stepFrames(10);
    object->activate();
    EXPECT_EQ(object->getOpacity(), 60);
    EXPECT_EQ(running(object), 1) << "the fade-out and its hide are gone";
    // Only 10 frames of the fade-out had passed, so a hide still pending would come about 20
    // frames into this watch. The 90 frames cover that and a full pulse as well.
    const Swing swing = watch(object, 90);
    EXPECT_TRUE(swing.alwaysVisible) << "the hide of the stopped fade-out never comes";
    EXPECT_GE(swing.high, 253);
    EXPECT_LE(swing.low, 62);
}

TEST_F(BQCOPathSegmentDecoGLTest, AGlowWithoutItsKeysPulsesAtZeroWithoutTurningForEver)
{
    // No opacities and no fade time are given, so the pulse has no length. That stepFrames returns
    // at all is part of the check: repeating a zero-length action must not keep one frame busy for
    // good.
    auto* object = dynamic_cast<BQCOPathSegmentDecoGlow*>(
        place({{"key", Value("path_segment_deco_glow")}, {"name", Value("bare")}, {"layer", Value("decals")}}));
    ASSERT_NE(object, nullptr);
    object->activate();
    stepFrames(3);
    EXPECT_TRUE(object->isVisible());
    EXPECT_EQ(object->getOpacity(), 0);
    object->deactivate();
    stepFrames(2);
    EXPECT_FALSE(object->isVisible());
}

TEST_F(BQCOPathSegmentDecoGLTest, AnAnimatedDecorationRunsExactlyOneLoopWhateverItIsToldTwice)
{
    BQCOPathSegmentDecoAnim* object = anim("seg_anim_1");
    EXPECT_EQ(object->getName(), "seg_anim_1");
    EXPECT_EQ(running(object), 1);
    EXPECT_EQ(stepWatchingAnimations(object, 70), (std::vector<std::string>{"bench_run"})) << "idle loops";

    object->activate();
    object->activate();
    EXPECT_EQ(running(object), 1) << "entered twice: still one loop";
    EXPECT_EQ(stepWatchingAnimations(object, 70), (std::vector<std::string>{"bench_short"}));
    EXPECT_EQ(running(object), 1);

    object->deactivate();
    object->deactivate();
    EXPECT_EQ(running(object), 1);
    EXPECT_EQ(stepWatchingAnimations(object, 70), (std::vector<std::string>{"bench_run"}));
}

TEST_F(BQCOPathSegmentDecoGLTest, ADecorationWithoutItsAnimationLoopsNothingAndSaysSoOnce)
{
    bqtest::CaptureStdout capture;
    auto* object = dynamic_cast<BQCOPathSegmentDecoAnim*>(
        place({{"key", Value("path_segment_deco_anim")}, {"name", Value("plain")}, {"layer", Value("decals")},
               {"create_animations_on_init", Value(true)}, {"animations", runAnimation()}}));
    ASSERT_NE(object, nullptr);
    object->activate();
    stepFrames(5);
    object->deactivate();
    stepFrames(5);
    object->activate();
    stepFrames(5);
    EXPECT_EQ(running(object), 1) << "the empty loop neither stacks up nor spins";
    const std::string log = capture.finish();
    const std::string line = "ERROR: path_segment_deco_anim has no animation idle";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // Equal first and last positions mean a single occurrence, but only after the check above:
    // without a match both would be npos and equal too.
    EXPECT_EQ(log.find(line), log.rfind(line)) << "once\n" << log;
}

TEST_F(BQCOPathSegmentDecoGLTest, AUnitWalkingThroughASegmentThatKeepsItLightsItsDecorationsUntilItLeaves)
{
    // The three decorations sit on the three layers handed to findDecos below, one on each. They
    // are placed before that call, since both names of the first segment must be resolved when it
    // returns.
    BQCOPathSegmentDecoGlow* lit = glow("seg_glow_1", "top");
    BQCOPathSegmentDecoAnim* animated = anim("seg_anim_1", "entities");
    BQCOPathSegmentDecoGlow* unkept = glow("seg_glow_2", "decals");
    BQPathSegmentController& segments = entities()->getPathSegmentController();
    const Value slow(ValueMap{{"id", Value("slow")}, {"key", Value("slow")}});
    segments.addSegment({{"path", Value(0)}, {"start", Value(10)}, {"end", Value(14)}, {"modifier", slow},
                         {"decos", Value(ValueVector{Value("seg_glow_1"), Value("seg_anim_1")})}});
    // Without a modifier the segment keeps no units, so its decoration never lights.
    segments.addSegment({{"path", Value(0)}, {"start", Value(10)}, {"end", Value(14)},
                         {"decos", Value(ValueVector{Value("seg_glow_2")})}});
    segments.findDecos(scene()->getTopLayer(), entities(), scene()->getDecalsLayer());
    ASSERT_EQ(segments.getSegments()[0].getDecos().size(), 2u);

    BQUnit* unit = scene()->spawnUnitOnPath(BQPathSpawn("walker", 0, 0, 7).withoutSpawnSkill());
    ASSERT_NE(unit, nullptr);
    // The conditions below read the unit through a raw pointer for many frames. The extra
    // reference keeps it valid even if the level lets go of it, and the release at the end
    // balances it.
    unit->retain();
    ASSERT_TRUE(walkUntil(segments, [unit] { return unit->getNodeIndex() >= 11; }, 600));
    // A condition that never holds makes this a plain wait of 8 frames, so the false result is
    // expected and ignored. The pulse needs them to rise above its lowest opacity.
    walkUntil(segments, [] { return false; }, 8);
    ASSERT_LE(unit->getNodeIndex(), 14) << "the walker must still be inside";
    EXPECT_TRUE(lit->isVisible());
    EXPECT_GT(lit->getOpacity(), 60);
    EXPECT_EQ(shownAnimation(animated), "bench_short");
    EXPECT_FALSE(unkept->isVisible());

    ASSERT_TRUE(walkUntil(segments, [unit] { return unit->getNodeIndex() > 14; }, 2000));
    // One frame starts the fade-out and 30 carry it to the end, with the segments still being
    // stepped.
    walkUntil(segments, [] { return false; }, 31);
    EXPECT_FALSE(lit->isVisible()) << "at rest once the unit has left";
    EXPECT_EQ(lit->getOpacity(), 0);
    EXPECT_EQ(stepWatchingAnimations(animated, 70), (std::vector<std::string>{"bench_run"}));
    EXPECT_FALSE(unkept->isVisible());
    unit->release();
}

} // namespace
