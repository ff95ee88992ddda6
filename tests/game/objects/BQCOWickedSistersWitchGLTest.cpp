/*
 * Follows a witch who idles, stirs after a random pause and plays a transition when her power
 * changes. The tests find events by stepping until a certain frame of an animation is shown, so
 * every wait is measured between two visible frames and not between internal timers. That is why
 * the expected ranges carry a few steps of slack.
 */
#include "game/objects/BQCOWickedSistersWitch.h"

#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using engine::Value;
using engine::ValueMap;

namespace {

constexpr int kStepsPerSecond = 60;

// "stir" lasts 12 frames of 0.033 s (24 steps), the transitions 6 (12 steps).
class BQCOWickedSistersWitchGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        addAnimation("witch_idle", 2);
        addAnimation("witch_stir", 12);
        addAnimation("witch_to_basic", 6);
        addAnimation("witch_to_poison", 6);
    }

    BQCOWickedSistersWitch* witch()
    {
        const ValueMap settings{{"key", Value("witch")},
                                {"animations", animations({{"idle", "witch_idle"},
                                                           {"stir", "witch_stir"},
                                                           {"toBasic", "witch_to_basic"},
                                                           {"toPoison", "witch_to_poison"}})}};
        auto* object = dynamic_cast<BQCOWickedSistersWitch*>(place(settings));
        EXPECT_NE(object, nullptr);
        return object;
    }

    static engine::SpriteFrame* frameOf(const std::string& animation, int index)
    {
        return engine::AnimationCache::getInstance()->getAnimation(animation)->getFrames().at(index)->getSpriteFrame();
    }

    // Steps until the witch shows the frame of the animation: the steps taken, or -1.
    int stepsUntilFrame(BQCOWickedSistersWitch* object, const std::string& animation, int index, int limit)
    {
        engine::SpriteFrame* wanted = frameOf(animation, index);
        return stepUntil([&] { return object->isFrameDisplayed(wanted); }, limit);
    }

    // Steps until a stir begins, then until it has played: (the wait, the stir's length).
    std::pair<int, int> nextStir(BQCOWickedSistersWitch* object)
    {
        // The limit of 11 s lies above the longest pause of 10 s, so -1 means that no stir came
        // and not that the search stopped too early.
        const int wait = stepsUntilFrame(object, "witch_stir", 0, 11 * kStepsPerSecond);
        // Frame 11 is the last of the stir. Without a stir there is nothing to measure, and the
        // length is -1 as well.
        const int length = wait < 0 ? -1 : stepsUntilFrame(object, "witch_stir", 11, kStepsPerSecond);
        return {wait, length};
    }
};

TEST_F(BQCOWickedSistersWitchGLTest, SheIdlesThenStirsAfterPausesOfFiveToTenSeconds)
{
    BQCOWickedSistersWitch* object = witch();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isPoison());
    EXPECT_TRUE(object->isFrameDisplayed(frameOf("witch_idle", 0)));
    std::vector<int> pauses;
    for (int stir = 0; stir < 5; ++stir) {
        const std::pair<int, int> found = nextStir(object);
        ASSERT_GE(found.first, 0) << "stir " << stir;
        // The last of 12 frames shows 11 frames of 0.033 s after the first.
        EXPECT_NEAR(found.second, 22, 2) << "one stir";
        pauses.push_back(found.first);
    }
    for (std::size_t i = 0; i < pauses.size(); ++i) {
        EXPECT_GE(pauses[i], 5 * kStepsPerSecond - 1) << "pause " << i;
        // From the second round on, counting starts when the last stir frame appears, so the 2
        // steps for which that frame stays up are added to the pause. The upper bound is therefore
        // 603 steps and not 600.
        EXPECT_LE(pauses[i], 10 * kStepsPerSecond + 3) << "pause " << i;
    }
    EXPECT_NE(*std::min_element(pauses.begin(), pauses.end()), *std::max_element(pauses.begin(), pauses.end()))
        << "each pause drawn afresh";
}

TEST_F(BQCOWickedSistersWitchGLTest, APowerChangeCutsInPlaysItsTransitionAndStirsAfterAFreshPause)
{
    BQCOWickedSistersWitch* object = witch();
    ASSERT_GE(stepsUntilFrame(object, "witch_stir", 0, 11 * kStepsPerSecond), 0);
    // 5 of the 24 steps of the stir have passed, so the change has to interrupt it.
    stepFrames(5);
    object->changePower();
    EXPECT_FALSE(object->isPoison());
    stepFrames(1);
    EXPECT_EQ(shownAnimation(object), "witch_to_basic") << "the stir is cut";
    // Frame 5 is the last of six and appears 5 × 0.033 = 0.165 s after the first, which is about
    // 10 steps.
    ASSERT_NEAR(stepsUntilFrame(object, "witch_to_basic", 5, kStepsPerSecond), 10, 2);
    const int pause = stepsUntilFrame(object, "witch_stir", 0, 11 * kStepsPerSecond);
    EXPECT_GE(pause, 5 * kStepsPerSecond - 1);
    EXPECT_LE(pause, 10 * kStepsPerSecond + 3);

    // 40 steps outlast the stir of 24 but fall far short of the next pause's 5 s, so this second
    // change meets her idling.
    stepFrames(40);
    object->changePower();
    EXPECT_TRUE(object->isPoison());
    stepFrames(1);
    EXPECT_EQ(shownAnimation(object), "witch_to_poison") << "the pause is cut";
    ASSERT_NEAR(stepsUntilFrame(object, "witch_to_poison", 5, kStepsPerSecond), 10, 2);
    const int next = stepsUntilFrame(object, "witch_stir", 0, 11 * kStepsPerSecond);
    EXPECT_GE(next, 5 * kStepsPerSecond - 1);
    EXPECT_LE(next, 10 * kStepsPerSecond + 3);
}

TEST_F(BQCOWickedSistersWitchGLTest, SettingTheStateOnlyStoresIt)
{
    BQCOWickedSistersWitch* object = witch();
    object->setPoison(false);
    EXPECT_FALSE(object->isPoison());
    // 4 s stay below the shortest pause of 5 s, so no stir can mix into the list and any other
    // name would be a transition.
    const std::vector<std::string> shown = stepWatchingAnimations(object, 4 * kStepsPerSecond);
    EXPECT_EQ(shown, std::vector<std::string>{"witch_idle"}) << "no transition played";
    // The toggle starts from the stored basic state and so leads to poison, although the
    // transition to basic was never played.
    object->changePower();
    EXPECT_TRUE(object->isPoison()) << "the change goes from the stored state";
    stepFrames(1);
    EXPECT_EQ(shownAnimation(object), "witch_to_poison");
}

} // namespace
