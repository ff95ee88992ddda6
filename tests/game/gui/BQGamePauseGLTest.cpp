/*
 * Exercises the level's pause button by sending touches at screen points and watching its scale,
 * the sounds played and whether the pause menu appears. A listener placed behind the button counts
 * the touches that get past it, which separates a swallowed touch from a missed one. The touch
 * tests need the button at rest, so the set-up waits for its entrance to end. The last two tests
 * need no level: they create the button alone under a chosen device and view and check its scale,
 * place and log.
 */
#include "game/gui/BQGamePause.h"

#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQGameMenuPause.h"
#include "game/gui/BQLayerGUI.h"
#include "tests/game/gui/GuiTestViews.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/ScreenTouches.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

using bqtest::TouchPhase;
using engine::Vec2;

namespace {

class BQGamePauseGLTest : public bqtest::LevelGLTest {
protected:
    // Level 1 without data, its interface shown and at rest; touches the button does not take reach a
    // listener behind everything.
    void SetUp() override
    {
        // The sound recorder and the button's picture are put in place before the scene is built,
        // because the button looks its frame up when it is created. The 50-point width of that
        // picture is what the hit-area test measures from.
        bqtest::LevelGLTest::SetUp();
        sounds = bqtest::RecordingSoundEngine::install();
        writeSheet("hud.plist", "hud.png", {{"hud_buttons_0001.png", 50, 46}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("hud.plist");
        scene = runGameplayScene(1);
        button = scene->getGUILayer()->getPauseButton();
        ASSERT_NE(button, nullptr);
        // A sliding button takes no touch, so the tests may start only once it rests. The check on
        // the next line fails the set-up if 0.8 s was not enough.
        bqtest::stepSeconds(0.8f);
        ASSERT_EQ(button->getPosition(), button->getShownPosition());
        auto* behind = engine::EventListenerTouchOneByOne::create();
        // Returning false leaves the touch unclaimed, so the listener is called for the start of a
        // touch only and one tap adds exactly one.
        behind->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++touchesBehind;
            return false;
        };
        // Priority 1000 ranks this listener behind the button, so a touch that the button swallows
        // does not reach the counter.
        engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(behind, 1000);
    }

    // The resting place and not the current one, so it also serves as the fixed reference while
    // the button slides.
    Vec2 middle() const { return button->getShownPosition(); }

    BQGameplayScene* scene = nullptr;
    BQGamePause* button = nullptr;
    bqtest::RecordingSoundEngine* sounds = nullptr;
    int touchesBehind = 0;
};

TEST_F(BQGamePauseGLTest, ATapOpensThePauseMenuWithTheBounceAndItsSound)
{
    bqtest::touchScreen(TouchPhase::Down, middle());
    EXPECT_EQ(touchesBehind, 0) << "taken and swallowed";
    bqtest::stepSeconds(0.03f);
    // Compared with the base scale and not with 1, because the button's normal scale depends on
    // the screen.
    EXPECT_NEAR(button->getScale(), 0.95f * button->getBaseScale(), 1e-3f);
    bqtest::touchScreen(TouchPhase::Up, middle());
    // The menu is there as soon as the finger lifts; the bounce and its click finish afterwards.
    ASSERT_NE(scene->getPauseMenu(), nullptr);
    bqtest::stepSeconds(0.15f);
    EXPECT_EQ(sounds->played, std::vector<std::string>{"generic_button"});
    EXPECT_NEAR(button->getScale(), button->getBaseScale(), 1e-3f);
}

TEST_F(BQGamePauseGLTest, TheHitAreaReachesFivePointsBeyondTheFrame)
{
    const engine::Rect box = button->getBoundingBox();
    ASSERT_NEAR(box.size.width, 50.0f * button->getBaseScale(), 1e-3f);
    // Four and seven points leave room on both sides of the five-point margin, so rounding cannot
    // decide the result. The outer point is tapped first because the inner one opens the menu.
    const Vec2 justInside(box.getMaxX() + 4.0f, box.getMidY());
    const Vec2 justOutside(box.getMaxX() + 7.0f, box.getMidY());
    bqtest::tapScreenPoint(justOutside);
    EXPECT_EQ(touchesBehind, 1);
    EXPECT_EQ(scene->getPauseMenu(), nullptr);
    bqtest::tapScreenPoint(justInside);
    EXPECT_EQ(touchesBehind, 1);
    EXPECT_NE(scene->getPauseMenu(), nullptr);
}

TEST_F(BQGamePauseGLTest, PressDragOutAndReleaseOpensNothingAndDraggingBackInShrinksAgain)
{
    const Vec2 away = middle() - Vec2(200, 200);
    bqtest::touchScreen(TouchPhase::Down, middle());
    bqtest::touchScreen(TouchPhase::Move, away);
    bqtest::stepSeconds(0.06f);
    EXPECT_NEAR(button->getScale(), button->getBaseScale(), 1e-3f) << "back to its normal scale outside";
    // The finger has not lifted since it went down, so coming back in resumes the same press.
    bqtest::touchScreen(TouchPhase::Move, middle());
    bqtest::stepSeconds(0.03f);
    EXPECT_NEAR(button->getScale(), 0.95f * button->getBaseScale(), 1e-3f) << "shrinks again inside";
    bqtest::touchScreen(TouchPhase::Move, away);
    bqtest::touchScreen(TouchPhase::Up, away);
    // Longer than the 0.15 s after which a real tap has played its click, so the empty list means
    // that no click is coming.
    bqtest::stepSeconds(0.2f);
    EXPECT_EQ(scene->getPauseMenu(), nullptr);
    EXPECT_NEAR(button->getScale(), button->getBaseScale(), 1e-3f);
    EXPECT_TRUE(sounds->played.empty());
}

TEST_F(BQGamePauseGLTest, ACancelledTouchOnTheButtonOpensTheMenuLikeARelease)
{
    bqtest::touchScreen(TouchPhase::Down, middle());
    bqtest::touchScreen(TouchPhase::Cancel, middle());
    // No frame runs between the cancel and this check: the menu opens within the cancel itself.
    EXPECT_NE(scene->getPauseMenu(), nullptr);
}

// While it slides, either way, the button takes no touch: the touch goes on to what lies behind.
TEST_F(BQGamePauseGLTest, TouchesDuringASlidePassThrough)
{
    scene->getGUILayer()->hideAll();
    bqtest::stepSeconds(0.1f);
    ASSERT_TRUE(button->isHiding());
    // Taps the button where it is at this moment of the slide, so the touch passes through because
    // of the slide and not because it missed.
    bqtest::tapScreenPoint(button->getPosition());
    EXPECT_EQ(touchesBehind, 1);
    bqtest::stepSeconds(0.2f);
    EXPECT_EQ(button->getPosition(), middle() + Vec2(0, 75)) << "hidden 75 points up, not 100";

    scene->getGUILayer()->showPauseButton();
    bqtest::stepSeconds(0.1f);
    ASSERT_TRUE(button->isShowing());
    bqtest::tapScreenPoint(button->getPosition());
    EXPECT_EQ(touchesBehind, 2);
    EXPECT_EQ(scene->getPauseMenu(), nullptr);
    bqtest::stepSeconds(0.2f);
    EXPECT_FALSE(button->isShowing());
    // The counterpart to the taps above: with the slide over, the same button swallows the touch
    // and opens the menu.
    bqtest::tapScreenPoint(middle());
    EXPECT_EQ(touchesBehind, 2);
    EXPECT_NE(scene->getPauseMenu(), nullptr);
}

class BQGamePausePlaceGLTest : public bqtest::GameGLTest {};

// 33 and 36 points in from the right and top of the safe area; 25 points further right on a notched phone.
TEST_F(BQGamePausePlaceGLTest, ThePlaceFollowsTheSafeAreaAndANotchedPhoneMovesItRight)
{
    // For the second case the safe area ends at x 55.5 + 913 = 968.5; less 33 and plus 25 that is
    // 960.5, expected as 961. Without the 25 it is 935.5, expected as 936. The top gives 473 - 36
    // = 437 in both.
    const struct {
        const char* model;
        int dpi;
        engine::Size frame;
        engine::Size design;
        engine::Rect safe;
        float scale;
        Vec2 shown;
    } cases[] = {
        {"iPad6,4", 264, {2048, 1536}, {1024, 768}, {0, 0, 1024, 768}, 0.9f, {991, 732}},
        // The safe area starts 26.5 points above the bottom: a notched phone.
        {"iPhone10,3", 458, {2436, 1125}, {1024, 473}, {55.5f, 26.5f, 913, 446.5f}, 1.0f, {961, 437}},
        // The same insets without the bottom one: not counted as notched.
        {"iPhone10,3", 458, {2436, 1125}, {1024, 473}, {55.5f, 0, 913, 473}, 1.0f, {936, 437}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " safe area from y " << c.safe.getMinY());
        // Device and view have to be set before create(), which takes scale and place from them.
        // The screens measure about 9.7 and 5.9 inches across, and the larger one gets the 0.9.
        bqtest::ScopedDevice device(c.model, c.dpi);
        bqtest::useView(new bqtest::DeviceView(c.frame, c.design, c.safe));
        BQGamePause* button = BQGamePause::create();
        ASSERT_NE(button, nullptr);
        EXPECT_FLOAT_EQ(button->getScale(), c.scale);
        EXPECT_EQ(button->getShownPosition(), c.shown);
        EXPECT_EQ(button->getPosition(), c.shown + Vec2(0, 100)) << "starts out of view";
        for (int side = 0; side < 4; ++side) EXPECT_FLOAT_EQ(button->getTouchInset(side), 5.0f);
    }
}

TEST_F(BQGamePausePlaceGLTest, WithoutItsFrameTheButtonIsMadeAndSaysSo)
{
    bqtest::useView(new bqtest::RecordingGLView(engine::Size(1024, 768)));
    // Capturing starts before create(), since the message is printed while the button is being
    // made. The missing frame costs a log line and not the button.
    bqtest::CaptureStdout capture;
    BQGamePause* button = BQGamePause::create();
    EXPECT_NE(button, nullptr);
    EXPECT_NE(capture.finish().find("ERROR: BQGamePause: no frame hud_buttons_0001.png"), std::string::npos);
}

} // namespace
