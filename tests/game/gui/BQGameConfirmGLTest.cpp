/*
 * Opens a yes/no dialog over a running level, taps its buttons as a player would and checks when
 * the answer runs, what the dialog keeps alive and how it is laid out. Strings and font are
 * written in SetUp; each test then calls start for the scene and owner, and open for the dialog. A
 * tap marks the dialog answered at once, but the chosen action runs on the owner in a later frame,
 * while the dialog plays its exit and removes itself. Tests therefore run frames between tapping
 * and checking.
 */
#include "game/gui/BQGameConfirm.h"

#include "engine/foundation/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "tests/game/gui/GuiWidgetGLTest.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <string>

using engine::Vec2;

namespace {

// A dialog over a running level, its owner a plain node of the scene, the dialog's frames and font written.
class BQGameConfirmGLTest : public bqtest::GuiWidgetGLTest {
protected:
    void SetUp() override
    {
        bqtest::GuiWidgetGLTest::SetUp();
        writeFont();
        writeStrings("\"QUESTION\" = \"Leave?\";\n"
                     "\"LONG_QUESTION\" = \"Do you really want to leave this level now and lose every bit of the "
                     "progress you have made on it since it began?\";\n");
    }

    // Kept apart from SetUp so that a test can choose the window size before the scene exists. The
    // frames are plain coloured boxes under the names the dialog asks for.
    void start(const engine::Size& frame = engine::Size(1024, 768))
    {
        scene = runGameplayScene(1, 0, frame);
        loadFrames({{"ui_common_background.png", 60, 60, 0x302010FF},
                    {"option_menu_ingame_confirm_header.png", 200, 40, 0x806040FF},
                    {"option_menu_ingame_confirmdialog_buttons_0001.png", 150, 60, 0x40A040FF},
                    {"option_menu_ingame_confirmdialog_buttons_0002.png", 150, 60, 0xA04040FF}});
        owner = engine::Node::create();
        scene->addChild(owner);
    }

    // Checks with EXPECT because a method that returns a value cannot use ASSERT, so callers test
    // the pointer again. The 20 frames last 0.33 s.
    BQGameConfirm* open(const std::string& key, BQGameConfirm::Action onYes, BQGameConfirm::Action onNo)
    {
        BQGameConfirm* dialog = BQGameConfirm::create(owner, key, 34.0f, onYes, onNo, "INGAME_OPTIONS_YES",
                                                      "INGAME_OPTIONS_NO");
        EXPECT_NE(dialog, nullptr);
        if (dialog != nullptr) scene->addChild(dialog, 30);
        // Past the entrance, so the buttons rest where they are tapped.
        bqtest::runFrames(20, 1.0f / 60.0f);
        return dialog;
    }

    // Converts the button's centre from its own space to the window, so the panel's place and
    // scale are taken into account. A null button fails here but only ends this helper; the test
    // goes on.
    static void tap(engine::ui::Button* button)
    {
        ASSERT_NE(button, nullptr);
        tapScreen(button->convertToWorldSpace(Vec2(button->getContentSize().width / 2.0f,
                                                   button->getContentSize().height / 2.0f)));
    }

    engine::Node* owner = nullptr;
};

TEST_F(BQGameConfirmGLTest, YesRunsItsActionOnTheOwnerOneStepAfterTheTapAndOnlyOnce)
{
    start();
    int yes = 0;
    int no = 0;
    BQGameConfirm* dialog = open("QUESTION", [&yes] { ++yes; }, [&no] { ++no; });
    ASSERT_NE(dialog, nullptr);
    // The dialog takes itself out of the scene after its exit; this reference keeps it valid for
    // the getParent check at the end.
    dialog->retain();
    tap(dialog->getYesButton());
    EXPECT_EQ(yes, 0) << "the answer waits for the owner's next action step";
    EXPECT_TRUE(dialog->isAnswered());
    // The buttons stay on screen while the dialog leaves: a second tap on either answers nothing.
    tap(dialog->getNoButton());
    // Both extra taps come before the frame that runs the queued answer, so a dialog that queued
    // again would show here as yes at 2 or no at 1.
    tap(dialog->getYesButton());
    bqtest::runFrames(1, 1.0f / 60.0f);
    EXPECT_EQ(yes, 1);
    bqtest::runFrames(10, 1.0f / 60.0f);
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(no, 0);
    EXPECT_EQ(dialog->getParent(), nullptr) << "gone after its exit";
    dialog->release();
}

TEST_F(BQGameConfirmGLTest, AnEmptyNoOnlyClosesAndTheOwnerIsHeldWhileTheDialogLives)
{
    start();
    int yes = 0;
    bqtest::runFrames(1, 1.0f / 60.0f);
    // The base count includes the parent's reference. The dialog adds one, the test's retain
    // another, and removeFromParent takes the parent's away, so once the dialog is gone the count
    // is back at this number.
    const unsigned before = owner->getReferenceCount();
    BQGameConfirm* dialog = open("QUESTION", [&yes] { ++yes; }, nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(owner->getReferenceCount(), before + 1);
    bool removed = false;
    // This test holds no reference to the dialog, so its removal is learned from the callback and
    // not by asking a dialog that may be gone.
    dialog->setOnExitCallback([&removed] { removed = true; });
    // The owner may leave its parent while the question is shown; a queued answer still finds it.
    owner->retain();
    owner->removeFromParent();
    tap(dialog->getNoButton());
    bqtest::runFrames(1, 1.0f / 60.0f);
    EXPECT_TRUE(dialog->isAnswered());
    bqtest::runFrames(12, 1.0f / 60.0f);
    EXPECT_EQ(yes, 0);
    EXPECT_TRUE(removed);
    EXPECT_EQ(owner->getReferenceCount(), before) << "the removed dialog lets its owner go";
    owner->release();
}

TEST_F(BQGameConfirmGLTest, ALongQuestionWrapsWithin420PointsCentredOnItsPlace)
{
    start();
    BQGameConfirm* dialog = open("LONG_QUESTION", nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    auto* question = dynamic_cast<engine::Label*>(dialog->getPanel()->getChildByName("question"));
    ASSERT_NE(question, nullptr);
    // More than one line shows that the text really wrapped; the width alone would also pass for a
    // short question.
    EXPECT_GT(question->getStringNumLines(), 1);
    EXPECT_LE(question->getContentSize().width, 420.0f);
    EXPECT_TRUE(question->getPosition().equals(Vec2(242.0f, 175.0f)));
    EXPECT_TRUE(question->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));
    EXPECT_EQ(question->getHorizontalAlignment(), engine::TextHAlignment::CENTER);
    EXPECT_TRUE(dialog->getPanel()->getPosition().equals(Vec2(0.0f, 0.0f))) << "the panel rests after its entrance";
    EXPECT_EQ(dialog->getPanel()->getDisplayedOpacity(), 255);
}

// A window size in pixels and whether its diagonal should count as more than 7 inches.
struct ScreenCase {
    engine::Size frame;
    bool large;
};

// Adds the window size as a parameter to the dialog fixture, so these tests use the same start,
// open and owner.
class BQGameConfirmScreenGLTest : public BQGameConfirmGLTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(BQGameConfirmScreenGLTest, ThePanelIsDrawnAt09OnScreensAboveSevenInches)
{
    start(GetParam().frame);
    // Confirms that the window falls in the class the case names; otherwise the scale below would
    // be checked for the wrong kind of screen.
    ASSERT_EQ(BQUtils::getScreenDiagonalInches() > 7.0f, GetParam().large);
    BQGameConfirm* dialog = open("QUESTION", nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FLOAT_EQ(dialog->getPanel()->getScale(), GetParam().large ? 0.9f : 1.0f);
}

// The diagonals are 600 and about 3414 pixels, which lie on either side of 7 inches at any density
// from about 86 to 487 pixels per inch.
INSTANTIATE_TEST_SUITE_P(Screens, BQGameConfirmScreenGLTest,
                         ::testing::Values(ScreenCase{engine::Size(480, 360), false},
                                           ScreenCase{engine::Size(2732, 2048), true}));

} // namespace
