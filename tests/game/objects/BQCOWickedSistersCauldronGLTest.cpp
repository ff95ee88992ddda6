/*
 * Runs the cauldron object through its green and violet states and checks what is on screen after
 * a set number of steps. The fixture registers the animations and places one cauldron per test;
 * the tests then drive it by changeColour, which plays a transition, or by setGreen followed by
 * applyColour, which plays none. What counts as settled is gathered in expectResting, so that both
 * routes are held to the same end state. Running actions are counted as well as pictures, because
 * a leftover loop or callback may not show in a single frame.
 */
#include "game/objects/BQCOWickedSistersCauldron.h"

#include "engine/foundation/Director.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;

namespace {

// The transitions last 23 frames of 0.033 s (48 steps), the smoke loops 4 frames, the fire 3.
class BQCOWickedSistersCauldronGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        // Frame 22 is the last: the colour at rest.
        addAnimation("cauldron_to_green", 23);
        addAnimation("cauldron_to_violet", 23);
        addAnimation("smoke_green", 4);
        addAnimation("smoke_violet", 4);
        addAnimation("fire_run", 3);
    }

    // A failed cast is reported here but the null pointer is still returned, since the fatal
    // ASSERT macros can't be used in a function that returns a value.
    BQCOWickedSistersCauldron* cauldron()
    {
        const ValueMap settings{
            {"key", Value("cauldron")},
            {"animations", animations({{"toGreen", "cauldron_to_green"}, {"toViolet", "cauldron_to_violet"}})},
            {"animations_fire", animations({{"run", "fire_run"}})},
            {"animations_smoke", animations({{"green", "smoke_green"}, {"violet", "smoke_violet"}})}};
        auto* object = dynamic_cast<BQCOWickedSistersCauldron*>(place(settings));
        EXPECT_NE(object, nullptr);
        return object;
    }

    // The cached animation is used directly, so the name must be one added in SetUp and the index
    // must lie below its frame count, for example 0 to 22 for a transition.
    static engine::SpriteFrame* frameOf(const std::string& animation, int index)
    {
        return engine::AnimationCache::getInstance()->getAnimation(animation)->getFrames().at(index)->getSpriteFrame();
    }

    static long actionsOn(const engine::Node* node)
    {
        return engine::Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(node);
    }

    // The cauldron rests on its colour's frame 22 and one loop of its smoke runs, fully shown.
    void expectResting(BQCOWickedSistersCauldron* object, bool green)
    {
        EXPECT_EQ(object->isGreen(), green);
        EXPECT_TRUE(object->isFrameDisplayed(frameOf(green ? "cauldron_to_green" : "cauldron_to_violet", 22)));
        EXPECT_EQ(shownAnimation(object->getSmoke()), green ? "smoke_green" : "smoke_violet");
        EXPECT_EQ(object->getSmoke()->getOpacity(), 255);
        // Exactly one action means that the loop is alone: a fade still running or a second loop
        // started on top would make it two.
        EXPECT_EQ(actionsOn(object->getSmoke()), 1) << "one smoke loop";
        EXPECT_EQ(actionsOn(object), 0) << "no transition under way";
    }
};

TEST_F(BQCOWickedSistersCauldronGLTest, ANewCauldronRestsGreenOverItsLoopingFire)
{
    BQCOWickedSistersCauldron* object = cauldron();
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->getFire(), nullptr);
    ASSERT_NE(object->getSmoke(), nullptr);
    EXPECT_EQ(object->getFire()->getPosition(), engine::Vec2(8, 2));
    EXPECT_EQ(object->getSmoke()->getPosition(), engine::Vec2(8, 15));
    EXPECT_EQ(object->getSmoke()->getAnchorPoint(), engine::Vec2(0, 0));
    const auto& children = object->getChildren();
    EXPECT_GT(children.getIndex(object->getSmoke()), children.getIndex(object->getFire())) << "drawn over the fire";
    EXPECT_TRUE(object->getSmoke()->isFrameDisplayed(frameOf("smoke_green", 0)));
    std::set<engine::SpriteFrame*> smokeFrames;
    std::set<engine::SpriteFrame*> fireFrames;
    // A smoke round of 4 frames takes about 8 steps and a fire round about 6, so 40 steps cover
    // several rounds of both. The sets keep distinct frames, so their sizes prove that each frame
    // came up.
    for (int frame = 0; frame < 40; ++frame) {
        stepFrames(1);
        ASSERT_TRUE(object->isFrameDisplayed(frameOf("cauldron_to_green", 22))) << "frame " << frame;
        smokeFrames.insert(object->getSmoke()->getSpriteFrame());
        fireFrames.insert(object->getFire()->getSpriteFrame());
        ASSERT_EQ(shownAnimation(object->getFire()), "fire_run");
    }
    EXPECT_EQ(smokeFrames.size(), 4u) << "the smoke loops";
    EXPECT_EQ(fireFrames.size(), 3u) << "the fire loops";
    expectResting(object, true);
}

TEST_F(BQCOWickedSistersCauldronGLTest, AChangePlaysTheTransitionWithoutSmokeThenFadesTheOtherSmokeIn)
{
    BQCOWickedSistersCauldron* object = cauldron();
    object->changeColour();
    EXPECT_FALSE(object->isGreen());
    EXPECT_EQ(object->getSmoke()->getOpacity(), 0);
    // 45 steps are 0.75 s, just short of the 23 × 0.033 = 0.759 s of the transition, so the smoke
    // must still be hidden afterwards.
    std::vector<std::string> shown = stepWatchingAnimations(object, 45);
    EXPECT_EQ(shown, std::vector<std::string>{"cauldron_to_violet"});
    EXPECT_EQ(object->getSmoke()->getOpacity(), 0) << "hidden while the transition plays";
    const int shownAt = stepUntil([&] { return object->getSmoke()->getOpacity() > 0; }, 10);
    ASSERT_GE(shownAt, 0);
    EXPECT_TRUE(object->isFrameDisplayed(frameOf("cauldron_to_violet", 22))) << "the transition ended";
    EXPECT_EQ(shownAnimation(object->getSmoke()), "smoke_violet");
    // 8 steps are 0.13 s, a bit under half of the 0.3 s fade. The 12 steps that follow bring it to
    // 0.33 s, past the end.
    stepFrames(8);
    EXPECT_GT(object->getSmoke()->getOpacity(), 60);
    EXPECT_LT(object->getSmoke()->getOpacity(), 255) << "fading in over 0.3 s";
    stepFrames(12);
    EXPECT_EQ(object->getSmoke()->getOpacity(), 255);
    EXPECT_EQ(shownAnimation(object->getSmoke()), "smoke_violet");
    EXPECT_EQ(actionsOn(object->getSmoke()), 1);
    EXPECT_TRUE(object->getFire()->isRunning());
    EXPECT_EQ(actionsOn(object->getFire()), 1) << "the fire never stops";
}

TEST_F(BQCOWickedSistersCauldronGLTest, TwoQuickChangesEndGreenWithOneSmokeLoop)
{
    BQCOWickedSistersCauldron* object = cauldron();
    object->changeColour();
    // 10 steps leave the first transition well under way, so the second change has something to
    // interrupt.
    stepFrames(10);
    object->changeColour();
    EXPECT_TRUE(object->isGreen());
    EXPECT_EQ(object->getSmoke()->getOpacity(), 0);
    stepFrames(1);
    EXPECT_EQ(shownAnimation(object), "cauldron_to_green") << "the second transition cut the first";
    // 90 steps are 1.5 s, more than the 0.76 s transition and the 0.3 s fade together, so a late
    // callback of the cut transition would have shown itself too.
    stepFrames(90);
    expectResting(object, true);
}

TEST_F(BQCOWickedSistersCauldronGLTest, TheStoredColourShowsOnlyWhenApplied)
{
    BQCOWickedSistersCauldron* object = cauldron();
    // The setter changes only what isGreen answers; picture and smoke follow at applyColour,
    // straight to the resting frame.
    object->setGreen(false);
    stepFrames(10);
    EXPECT_FALSE(object->isGreen());
    EXPECT_TRUE(object->isFrameDisplayed(frameOf("cauldron_to_green", 22))) << "nothing changes on screen";
    EXPECT_EQ(shownAnimation(object->getSmoke()), "smoke_green");
    object->applyColour();
    stepFrames(10);
    expectResting(object, false);
    object->setGreen(true);
    object->applyColour();
    stepFrames(10);
    expectResting(object, true);
}

TEST_F(BQCOWickedSistersCauldronGLTest, ApplyingDuringATransitionLeavesOneLoopOfTheStoredColour)
{
    BQCOWickedSistersCauldron* object = cauldron();
    object->changeColour();
    stepFrames(10);
    object->applyColour();
    stepFrames(1);
    // One step is enough here: applying drops the running transition and shows the smoke at full
    // opacity without a fade.
    expectResting(object, false);
    // Checked again after the cut transition would have ended, in case its ending still starts a
    // second smoke loop.
    stepFrames(90);
    expectResting(object, false);
}

} // namespace
