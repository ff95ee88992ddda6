// The tutorial's pieces on a plain level scene: its tooltip places, the reinforcement hint, the pause answers
// and what a reset leaves of a tutorial left in the middle.
#include "game/gui/BQGameTutorial.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Node.h"
#include "game/app/BQGameSettings.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/progress/BQGameSave.h"
#include "tests/game/gui/GuiWidgetGLTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

class BQGameTutorialGLTest : public bqtest::GuiWidgetGLTest {
protected:
    // Both settings entries share one key and differ in their single frame. They are written
    // through a reference, so they land in the settings singleton itself and not in a copy.
    void SetUp() override
    {
        GuiWidgetGLTest::SetUp();
        scene = runGameplayScene(1);
        loadFrames({{"hand.png", 20, 30, 0xF0C0A0FF}, {"glow.png", 40, 20, 0x80E0FFFF}});
        ValueMap& commons = BQGameSettings::getInstance()->commonsSettings;
        commons["tutorial_hand"] = Value(ValueMap{{"key", Value("tutorial_holder_glow")},
                                                  {"single_frame", Value("hand.png")}});
        commons["tutorial_holder_glow"] = Value(ValueMap{{"key", Value("tutorial_holder_glow")},
                                                         {"single_frame", Value("glow.png")}});
    }

    // Adding a half rounds to the nearest whole frame, so a product that falls just short of a
    // whole number does not lose one: 0.05 s gives 3.5, cut to 3 frames, and 3.6 s gives 216.
    static void step(float seconds) { bqtest::runFrames(static_cast<int>(seconds * 60.0f + 0.5f), 1.0f / 60); }
};

// Needs no scene, as the place depends on the height alone. The pair 576 and 575 pins the border:
// 576 itself still gets the higher place.
TEST(BQGameTutorialTest, TheFlagsTooltipStandsLowerOnScreensBelowADesignHeightOf576)
{
    const struct {
        float height;
        Vec2 point;
    } cases[] = {{768.0f, Vec2(320, 675)}, {576.0f, Vec2(320, 675)}, {575.0f, Vec2(200, 555)}, {480.0f, Vec2(200, 555)}};
    for (const auto& c : cases) EXPECT_EQ(BQGameTutorial::getTooltip2Point(c.height), c.point) << c.height;
}

TEST_F(BQGameTutorialGLTest, TheReinforcementHintShowsOnceAtItsPlacesAndFadesWhenHidden)
{
    BQGameTutorial* tutorial = BQGameTutorial::getInstance();
    tutorial->showReinforcementHint();
    BQCommonObject* hand = tutorial->getSecondHand();
    BQCommonObject* glow = tutorial->getSecondGlow();
    ASSERT_NE(hand, nullptr);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(hand->getPosition(), Vec2(528, 535));
    // The glow lies straight below the hand, 87 points down, and on the decals layer, while the
    // hand is on the entities layer.
    EXPECT_EQ(glow->getPosition(), Vec2(528, 448));
    EXPECT_EQ(hand->getParent(), scene->getEntitiesLayer());
    EXPECT_EQ(glow->getParent(), scene->getDecalsLayer());
    step(0.5f);
    EXPECT_EQ(hand->getOpacity(), 255) << "faded in";

    // Selected again: the old marks go, new ones come.
    hand->retain();
    tutorial->showReinforcementHint();
    EXPECT_EQ(hand->getParent(), nullptr);
    // The old hand is still retained here, so its memory cannot be reused for the new one and the
    // two addresses can be compared.
    EXPECT_NE(tutorial->getSecondHand(), hand);
    hand->release();
    step(0.5f);

    tutorial->hideHandAndGlow();
    // Three frames into the fade the hand still shows, and after six more it has gone, so the fade
    // takes between 0.05 and 0.15 s.
    step(0.05f);
    EXPECT_GT(tutorial->getSecondHand()->getOpacity(), 0);
    step(0.1f);
    EXPECT_EQ(tutorial->getSecondHand()->getOpacity(), 0);
    EXPECT_EQ(tutorial->getSecondGlow()->getOpacity(), 0);
    // One more second gives a pulse that was still running the time to raise the opacity again.
    step(1.0f);
    EXPECT_EQ(tutorial->getSecondGlow()->getOpacity(), 0) << "its pulse stopped, it stays out";
}

TEST_F(BQGameTutorialGLTest, ThePlayersPauseAlwaysPausesTheTutorialsTimersAndTheLevelOnlyWhenAllowed)
{
    BQGameTutorial* tutorial = BQGameTutorial::getInstance();
    // The scene is marked as a tutorial level first, then prepareLevel() hangs the action node on
    // it, and startTutorial() sets step 0 and shuts input off.
    scene->setTutorialLevel(true);
    tutorial->prepareLevel();
    ASSERT_EQ(tutorial->getActionNode()->getParent(), scene);
    tutorial->startTutorial();
    EXPECT_EQ(tutorial->getStep(), 0);
    EXPECT_FALSE(tutorial->isInputEnabled());

    scene->pauseGame(false, true);
    EXPECT_FALSE(scene->isGameRunning()) << "allowed: the level pauses too";
    // Four seconds are longer than the 3.6 s that bring step 1 below, so timers left running
    // through the pause would already show it here.
    step(4.0f);
    EXPECT_EQ(tutorial->getStep(), 0) << "the timers wait";
    scene->resumeGame(false);
    EXPECT_TRUE(scene->isGameRunning());
    // The full wait is counted from the resume.
    step(3.6f);
    EXPECT_EQ(tutorial->getStep(), 1);
}

TEST_F(BQGameTutorialGLTest, AResetTakesALevelLeftMidTutorialAwayWithItsTimersAndListeners)
{
    BQGameTutorial* tutorial = BQGameTutorial::getInstance();
    scene->setTutorialLevel(true);
    tutorial->prepareLevel();
    tutorial->startTutorial();
    // Moves on to step 1 so that a hand, a running timer and a wave listener are there for the
    // reset to clear.
    step(4.0f);
    ASSERT_EQ(tutorial->getStep(), 1);
    // Kept without a retain and read again after the reset, so the test depends on the tutorial
    // holding on to its node when it leaves the scene.
    engine::Node* node = tutorial->getActionNode();
    ASSERT_NE(tutorial->getHand(), nullptr);

    tutorial->reset();
    EXPECT_EQ(tutorial->getStep(), -1);
    EXPECT_TRUE(tutorial->isInputEnabled());
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(engine::Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(tutorial->getHand(), nullptr);
    // The third wave's event finds no listener left.
    char wave[] = "3";
    // The wave number is passed as text in a writable buffer. A listener still in place would mark
    // the tutorial as viewed.
    scene->getEventDispatcher()->dispatchCustomEvent("bq_event_next_wave", wave);
    EXPECT_FALSE(BQGameSave::getInstance()->isTutorialViewed());
    step(4.0f);
    EXPECT_EQ(tutorial->getStep(), -1) << "no step timer left";

    // The next tutorial level takes the node and listens again.
    tutorial->prepareLevel();
    EXPECT_EQ(tutorial->getActionNode()->getParent(), scene);
    tutorial->startTutorial();
    // The same event that had no effect after the reset now marks the tutorial as viewed, which
    // shows that it was the missing listener that kept the flag false.
    scene->getEventDispatcher()->dispatchCustomEvent("bq_event_next_wave", wave);
    EXPECT_TRUE(BQGameSave::getInstance()->isTutorialViewed());
}

} // namespace
