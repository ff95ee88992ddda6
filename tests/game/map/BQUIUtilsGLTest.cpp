#include "game/map/BQUIUtils.h"

#include "engine/scene/ActionManager.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Touch.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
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

class BQUIUtilsGLTest : public bqtest::GameGLTest {
protected:
    void TearDown() override
    {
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
        if (_stage == nullptr) {
            _stage = engine::Node::create();
            _stage->retain();
            _stage->onEnter();
        }
        _stage->addChild(node);
        return node;
    }

private:
    engine::Node* _stage = nullptr;
};

TEST_F(BQUIUtilsGLTest, AnAlignedLabelTakesItsTextColourPlaceAnchorAndAlignments)
{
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

TEST_F(BQUIUtilsGLTest, WithoutItsFontAnAlignedLabelFallsBackToTheSystemFontKeepingItsAlignments)
{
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
    engine::ActionManager* actions = engine::Director::getInstance()->getActionManager();
    // An action takes its first step at 0: one more step reaches the end.
    const int steps = static_cast<int>(seconds * 1000.0f + 0.5f) + 1;
    for (int i = 0; i < steps; ++i) actions->update(0.001f);
}

TEST_F(BQUIUtilsGLTest, PressAndReleaseScaleFromTheBaseScaleAndTheBounceEndsWithItsSound)
{
    bqtest::RecordingSoundEngine* sounds = bqtest::RecordingSoundEngine::install();
    engine::Node* node = onStage(engine::Node::create());
    node->setScale(0.9f);
    node->runAction(engine::MoveTo::create(1.0f, Vec2(100, 0)));
    BQUIUtils::pressScale(node, true, 0.9f);
    runActions(0.025f);
    EXPECT_NEAR(node->getScale(), 0.855f, 1e-4f);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0)) << "the running move was stopped";

    BQUIUtils::releaseScale(node, false, 0.9f);
    runActions(0.05f);
    EXPECT_NEAR(node->getScale(), 0.9f, 1e-4f);

    BQUIUtils::playPressAnimation(node, "generic_button", 0.9f);
    const float steps[] = {1.05f * 0.9f, 0.98f * 0.9f, 0.9f};
    for (float expected : steps) {
        EXPECT_TRUE(sounds->played.empty()) << "the sound comes after the bounce";
        runActions(1.0f / 30.0f);
        EXPECT_NEAR(node->getScale(), expected, 2e-3f);
    }
    runActions(0.002f);
    EXPECT_EQ(sounds->played, std::vector<std::string>{"generic_button"});

    BQUIUtils::playPressAnimation(node, "");
    runActions(0.2f);
    EXPECT_NEAR(node->getScale(), 1.0f, 1e-4f) << "the base scale is 1 when not given";
    EXPECT_EQ(sounds->played.size(), 1u) << "no sound without a name";
}

TEST_F(BQUIUtilsGLTest, ATouchOnAButtonShrinksItAndAMoveOutsideBringsItBack)
{
    // Touch locations are in view points, y down: (100, 668) is (100, 100) on a 768-high view.
    auto* view = new bqtest::RecordingGLView(engine::Size(1024, 768));
    engine::Director::getInstance()->setOpenGLView(view);
    view->release();
    engine::ui::Button* button = onStage(engine::ui::Button::create());
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize(engine::Size(40, 40));
    button->setPosition(Vec2(100, 100));
    button->setAnchorPoint(Vec2(0.5f, 0.5f));
    BQUIUtils::onTouchBeganScale(button);
    runActions(0.025f);
    EXPECT_NEAR(button->getScale(), 0.95f, 1e-4f);

    engine::Touch outside;
    outside.setTouchInfo(0, 300.0f, 300.0f);
    BQUIUtils::onTouchMovedScale(button, &outside);
    runActions(0.05f);
    EXPECT_NEAR(button->getScale(), 1.0f, 1e-4f);

    engine::Touch inside;
    inside.setTouchInfo(0, 100.0f, 668.0f);
    BQUIUtils::onTouchMovedScale(button, &inside);
    runActions(0.05f);
    EXPECT_NEAR(button->getScale(), 0.95f, 1e-4f);
}

TEST_F(BQUIUtilsGLTest, EasedMovesEndAtThePlaceOutAheadOfAndInBehindAPlainMove)
{
    engine::Node* out = onStage(engine::Node::create());
    engine::Node* in = onStage(engine::Node::create());
    out->runAction(BQUIUtils::moveToEaseOut(Vec2(0, 100), 0.25f));
    in->runAction(BQUIUtils::moveToEaseIn(Vec2(0, 100), 0.2f));
    runActions(0.1f);
    // Rate 2: the square root of the time fraction, and its square.
    EXPECT_NEAR(out->getPosition().y, 100.0f * std::sqrt(0.4f), 0.5f);
    EXPECT_NEAR(in->getPosition().y, 100.0f * 0.25f, 0.5f);
    runActions(0.15f);
    EXPECT_EQ(out->getPosition(), Vec2(0, 100));
    EXPECT_EQ(in->getPosition(), Vec2(0, 100));
}

TEST_F(BQUIUtilsGLTest, ATopColourOverlayRepeatsTheLabelInItsUpperPart)
{
    writeAsset("fonts/ObelixPro.ttf", bqtest::TempDir::read(BQ_TEST_FONT));
    Label* title = BQUIUtils::createLabel("Victory", "fonts/ObelixPro.ttf", 30.0f, engine::RGBByteColor(255, 255, 255),
                                          Vec2(), engine::Size::ZERO, Vec2(0.5f, 0.5f));
    ASSERT_NE(title, nullptr);
    Label* overlay = BQUIUtils::createTopColorOverlay(title, engine::RGBByteColor(250, 200, 40), 4.0f, 0.55f);
    ASSERT_NE(overlay, nullptr);
    const engine::Size size = title->getContentSize();
    EXPECT_EQ(overlay->getString(), "Victory");
    EXPECT_EQ(overlay->getTTFConfig().fontFilePath, "fonts/ObelixPro.ttf");
    EXPECT_FLOAT_EQ(overlay->getTTFConfig().fontSize, 30.0f);
    EXPECT_EQ(overlay->getTextColor(), engine::RGBAByteColor(250, 200, 40, 255));
    EXPECT_EQ(overlay->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(overlay->getPosition(), Vec2(0, size.height - 4.0f));
    EXPECT_EQ(overlay->getHorizontalAlignment(), TextHAlignment::LEFT);
    EXPECT_FLOAT_EQ(overlay->getContentSize().width, size.width);
    EXPECT_FLOAT_EQ(overlay->getContentSize().height, size.height * 0.55f) << "cut below its box";
    EXPECT_EQ(BQUIUtils::createTopColorOverlay(nullptr, engine::RGBByteColor(), 0.0f, 1.0f), nullptr);
}

TEST_F(BQUIUtilsGLTest, ButtonsTakeTheirFramesTitleOutlineAndTitlePlace)
{
    writeAsset("fonts/ObelixPro.ttf", bqtest::TempDir::read(BQ_TEST_FONT));
    writeSheet("buttons.plist", "buttons.png", {{"ok_button.png", 80, 30}});
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("buttons.plist");
    std::vector<engine::ui::Widget::TouchEventType> events;
    const auto callback = [&events](engine::Ref*, engine::ui::Widget::TouchEventType type) { events.push_back(type); };

    engine::ui::Button* plain = BQUIUtils::createButton("ok_button.png", "ok_button.png", "ok_button.png", Vec2(5, 6),
                                                        callback, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getPosition(), Vec2(5, 6));
    EXPECT_TRUE(plain->getContentSize().equals(engine::Size(80, 30))) << "sized by its frame from the cache";
    EXPECT_FLOAT_EQ(plain->getZoomScale(), 0.0f) << "no press zoom unless asked";

    engine::ui::Button* titled = BQUIUtils::createButtonWithOutlinedTitle(
        "ok_button.png", "ok_button.png", "ok_button.png", "BUTTON_OK", "fonts/ObelixPro.ttf", 20.0f,
        engine::RGBByteColor(49, 28, 69), Vec2(50, 60), callback, Vec2(12, 14), engine::RGBAByteColor(1, 2, 3, 255));
    ASSERT_NE(titled, nullptr);
    Label* title = titled->getTitleRenderer();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "BUTTON_OK") << "an untranslated key shows itself";
    EXPECT_EQ(titled->getTitleColor(), engine::RGBByteColor(49, 28, 69));
    EXPECT_EQ(title->getPosition(), Vec2(12, 14));
    EXPECT_EQ(title->getTTFConfig().outlineSize, 2);
    EXPECT_EQ(title->getHorizontalAlignment(), TextHAlignment::CENTER);

    engine::ui::Button* centred = BQUIUtils::createButtonWithOutlinedTitle(
        "ok_button.png", "ok_button.png", "ok_button.png", "BUTTON_OK", "fonts/ObelixPro.ttf", 20.0f,
        engine::RGBByteColor(), Vec2(), callback, Vec2(0, 0), engine::RGBAByteColor(1, 2, 3, 255));
    EXPECT_EQ(centred->getTitleRenderer()->getPosition(), Vec2(40, 15)) << "a title at (0, 0) stays centred";
}

} // namespace
