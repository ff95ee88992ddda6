/*
 * Times how a decoration alternates between its looping animation and a single run, by stepping
 * frame by frame and noting which animation is shown. One test gives it a range of pauses and
 * measures every finished stretch; the other leaves the pauses out, and once the animations too,
 * to see that the cycle still advances frame by frame.
 */
#include "game/objects/BQCOWickedSistersDeco.h"

#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;

namespace {

constexpr int kStepsPerSecond = 60;

// "loop" lasts 4 frames of 0.033 s, "run" 10 (20 steps).
class BQCOWickedSistersDecoGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        addAnimation("deco_loop", 4);
        addAnimation("deco_run", 10);
    }

    // Entries in extra replace the defaults of the same key, so an empty "animations" map gives a
    // decoration with none.
    BQCOWickedSistersDeco* deco(const ValueMap& extra)
    {
        ValueMap settings{{"key", Value("wicked_sisters_deco")},
                          {"animations", animations({{"loop", "deco_loop"}, {"run", "deco_run"}})}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        auto* object = dynamic_cast<BQCOWickedSistersDeco*>(place(settings));
        EXPECT_NE(object, nullptr);
        return object;
    }
};

TEST_F(BQCOWickedSistersDecoGLTest, ItLoopsForAtLeastTheShortestAndLessThanTheLongestPauseBeforeEachRun)
{
    BQCOWickedSistersDeco* object = deco({{"min_cooldown", Value(2.0f)}, {"max_cooldown", Value(4.0f)}});
    ASSERT_NE(object, nullptr);
    std::vector<int> loops;
    std::vector<int> runs;
    std::string last = shownAnimation(object);
    EXPECT_EQ(last, "deco_loop");
    int since = 0;
    // The longest cycle is 4 s of loop plus 0.33 s of run, so 40 s hold at least nine, above the
    // eight asked for below. The stretch still open at the end is never stored.
    for (int frame = 0; frame < 40 * kStepsPerSecond; ++frame) {
        stepFrames(1);
        ++since;
        const std::string now = shownAnimation(object);
        if (now == last) continue;
        (last == "deco_loop" ? loops : runs).push_back(since);
        last = now;
        since = 0;
    }
    ASSERT_GE(loops.size(), 8u);
    for (std::size_t i = 0; i < loops.size(); ++i) {
        EXPECT_GE(loops[i], 2 * kStepsPerSecond) << "loop " << i;
        EXPECT_LE(loops[i], 4 * kStepsPerSecond) << "loop " << i;
    }
    for (int run : runs) EXPECT_NEAR(run, 20, 2) << "one run, then the loop again";
    // Pauses may differ by up to 120 steps, so a spread of more than 20 is expected from eight or
    // more separate draws, while a pause drawn once would give nearly none.
    EXPECT_GT(*std::max_element(loops.begin(), loops.end()) - *std::min_element(loops.begin(), loops.end()), 20)
        << "each pause drawn afresh";
}

TEST_F(BQCOWickedSistersDecoGLTest, WithoutPausesOrAnimationsItTurnsOncePerFrame)
{
    BQCOWickedSistersDeco* bare = deco({{"animations", Value(ValueMap{})}});
    ASSERT_NE(bare, nullptr);
    stepFrames(5);
    EXPECT_TRUE(bare->isRunning()) << "it keeps cycling without hanging a frame";
    BQCOWickedSistersDeco* quick = deco({});
    engine::SpriteFrame* firstRun =
        engine::AnimationCache::getInstance()->getAnimation("deco_run")->getFrames().at(0)->getSpriteFrame();
    int starts = 0;
    bool wasFirst = false;
    for (int frame = 0; frame < 90; ++frame) {
        stepFrames(1);
        const bool first = quick->isFrameDisplayed(firstRun);
        // A frame stays up for about 2 steps, so only the step where it first appears counts as a
        // start. With 20 steps to a run, 90 steps give at least 4.
        starts += first && !wasFirst ? 1 : 0;
        wasFirst = first;
        ASSERT_EQ(shownAnimation(quick), "deco_run") << "run as soon as the loop starts, frame " << frame;
    }
    EXPECT_GE(starts, 4) << "one run after the other";
}

} // namespace
