/*
 * Checks the shared builders of labels, buttons and lists, the press animations, and how far a
 * list glides after a flick. The first group of tests works on single nodes: those that animate
 * are put on a small running stage, and the action manager is stepped by hand in milliseconds. The
 * second group puts buttons and lists on a running scene and sends touches through the view, so
 * that the touch handling and the animations it starts are tested together. The glide tests also
 * replace the input clock, because the speed of a flick depends on the time between touches.
 */
#include "game/map/BQUIUtils.h"

#include "engine/scene/ActionManager.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Touch.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/foundation/InputClock.h"
#include "engine/ui/ListView.h"
#include "game/map/BQListView.h"
#include "tests/game/gui/GuiTestViews.h"
#include "tests/game/map/MapGLTest.h"
#include "tests/game/support/GameGLTest.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using engine::Label;
using engine::TextHAlignment;
using engine::TextVAlignment;
using engine::Vec2;

// Supplies a running parent on demand. Actions advance on nodes that are running, so a test that
// animates must add its node through onStage(), while tests that merely inspect a node can skip
// it.
class BQUIUtilsGLTest : public bqtest::GameGLTest {
protected:
    void TearDown() override
    {
        // The stage was entered and retained by hand, so it is left and released by hand, and this
        // is done before the base fixture takes its environment down.
        if (_stage != nullptr) {
            _stage->onExit();
            _stage->release();
        }
        bqtest::GameGLTest::TearDown();
    }

    // A node of a running tree, so its actions run.
    template <typename T>
    T* onStage(T* node)
    {
        // Created on first use and shared by later nodes of the same test. It has no parent to
        // keep it alive, hence the retain; entering it by hand is what makes children added
        // afterwards run.
        if (_stage == nullptr) {
            _stage = engine::Node::create();
            _stage->retain();
            _stage->onEnter();
        }
        _stage->addChild(node);
        return node;
    }

private:
    // Stays null in tests that put nothing on stage, and TearDown() then has nothing to undo.
    engine::Node* _stage = nullptr;
};

// Each argument is given a value different from the others, so that a mix-up of position, anchor,
// size or alignment would show.
TEST_F(BQUIUtilsGLTest, AnAlignedLabelTakesItsTextColourPlaceAnchorAndAlignments)
{
    // The test font is copied to the path the label asks for. Without it the builder would take
    // the system font, which the next test covers.
    writeAsset("fonts/ObelixPro.ttf", bqtest::TempDir::read(BQ_TEST_FONT));
    Label* label = BQUIUtils::createAlignedLabel("Kapow", "fonts/ObelixPro.ttf", 12.0f, engine::RGBByteColor(10, 20, 30),
                                                 Vec2(5, 6), engine::Size(80, 40), Vec2(0.5f, 0.5f),
                                                 TextHAlignment::CENTER, TextVAlignment::BOTTOM);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Kapow");
    EXPECT_EQ(label->getTextColor(), engine::RGBAByteColor(10, 20, 30, 255));
    EXPECT_EQ(label->getPosition(), Vec2(5, 6));
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 80.0f) << "laid out in its dimensions";
    EXPECT_FLOAT_EQ(label->getContentSize().height, 40.0f);
}

// A missing font must not cost the caller its label: text, colour and alignments are kept and the
// problem goes to the log.
TEST_F(BQUIUtilsGLTest, WithoutItsFontAnAlignedLabelFallsBackToTheSystemFontKeepingItsAlignments)
{
    // Capturing starts before the label is built, as the message is printed during the call, and
    // ends before the checks, so that their own output is not mixed in.
    bqtest::CaptureStdout capture;
    Label* label = BQUIUtils::createAlignedLabel("Kapow", "fonts/Missing.ttf", 12.0f, engine::RGBByteColor(200, 0, 0),
                                                 Vec2(1, 2), engine::Size::ZERO, Vec2(0.5f, 0.5f),
                                                 TextHAlignment::RIGHT, TextVAlignment::CENTER);
    const std::string log = capture.finish();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Kapow");
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::CENTER);
    EXPECT_EQ(label->getTextColor(), engine::RGBAByteColor(200, 0, 0, 255));
    EXPECT_NE(log.find("ERROR: BQUIUtils::createAlignedLabel: no font fonts/Missing.ttf, drawn in the system font"),
              std::string::npos)
        << log;
}

// Runs the running actions for the seconds in steps of a millisecond.
void runActions(float seconds)
{
    // Steps the shared action manager directly instead of running frames, which gives the tests
    // exact control over how much time the animations see.
    engine::ActionManager* actions = engine::Director::getInstance()->getActionManager();
    // An action takes its first step at 0: one more step reaches the end.
    const int steps = static_cast<int>(seconds * 1000.0f + 0.5f) + 1;
    // The half added above rounds to the nearest millisecond, so 0.05 s gives 50 + 1 = 51 updates
    // and 1/30 s gives 33 + 1 = 34. For actions that have already taken their first step, the
    // extra update is a real millisecond more.
    for (int i = 0; i < steps; ++i) actions->update(0.001f);
}

// Runs one node through press, release, bounce and reset. A base scale of 0.9 is used first, so
// that helpers that scaled from 1 instead would be caught.
TEST_F(BQUIUtilsGLTest, PressAndReleaseScaleFromTheBaseScaleAndTheBounceStartsWithItsSound)
{
    bqtest::RecordingSoundEngine* sounds = bqtest::RecordingSoundEngine::install();
    engine::Node* node = onStage(engine::Node::create());
    node->setScale(0.9f);
    // A long move is left running on purpose: the press has to stop it, or the position checked
    // below would have left (0, 0).
    node->runAction(engine::MoveTo::create(1.0f, Vec2(100, 0)));
    BQUIUtils::pressScale(node, true, 0.9f);
    runActions(0.025f);
    // Pressed means 95% of the base: 0.95 * 0.9 = 0.855.
    EXPECT_NEAR(node->getScale(), 0.855f, 1e-4f);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0)) << "the running move was stopped";

    BQUIUtils::releaseScale(node, false, 0.9f);
    runActions(0.05f);
    EXPECT_NEAR(node->getScale(), 0.9f, 1e-4f);

    BQUIUtils::playPressAnimation(node, "generic_button", 0.9f);
    EXPECT_EQ(sounds->played, std::vector<std::string>{"generic_button"}) << "the sound starts with the bounce";
    // The bounce overshoots, dips and settles: 0.945, 0.882 and 0.9 for this base.
    const float steps[] = {1.05f * 0.9f, 0.98f * 0.9f, 0.9f};
    for (float expected : steps) {
        // Three calls of 34 updates reach 33, 67 and 101 ms, since the very first update counts as
        // 0. The turning points lie at 33.3, 66.7 and 100 ms, and the tolerance of 0.002 covers
        // the difference.
        runActions(1.0f / 30.0f);
        EXPECT_NEAR(node->getScale(), expected, 2e-3f);
    }

    BQUIUtils::playPressAnimation(node, "");
    runActions(0.2f);
    EXPECT_NEAR(node->getScale(), 1.0f, 1e-4f) << "the base scale is 1 when not given";
    EXPECT_EQ(sounds->played.size(), 1u) << "no sound without a name";

    // The node is given a scale and a move that the reset has to undo: it goes to 1 within 0.04 s,
    // and the new move must not carry it away.
    node->setScale(1.2f);
    node->runAction(engine::MoveTo::create(1.0f, Vec2(0, 100)));
    BQUIUtils::resetPressScale(node);
    runActions(0.04f);
    EXPECT_NEAR(node->getScale(), 1.0f, 1e-4f);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0)) << "the reset stops what ran";
}

// Both moves are compared part-way, where easing shows, and at the end, where it must leave no
// trace.
TEST_F(BQUIUtilsGLTest, EasedMovesEndAtThePlaceOutAheadOfAndInBehindAPlainMove)
{
    engine::Node* out = onStage(engine::Node::create());
    engine::Node* in = onStage(engine::Node::create());
    out->runAction(BQUIUtils::moveToEaseOut(Vec2(0, 100), 0.25f));
    in->runAction(BQUIUtils::moveToEaseIn(Vec2(0, 100), 0.2f));
    // After 0.1 s the first move is at 0.4 of its 0.25 s and the second at 0.5 of its 0.2 s. Plain
    // moves would stand at 40 and 50.
    runActions(0.1f);
    // Rate 2: the square root of the time fraction, and its square.
    EXPECT_NEAR(out->getPosition().y, 100.0f * std::sqrt(0.4f), 0.5f);
    // Half the time squared is a quarter, so this node is at 25 while the easing-out one is
    // already near 63.
    EXPECT_NEAR(in->getPosition().y, 100.0f * 0.25f, 0.5f);
    // Together with the first 0.1 s this makes 0.25 s, the longer of the two durations, so both
    // must have arrived.
    runActions(0.15f);
    EXPECT_EQ(out->getPosition(), Vec2(0, 100));
    EXPECT_EQ(in->getPosition(), Vec2(0, 100));
}

// The two-colour title is made by laying a second label over the first and cutting it off below
// part of the height. The overlay must match the title in text, font and size, or the letters
// would not coincide.
TEST_F(BQUIUtilsGLTest, ASecondColourLabelRepeatsTheLabelInItsUpperPart)
{
    writeAsset("fonts/ObelixPro.ttf", bqtest::TempDir::read(BQ_TEST_FONT));
    Label* title = BQUIUtils::createLabel("Victory", "fonts/ObelixPro.ttf", 30.0f, engine::RGBByteColor(255, 255, 255),
                                          Vec2(), engine::Size::ZERO, Vec2(0.5f, 0.5f));
    ASSERT_NE(title, nullptr);
    // 4 is how far the overlay's top lies below the title's top, and 0.55 the share of the title's
    // height it covers. For a title 40 high it would reach from y = 36 down 22 points to y = 14.
    Label* overlay = BQUIUtils::createSecondColorLabel(title, engine::RGBByteColor(250, 200, 40), 4, 0.55f);
    ASSERT_NE(overlay, nullptr);
    const engine::Size size = title->getContentSize();
    EXPECT_EQ(overlay->getString(), "Victory");
    EXPECT_EQ(overlay->getTTFConfig().fontFilePath, "fonts/ObelixPro.ttf");
    EXPECT_FLOAT_EQ(overlay->getTTFConfig().fontSize, 30.0f);
    EXPECT_EQ(overlay->getTextColor(), engine::RGBAByteColor(250, 200, 40, 255));
    // Anchored at its top left corner, the overlay hangs down from the position checked next, so
    // its height can change without moving its top.
    EXPECT_EQ(overlay->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(overlay->getPosition(), Vec2(0, size.height - 4.0f));
    EXPECT_EQ(overlay->getHorizontalAlignment(), TextHAlignment::LEFT);
    EXPECT_FLOAT_EQ(overlay->getContentSize().width, size.width);
    EXPECT_FLOAT_EQ(overlay->getContentSize().height, size.height * 0.55f) << "cut below its box";
    EXPECT_FLOAT_EQ(overlay->getDimensions().width, 0.0f) << "no box width: the text keeps its own";
    // Without a label to repeat there is no overlay; null comes back, so a caller whose title
    // could not be made gets no crash here.
    EXPECT_EQ(BQUIUtils::createSecondColorLabel(nullptr, engine::RGBByteColor(), 0, 1.0f), nullptr);
}

TEST_F(BQUIUtilsGLTest, ButtonsTakeTheirFramesTitleOutlineAndTitlePlace)
{
    writeAsset("fonts/ObelixPro.ttf", bqtest::TempDir::read(BQ_TEST_FONT));
    // An 80 x 30 frame makes the expected numbers simple: it is the size of the buttons below, and
    // its half, (40, 15), is the centre of their titles.
    writeSheet("buttons.plist", "buttons.png", {{"ok_button.png", 80, 30}});
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("buttons.plist");
    std::vector<engine::ui::Widget::TouchEventType> events;
    const auto callback = [&events](engine::Ref*, engine::ui::Widget::TouchEventType type) { events.push_back(type); };

    engine::ui::Button* plain =
        BQUIUtils::createButton("ok_button.png", "ok_button.png", "ok_button.png", Vec2(5, 6), callback);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getPosition(), Vec2(5, 6));
    EXPECT_TRUE(plain->getContentSize().equals(engine::Size(80, 30))) << "sized by its frame from the cache";
    // A zoom of its own would add to the scale that the touch handler animates, and the two would
    // disturb each other.
    EXPECT_FLOAT_EQ(plain->getZoomScale(), 0.0f) << "the press feedback is the touch handler's, not the engine's";
    ASSERT_NE(plain->getTitleRenderer(), nullptr) << "an empty title, centred";
    EXPECT_EQ(plain->getTitleRenderer()->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(plain->getTitleRenderer()->getVerticalAlignment(), TextVAlignment::CENTER);

    engine::ui::Button* titled = BQUIUtils::createButtonWithOutlinedTitle(
        "ok_button.png", "ok_button.png", "ok_button.png", "BUTTON_OK", "fonts/ObelixPro.ttf", 20.0f,
        engine::RGBByteColor(49, 28, 69), Vec2(50, 60), callback, Vec2(12, 14), engine::RGBAByteColor(1, 2, 3, 255));
    ASSERT_NE(titled, nullptr);
    Label* title = titled->getTitleRenderer();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "BUTTON_OK") << "an untranslated key shows itself";
    EXPECT_EQ(titled->getTitleColor(), engine::RGBByteColor(49, 28, 69));
    // A title place other than (0, 0) is taken as given, in the button's own coordinates.
    EXPECT_EQ(title->getPosition(), Vec2(12, 14));
    EXPECT_EQ(title->getTTFConfig().outlineSize, 2);
    EXPECT_EQ(title->getHorizontalAlignment(), TextHAlignment::CENTER);

    // Here (0, 0) is passed as the title's place. It stands for "not given", which means that a
    // title cannot be put exactly into the corner this way.
    engine::ui::Button* centred = BQUIUtils::createButtonWithOutlinedTitle(
        "ok_button.png", "ok_button.png", "ok_button.png", "BUTTON_OK", "fonts/ObelixPro.ttf", 20.0f,
        engine::RGBByteColor(), Vec2(), callback, Vec2(0, 0), engine::RGBAByteColor(1, 2, 3, 255));
    EXPECT_EQ(centred->getTitleRenderer()->getPosition(), Vec2(40, 15)) << "a title at (0, 0) stays centred";
}

// Buttons and lists on the running scene of a 1024 x 768 window, touched through the view.
class BQUIUtilsTouchGLTest : public bqtest::MapGLTest {
protected:
    // The base fixture has to be up before a scene can run. The scene is running when a test body
    // starts, so nodes added to it are laid out, animated and touchable.
    void SetUp() override
    {
        bqtest::MapGLTest::SetUp();
        stage = runLevelScene();
    }

    // The running scene that tests add their buttons and lists to. It is set anew in SetUp() for
    // each test.
    engine::Scene* stage = nullptr;
};

// One touch goes down, off the button, back onto it and off again before it is lifted. The scale
// follows each change, yet the action belongs to the release: outside it gives neither action,
// sound nor bounce, while a plain tap gives all three.
TEST_F(BQUIUtilsTouchGLTest, TheStandardHandlerFollowsTheFingerAndAReleaseOutsideDoesNothing)
{
    int actions = 0;
    engine::ui::Button* button = BQUIUtils::createButton(
        "map_ui_common_button.png", "map_ui_common_button.png", "map_ui_common_button.png", Vec2(300, 300),
        BQUIUtils::standardTouch([&actions](engine::ui::Widget*) { ++actions; }));
    ASSERT_NE(button, nullptr);
    stage->addChild(button);
    using bqtest::TouchPhase;
    bqtest::touchScreen(TouchPhase::Down, Vec2(300, 300));
    // The waits are a little longer than the scaling takes, so the checks see the settled value
    // and not one on the way.
    bqtest::stepSeconds(0.03f);
    EXPECT_NEAR(button->getScale(), 0.95f, 1e-4f);
    bqtest::touchScreen(TouchPhase::Move, Vec2(600, 600));
    bqtest::stepSeconds(0.06f);
    EXPECT_NEAR(button->getScale(), 1.0f, 1e-4f) << "off the button";
    // 10 points to the right and 5 up from the middle is still on the button, so it must be
    // pressed again without a new touch.
    bqtest::touchScreen(TouchPhase::Move, Vec2(310, 305));
    bqtest::stepSeconds(0.06f);
    EXPECT_NEAR(button->getScale(), 0.95f, 1e-4f) << "back on it";
    bqtest::touchScreen(TouchPhase::Move, Vec2(600, 600));
    // The finger is already outside when it is lifted, so the release finds the button unpressed.
    bqtest::touchScreen(TouchPhase::Up, Vec2(600, 600));
    bqtest::stepSeconds(0.2f);
    EXPECT_EQ(actions, 0);
    EXPECT_NEAR(button->getScale(), 1.0f, 1e-4f) << "no bounce";
    EXPECT_TRUE(sounds->played.empty());

    // The same button is tapped after the abandoned touch, which shows that nothing of that touch
    // is left over to block the action.
    bqtest::tapScreenPoint(Vec2(300, 300));
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(sounds->played, std::vector<std::string>{"generic_button"});
    // A thirtieth of a second is the length of the bounce's first part, the rise towards 1.05, so
    // the scale must be above 1 here.
    bqtest::stepSeconds(1.0f / 30.0f);
    EXPECT_GT(button->getScale(), 1.0f) << "the bounce";
}

// Short titles keep the image at its natural size; longer ones switch to nine-slice drawing and
// widen the button. The limit is tested first with real texts and then with exact widths on both
// sides of it.
TEST_F(BQUIUtilsTouchGLTest, CommonButtonsStretchForTitlesWiderThanEightyPoints)
{
    engine::ui::Button* ok = BQUIUtils::createCommonButton("OK", Vec2(100, 100), nullptr);
    ASSERT_NE(ok, nullptr);
    // Guards the choice of text: should the font make "OK" wider than 80, the following checks
    // would be about the other case.
    ASSERT_LE(ok->getTitleRenderer()->getContentSize().width, 80.0f);
    EXPECT_FLOAT_EQ(ok->getContentSize().width, 140.0f) << "the image's width";
    EXPECT_FALSE(ok->isScale9Enabled());
    EXPECT_EQ(ok->getTitleColor(), engine::RGBByteColor(49, 28, 69));
    EXPECT_FLOAT_EQ(ok->getTitleFontSize(), 27.0f);
    EXPECT_EQ(ok->getTitleRenderer()->getTTFConfig().outlineSize, 3);

    engine::ui::Button* wide = BQUIUtils::createCommonButton("A much longer title", Vec2(100, 100), nullptr);
    ASSERT_NE(wide, nullptr);
    const float title = wide->getTitleRenderer()->getContentSize().width;
    ASSERT_GT(title, 80.0f);
    EXPECT_TRUE(wide->isScale9Enabled());
    // The stretched width leaves 70 points around the title, while the height keeps its 60.
    EXPECT_FLOAT_EQ(wide->getContentSize().width, title + 70.0f);
    EXPECT_FLOAT_EQ(wide->getContentSize().height, 60.0f);

    // A title box of exactly 81, then 80 points.
    ok->getTitleRenderer()->setDimensions(81.0f, 0.0f);
    // Fitting is called again by hand because changing the title's box does not resize the button
    // by itself. With 81 the button becomes 81 + 70 = 151 wide.
    BQUIUtils::fitCommonButtonToTitle(ok);
    EXPECT_TRUE(ok->isScale9Enabled());
    EXPECT_FLOAT_EQ(ok->getContentSize().width, 151.0f);
    // Exactly 80 still counts as short. The same button goes back to the plain image, so fitting
    // works in both directions and can be repeated when a title changes.
    ok->getTitleRenderer()->setDimensions(80.0f, 0.0f);
    BQUIUtils::fitCommonButtonToTitle(ok);
    EXPECT_FALSE(ok->isScale9Enabled());
}

// Both builders return null for a frame that does not exist, so callers must check before adding
// the button to a parent. The titled one has to notice this before it touches the title.
TEST_F(BQUIUtilsTouchGLTest, AButtonOfAMissingFrameIsNullAndLogged)
{
    bqtest::CaptureStdout capture;
    EXPECT_EQ(BQUIUtils::createButton("nothing.png", "nothing.png", "nothing.png", Vec2(), nullptr), nullptr);
    EXPECT_EQ(BQUIUtils::createButtonWithOutlinedTitle("nothing.png", "nothing.png", "nothing.png", "BUTTON_OK",
                                                       "fonts/ObelixPro.ttf", 20, engine::RGBByteColor(), Vec2(),
                                                       nullptr, Vec2(), engine::RGBAByteColor()),
              nullptr);
    // The search below needs one matching message; it does not tell which of the two calls wrote
    // it.
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR: BQUIUtils::createButton: no button of nothing.png"), std::string::npos) << log;
}

// An empty image name means the given size is used, here 300 x 200. With a background image the
// given size gives way to that of the image.
TEST_F(BQUIUtilsTouchGLTest, AListViewTakesItsBackgroundsSizeOrTheGivenOne)
{
    // The 2 is the direction and comes out as HORIZONTAL; the 12 after it is the margin between
    // items.
    engine::ui::ListView* plain = BQUIUtils::createListView(Vec2(10, 20), Vec2(0.5f, 0.5f), engine::Size(300, 200),
                                                            "", 2, 12.0f);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->getContentSize().equals(engine::Size(300, 200)));
    EXPECT_EQ(plain->getDirection(), engine::ui::ScrollView::Direction::HORIZONTAL);
    EXPECT_FLOAT_EQ(plain->getItemsMargin(), 12.0f);
    EXPECT_EQ(plain->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(plain->isBounceEnabled());
    EXPECT_FALSE(plain->isSwallowTouches());
    // The same 300 x 200 is passed again so that the result of 200 x 45 can have come from nowhere
    // but the image.
    engine::ui::ListView* framed = BQUIUtils::createListView(Vec2(10, 20), Vec2(0, 0), engine::Size(300, 200),
                                                             "general_options_buttons_0001.png", 1, 0.0f);
    ASSERT_NE(framed, nullptr);
    EXPECT_TRUE(framed->getContentSize().equals(engine::Size(200, 45))) << "the image decides";
}

// One scripted upward flick on a vertical list; how far the content glides after the release.
float glideAfterFlick(engine::Scene* stage, BQListView* list, long long& clock)
{
    // 40 items of 60 points make 2400 points of content in a view of 300, which leaves 2100 to
    // scroll, so a glide from the top has room and is not cut short by the end of the list.
    list->setDirection(engine::ui::ScrollView::Direction::VERTICAL);
    list->setContentSize(engine::Size(200, 300));
    list->setPosition(Vec2(100, 100));
    list->setBounceEnabled(true);
    for (int i = 0; i < 40; ++i) {
        auto* item = engine::ui::Widget::create();
        item->setContentSize(engine::Size(200, 60));
        list->pushBackItem(item);
    }
    stage->addChild(list);
    // One frame lets the list lay out its new items; jumping to the top before that would work
    // with an outdated content height.
    bqtest::runFrames(1, 1.0f / 60);
    list->jumpToTop();
    using bqtest::TouchPhase;
    bqtest::touchScreen(TouchPhase::Down, Vec2(200, 200));
    for (int i = 1; i <= 3; ++i) {
        // The clock moves before each event, so the list sees 15 points every 20 ms: 45 points in
        // 60 ms. The lift comes 16 ms later at the same height as the last move and adds no
        // distance.
        clock += 20;
        bqtest::touchScreen(TouchPhase::Move, Vec2(200, 200 + 15.0f * i));
    }
    clock += 16;
    bqtest::touchScreen(TouchPhase::Up, Vec2(200, 245));
    // Taken after the release, so that the 45 points dragged by the finger are not counted as
    // glide.
    const float released = list->getInnerContainerPosition().y;
    // 180 frames are three seconds, with the input clock moving along at 17 ms for each frame of a
    // sixtieth.
    for (int i = 0; i < 180; ++i) {
        clock += 17;
        bqtest::runFrames(1, 1.0f / 60);
    }
    const float glide = list->getInnerContainerPosition().y - released;
    // The next list is placed on the same spot, so this one has to go, or it could take the
    // touches meant for its successor.
    list->removeFromParent();
    return glide;
}

// Plays the identical flick on three lists that differ in their factor alone, so the difference in
// glide can be put down to the factor.
TEST_F(BQUIUtilsTouchGLTest, AListsInertiaFactorScalesItsGlide)
{
    long long clock = 100000;
    // The lambda reads the local variable by reference, and the flick helper advances that same
    // variable, so scripted time reaches the engine without further calls.
    engine::InputClock::set([&clock] { return clock; });
    BQListView* plain = BQListView::create();
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->getInertiaFactor(), 1.0f);
    const float full = glideAfterFlick(stage, plain, clock);
    BQListView* half = BQListView::create();
    half->setInertiaFactor(0.5f);
    const float halved = glideAfterFlick(stage, half, clock);
    BQListView* none = BQListView::create();
    none->setInertiaFactor(0.0f);
    const float nothing = glideAfterFlick(stage, none, clock);
    // The clock is given back before the results are judged: the lambda refers to a local
    // variable, and a failing ASSERT leaves the function at once.
    engine::InputClock::set(nullptr);
    // Without a real glide the comparisons below would hold for 0 as well. More than 50 points
    // makes the tolerance of 1 point on the halved glide a strict one.
    ASSERT_GT(full, 50.0f);
    EXPECT_NEAR(halved, full * 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(nothing, 0.0f);
}

} // namespace
