#include "game/gui/BQUITooltip.h"

#include "engine/foundation/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "tests/game/support/GameGLTest.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using engine::Size;
using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kMargin = 10.0f;
constexpr float kTitleGap = 2.0f;
constexpr float kBottomGap = 4.0f;

Value section(const char* text, int size, int alignment)
{
    const ValueMap font{{"name", Value("Comic_Book.ttf")}, {"size", Value(size)}};
    return Value(ValueMap{{"text", Value(text)}, {"horizontal_alignment", Value(alignment)}, {"font", Value(font)}});
}

// The panel "tip" in the interface font, with its arrow frame.
class BQUITooltipGLTest : public bqtest::GameGLTest {
protected:
    void SetUp() override
    {
        bqtest::GameGLTest::SetUp();
        auto* view = new bqtest::RecordingGLView(Size(1024, 768));
        engine::Director::getInstance()->setOpenGLView(view);
        view->release();
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        ASSERT_FALSE(bytes.str().empty());
        writeAsset("fonts/Comic_Book.ttf", bytes.str());
        writeSheet("tip.plist", "tip.png", {{"tip.png", 64, 48, 0xECDAB0FF}, {"tip_arrow.png", 20, 12, 0xECDAB0FF}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("tip.plist");
        // Actions run on nodes in the running scene.
        stage = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(stage);
        bqtest::runFrames(1, 1.0f / 60);
    }

    static ValueMap texts(bool title, bool bottom)
    {
        ValueMap map{{"main_text", section("A longer main text", 14, 0)}};
        if (title) map["title_text"] = section("Title", 16, 0);
        if (bottom) map["bottom_text"] = section("Bottom", 11, 0);
        return map;
    }

    // A panel at (500, 400) centred on its position, on the stage.
    BQUITooltip* tooltip(const ValueMap& settings, const Vec2& arrowTarget = Vec2(), int intro = 0,
                                engine::Node* content = nullptr, bool animate = true, float width = 0.0f)
    {
        BQUITooltip* made = BQUITooltip::create(Vec2(500, 400), "tip", Size(width, 0), Vec2(0.5f, 0.5f), settings,
                                                arrowTarget, intro, content, kMargin, kMargin, kTitleGap, kBottomGap,
                                                animate);
        EXPECT_NE(made, nullptr);
        if (made != nullptr) stage->addChild(made);
        return made;
    }

    engine::Scene* stage = nullptr;

    static float height(engine::Label* label) { return label->getContentSize().height; }
    static float width(engine::Label* label) { return label->getContentSize().width; }
};

TEST_F(BQUITooltipGLTest, ThePanelFitsItsTextsHangingFromTheTop)
{
    BQUITooltip* tip = tooltip(texts(true, true));
    ASSERT_NE(tip, nullptr);
    engine::Label* title = tip->getTitleLabel();
    engine::Label* main = tip->getMainLabel();
    engine::Label* bottom = tip->getBottomLabel();
    ASSERT_TRUE(title && main && bottom);
    EXPECT_EQ(main->getString(), "A longer main text");
    const float w = width(main);
    EXPECT_EQ(width(title), w) << "every label takes the text width";
    EXPECT_EQ(width(bottom), w);
    const Size panel = tip->getBackgroundSize();
    // Width 0: the widest label + 5, plus both margins.
    const float textWidth = panel.width - 2 * kMargin;
    EXPECT_NEAR(panel.height, height(main) + 2 * kMargin + height(title) + kTitleGap + height(bottom) + kBottomGap,
                1e-3f);
    EXPECT_EQ(title->getPosition(), Vec2(kMargin, panel.height - kMargin));
    EXPECT_EQ(main->getPosition(), Vec2(kMargin, panel.height - kMargin - height(title) - kTitleGap));
    EXPECT_EQ(bottom->getPosition(), Vec2(kMargin, main->getPositionY() - height(main) - kBottomGap));
    EXPECT_EQ(tip->getBackground()->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(main->getParent(), tip->getBackground());
    EXPECT_GT(textWidth, 0.0f);
    EXPECT_EQ(w, textWidth);
}

TEST_F(BQUITooltipGLTest, WidthZeroIsTheWidestLabelPlusFiveAndTheMinimumHeightLeavesTheTextsOnTop)
{
    ValueMap settings = texts(true, false);
    settings["border_width_left"] = Value(20);
    settings["min_height"] = Value(300);
    engine::Node* content = engine::Node::create();
    content->setContentSize(Size(40, 30));
    BQUITooltip* tip = tooltip(settings, Vec2(), 0, content);
    ASSERT_NE(tip, nullptr);
    // The labels were measured before the layout gave them its width.
    engine::Label* probe = engine::Label::createWithTTF("A longer main text", "fonts/Comic_Book.ttf", 14);
    ASSERT_NE(probe, nullptr);
    const Size panel = tip->getBackgroundSize();
    EXPECT_NEAR(panel.width, 20 + probe->getContentSize().width + 5 + 2 * kMargin, 1e-3f);
    EXPECT_EQ(panel.height, 300.0f);
    EXPECT_EQ(tip->getTitleLabel()->getPosition(), Vec2(kMargin + 20, 300 - kMargin));
    EXPECT_EQ(content->getPosition(), Vec2(kMargin, kMargin));
    EXPECT_EQ(tip->getContentNode(), content);
    EXPECT_EQ(tip->getBottomLabel(), nullptr);
}

TEST_F(BQUITooltipGLTest, TheArrowPointsAwayFromThePanelTowardsItsTarget)
{
    struct Case {
        Vec2 target;
        // Where the arrow stands: -1 left or bottom edge, 0 middle, 1 right or top edge.
        int column;
        int row;
        float rotation;
    };
    const Case cases[] = {
        {Vec2(100, 700), -1, 1, 135}, {Vec2(900, 700), 1, 1, 225}, {Vec2(510, 700), 0, 1, 180},
        {Vec2(100, 100), -1, -1, 45}, {Vec2(900, 100), 1, -1, 315}, {Vec2(490, 100), 0, -1, 0},
        {Vec2(100, 402), -1, 0, 90},  {Vec2(900, 398), 1, 0, 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.x << "," << c.target.y);
        BQUITooltip* tip = tooltip(texts(false, false), c.target);
        ASSERT_NE(tip, nullptr);
        engine::Sprite* arrow = tip->getArrow();
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(arrow->getAnchorPoint(), Vec2(0.5f, 1.0f));
        const Size panel = tip->getBackgroundSize();
        const bool corner = c.column != 0 && c.row != 0;
        float x = c.column < 0 ? 0 : c.column > 0 ? panel.width : panel.width / 2 + c.target.x - 500;
        float y = c.row < 0 ? 0 : c.row > 0 ? panel.height : panel.height / 2 + c.target.y - 400;
        if (corner) {
            x += c.column < 0 ? 9 : -9;
            y += c.row < 0 ? 9 : -9;
        }
        EXPECT_NEAR(arrow->getPositionX(), x, 1e-3f);
        EXPECT_NEAR(arrow->getPositionY(), y, 1e-3f);
        EXPECT_FLOAT_EQ(arrow->getRotation(), c.rotation);
        tip->removeFromParent();
    }
    // A target level with the panel and inside its span leaves the arrow where it was; (0, 0) makes none.
    BQUITooltip* tip = tooltip(texts(false, false), Vec2(900, 700));
    ASSERT_NE(tip, nullptr);
    const Vec2 before = tip->getArrow()->getPosition();
    tip->placeArrowTowards(Vec2(500, 400), 0);
    EXPECT_EQ(tip->getArrow()->getPosition(), before);
    EXPECT_FLOAT_EQ(tip->getArrow()->getRotation(), 225);
    BQUITooltip* plain = tooltip(texts(false, false), Vec2(0, 0));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getArrow(), nullptr);
    plain->placeArrowTowards(Vec2(100, 100), 0);
}

TEST_F(BQUITooltipGLTest, NewTextsWithoutTitleOrBottomHideThemAndThePanelShrinks)
{
    BQUITooltip* tip = tooltip(texts(true, true));
    ASSERT_NE(tip, nullptr);
    const float full = tip->getBackgroundSize().height;
    ValueMap mainOnly{{"main_text", section("Other", 14, 1)}};
    tip->setTexts(Size(0, 0), mainOnly, kTitleGap, kBottomGap);
    EXPECT_FALSE(tip->getTitleLabel()->isVisible());
    EXPECT_FALSE(tip->getBottomLabel()->isVisible());
    EXPECT_EQ(tip->getMainLabel()->getString(), "Other");
    EXPECT_NEAR(tip->getBackgroundSize().height, height(tip->getMainLabel()) + 2 * kMargin, 1e-3f);
    EXPECT_LT(tip->getBackgroundSize().height, full);
    // Both come back with a map that gives them.
    tip->setTexts(Size(0, 0), texts(true, true), kTitleGap, kBottomGap);
    EXPECT_TRUE(tip->getTitleLabel()->isVisible());
    EXPECT_TRUE(tip->getBottomLabel()->isVisible());
    EXPECT_NEAR(tip->getBackgroundSize().height, full, 1e-3f);
}

TEST_F(BQUITooltipGLTest, ShowingAndHiding)
{
    // Without animation it starts hidden; style 0 shows plainly, style 1 pops from 0.77.
    BQUITooltip* plain = tooltip(texts(false, false), Vec2(), 0, nullptr, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->isVisible());
    plain->show(true);
    EXPECT_TRUE(plain->isVisible());
    EXPECT_FLOAT_EQ(plain->getScale(), 1.0f);
    EXPECT_EQ(plain->getOpacity(), 255);

    BQUITooltip* pop = tooltip(texts(false, false), Vec2(), BQUITooltip::kIntroPop, nullptr, false);
    ASSERT_NE(pop, nullptr);
    pop->show(true);
    EXPECT_FLOAT_EQ(pop->getScale(), 0.77f);
    EXPECT_EQ(pop->getOpacity(), 74);

    // A hide without animation is at once and never calls back; an animated one calls back at its end.
    int called = 0;
    plain->hide(false, [&called] { ++called; });
    EXPECT_FALSE(plain->isVisible());
    plain->show(false);
    plain->hide(true, [&called] { ++called; });
    EXPECT_TRUE(plain->isVisible()) << "fading";
    bqtest::runFrames(15, 1.0f / 60);
    EXPECT_FALSE(plain->isVisible());
    EXPECT_EQ(called, 1);
    plain->show(false);
    EXPECT_EQ(plain->getOpacity(), 255) << "whole again after the fade";

    BQUITooltip* stretch = tooltip(texts(true, true), Vec2(), BQUITooltip::kIntroStretch);
    ASSERT_NE(stretch, nullptr);
    stretch->hide(true, [&called] { ++called; });
    bqtest::runFrames(30, 1.0f / 60);
    EXPECT_EQ(called, 2);
    EXPECT_TRUE(stretch->isVisible()) << "the stretch style stays, transparent";
    EXPECT_EQ(stretch->getBackground()->getOpacity(), 0);
}

} // namespace
