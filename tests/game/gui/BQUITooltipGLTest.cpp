/*
 * Checks how the tooltip panel sizes itself around its labels, where it puts them and its arrow,
 * how it shows and hides, and what it does when frames are missing. The fixture writes a font and
 * a small sprite sheet, then starts a scene; panels whose animation is followed must be in that
 * scene, since runFrames moves their actions on. Expected sizes are computed from the labels after
 * layout rather than written as fixed numbers, so they follow the font's measurements. Tests of an
 * animation first call show or hide, or create an animated panel, then run enough frames before
 * they look at the end state.
 */
#include "game/gui/BQUITooltip.h"

#include "engine/foundation/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "tests/game/support/GameGLTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace engine {
namespace ui {

// Hands a sprite's four insets to the tests in one Rect, so that they can be compared at once. The
// width and height of that Rect hold the right and bottom insets, not a size.
class Scale9SpriteTestAccess {
public:
    // Left, top, right, bottom.
    static Rect insets(const Scale9Sprite& s) { return Rect(s._insetLeft, s._insetTop, s._insetRight, s._insetBottom); }
};

} // namespace ui
} // namespace engine

using engine::Size;
using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Serves as both the horizontal and the vertical margin, so it adds 20 to the width and 20 to the
// height of a panel.
constexpr float kMargin = 10.0f;
// This gap and the next count only while the label they set apart is shown; a panel with the main
// text alone has neither in its height.
constexpr float kTitleGap = 2.0f;
constexpr float kBottomGap = 4.0f;

// Builds one text section of the settings map. The alignment is a plain number; the panels made
// from strings below show 1 as centred and 2 as right aligned.
Value section(const char* text, int size, int alignment)
{
    const ValueMap font{{"name", Value("Comic_Book.ttf")}, {"size", Value(size)}};
    return Value(ValueMap{{"text", Value(text)}, {"horizontal_alignment", Value(alignment)}, {"font", Value(font)}});
}

// The panel "tip" in the interface font, with its arrow frame.
class BQUITooltipGLTest : public bqtest::GameGLTest {
protected:
    // The order matters: the view is in place before the sheet is loaded, and font and frames
    // exist before a test creates its first panel.
    void SetUp() override
    {
        bqtest::GameGLTest::SetUp();
        auto* view = new bqtest::RecordingGLView(Size(1024, 768));
        engine::Director::getInstance()->setOpenGLView(view);
        // Gives up the reference that came from new, once the director has been handed the view.
        view->release();
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        // A font file that cannot be opened reads as an empty string. Stopping here keeps the test
        // body from running and failing later on label sizes.
        ASSERT_FALSE(bytes.str().empty());
        writeAsset("fonts/Comic_Book.ttf", bytes.str());
        // Frame names are built from the style name: style "tip" uses tip.png for the panel and
        // tip_arrow.png for the arrow.
        writeSheet("tip.plist", "tip.png", {{"tip.png", 64, 48, 0xECDAB0FF}, {"tip_arrow.png", 20, 12, 0xECDAB0FF}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("tip.plist");
        // Actions run on nodes in the running scene.
        stage = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(stage);
        // One frame lets the director take up the scene before a test adds panels to it.
        bqtest::runFrames(1, 1.0f / 60);
    }

    // A section is left out by omitting its key, not by giving it an empty text. A panel created
    // without the key has no such label, and its getter returns null. The main text is the longest
    // of the three, so it decides the automatic width.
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
        // With the defaults the panel finds its own width (0), has no arrow (target at the
        // origin), uses style 0 and starts its intro at once. Passing animate as false leaves it
        // hidden until show is called.
        BQUITooltip* made = BQUITooltip::create(Vec2(500, 400), "tip", Size(width, 0), Vec2(0.5f, 0.5f), settings,
                                                arrowTarget, intro, content, kMargin, kMargin, kTitleGap, kBottomGap,
                                                animate);
        // An ASSERT cannot be used in a function that returns a value, so a null panel is
        // reported, kept off the stage and returned. The callers stop on it themselves.
        EXPECT_NE(made, nullptr);
        if (made != nullptr) stage->addChild(made);
        return made;
    }

    engine::Scene* stage = nullptr;

    // Both helpers read the size the label has at the time of the call, so they must be used after
    // the layout whose result is checked.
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
    // This is the width the layout gave the label, not the natural width of its text, which is 5
    // less for the widest one.
    const float w = width(main);
    EXPECT_EQ(width(title), w) << "every label takes the text width";
    EXPECT_EQ(width(bottom), w);
    const Size panel = tip->getBackgroundSize();
    // Width 0: the widest label + 5, plus both margins.
    const float textWidth = panel.width - 2 * kMargin;
    // From top to bottom: margin 10, title, gap 2, main text, gap 4, bottom text, margin 10. That
    // makes the three label heights plus 26.
    EXPECT_NEAR(panel.height, height(main) + 2 * kMargin + height(title) + kTitleGap + height(bottom) + kBottomGap,
                1e-3f);
    // Heights count from the panel's bottom edge and a label's position is its top left corner.
    // The title therefore starts at the height less 10, and each following label lies lower by the
    // one above it and the gap.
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
    // Far more than the texts and the content need, so the panel takes this height exactly and the
    // spare room lies below the texts.
    settings["min_height"] = Value(300);
    engine::Node* content = engine::Node::create();
    content->setContentSize(Size(40, 30));
    BQUITooltip* tip = tooltip(settings, Vec2(), 0, content);
    ASSERT_NE(tip, nullptr);
    // The labels were measured before the layout gave them its width.
    engine::Label* probe = engine::Label::createWithTTF("A longer main text", "fonts/Comic_Book.ttf", 14);
    ASSERT_NE(probe, nullptr);
    const Size panel = tip->getBackgroundSize();
    // The left border widens the panel on top of the usual sum: 20 + natural width + 5 + 20, which
    // is the natural width plus 45.
    EXPECT_NEAR(panel.width, 20 + probe->getContentSize().width + 5 + 2 * kMargin, 1e-3f);
    EXPECT_EQ(panel.height, 300.0f);
    // The border moves the texts to x = 30, while the content node below stays at the plain margin
    // in the bottom left corner.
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
    // The panel is centred on (500, 400), so a target 10 to the side or 2 up or down still lies
    // within its span and counts as the middle. For (100, 700), left of and above it, the arrow
    // belongs at the top left corner, turned by 135.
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
        // The arrow is held by the middle of its top edge. Unrotated it hangs below the panel and
        // points down; since rotation runs clockwise, 90 points left, 180 up and 270 right.
        EXPECT_EQ(arrow->getAnchorPoint(), Vec2(0.5f, 1.0f));
        const Size panel = tip->getBackgroundSize();
        const bool corner = c.column != 0 && c.row != 0;
        // On a middle stretch the arrow follows the target instead of sitting at the centre: for x
        // = 510 it stands at half the width plus 10.
        float x = c.column < 0 ? 0 : c.column > 0 ? panel.width : panel.width / 2 + c.target.x - 500;
        float y = c.row < 0 ? 0 : c.row > 0 ? panel.height : panel.height / 2 + c.target.y - 400;
        // At a corner the arrow moves 9 inwards on both axes, so the top left one stands at (9,
        // height - 9).
        if (corner) {
            x += c.column < 0 ? 9 : -9;
            y += c.row < 0 ? 9 : -9;
        }
        EXPECT_NEAR(arrow->getPositionX(), x, 1e-3f);
        EXPECT_NEAR(arrow->getPositionY(), y, 1e-3f);
        EXPECT_FLOAT_EQ(arrow->getRotation(), c.rotation);
        // Takes the panel off the stage so that those of the eight cases do not pile up there.
        tip->removeFromParent();
    }
    // A target level with the panel and inside its span leaves the arrow where it was; (0, 0) makes none.
    BQUITooltip* tip = tooltip(texts(false, false), Vec2(900, 700));
    ASSERT_NE(tip, nullptr);
    const Vec2 before = tip->getArrow()->getPosition();
    // The target is the panel's own centre, which gives no direction to point in. Position and
    // rotation must both stay as they were for the target at the upper right.
    tip->placeArrowTowards(Vec2(500, 400), 0);
    EXPECT_EQ(tip->getArrow()->getPosition(), before);
    EXPECT_FLOAT_EQ(tip->getArrow()->getRotation(), 225);
    BQUITooltip* plain = tooltip(texts(false, false), Vec2(0, 0));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getArrow(), nullptr);
    // There is no arrow to move, so this call has to leave the panel alone.
    plain->placeArrowTowards(Vec2(100, 100), 0);
}

TEST_F(BQUITooltipGLTest, NewTextsWithoutTitleOrBottomHideThemAndThePanelShrinks)
{
    BQUITooltip* tip = tooltip(texts(true, true));
    ASSERT_NE(tip, nullptr);
    const float full = tip->getBackgroundSize().height;
    ValueMap mainOnly{{"main_text", section("Other", 14, 1)}};
    // Labels that exist are hidden rather than removed, so their getters still return them. This
    // differs from a panel created without these sections.
    tip->setTexts(Size(0, 0), mainOnly, kTitleGap, kBottomGap);
    EXPECT_FALSE(tip->getTitleLabel()->isVisible());
    EXPECT_FALSE(tip->getBottomLabel()->isVisible());
    EXPECT_EQ(tip->getMainLabel()->getString(), "Other");
    // Hidden labels take no room, and their gaps go with them: the main text plus 20 is all that
    // remains.
    EXPECT_NEAR(tip->getBackgroundSize().height, height(tip->getMainLabel()) + 2 * kMargin, 1e-3f);
    EXPECT_LT(tip->getBackgroundSize().height, full);
    // Both come back with a map that gives them.
    tip->setTexts(Size(0, 0), texts(true, true), kTitleGap, kBottomGap);
    EXPECT_TRUE(tip->getTitleLabel()->isVisible());
    EXPECT_TRUE(tip->getBottomLabel()->isVisible());
    // Returning to exactly the first height shows that repeated layouts do not add up or keep
    // anything of the smaller one.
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
    // Read before any frame has run, these are the starting values of the pop animation, not its
    // result.
    EXPECT_FLOAT_EQ(pop->getScale(), 0.77f);
    EXPECT_EQ(pop->getOpacity(), 74);

    // A hide without animation is at once and never calls back; an animated one calls back at its end.
    int called = 0;
    // The counter is not checked here; the expected 1 after the animated hide below also proves
    // that this callback never ran.
    plain->hide(false, [&called] { ++called; });
    EXPECT_FALSE(plain->isVisible());
    // The panel has to be visible again, or the next hide would have nothing to fade.
    plain->show(false);
    plain->hide(true, [&called] { ++called; });
    EXPECT_TRUE(plain->isVisible()) << "fading";
    // Fifteen frames are a quarter of a second, enough for the fade to end, hide the node and call
    // back.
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
    // The stretch style fades the background instead of hiding the node. Code that asks isVisible
    // to learn whether such a panel has gone would be misled.
    EXPECT_EQ(stretch->getBackground()->getOpacity(), 0);
}

TEST_F(BQUITooltipGLTest, AOneTextPanelTakesItsFontColourAndAlignmentAndPlaysItsIntroAtOnce)
{
    // This form takes one text with its font, colour and alignment instead of a settings map. The
    // margins differ, 6 at the sides and 4 above and below, so that mixing them up would show in
    // the size.
    BQUITooltip* tip = BQUITooltip::create(Vec2(300, 200), "tip", Size(0, 0), Vec2(0.5f, 0), "Only text",
                                           "Comic_Book.ttf", 15, 6.0f, 4.0f, engine::RGBByteColor(10, 20, 30), 2,
                                           Vec2(), BQUITooltip::kIntroDelayedFade);
    ASSERT_NE(tip, nullptr);
    stage->addChild(tip);
    engine::Label* main = tip->getMainLabel();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(tip->getTitleLabel(), nullptr);
    EXPECT_EQ(tip->getBottomLabel(), nullptr);
    EXPECT_EQ(main->getString(), "Only text");
    // The font is passed by its bare file name and the panel adds the fonts/ folder.
    EXPECT_EQ(main->getTTFConfig().fontFilePath, "fonts/Comic_Book.ttf");
    EXPECT_FLOAT_EQ(main->getTTFConfig().fontSize, 15.0f);
    EXPECT_EQ(main->getTextColor(), engine::RGBAByteColor(10, 20, 30, 255));
    EXPECT_EQ(main->getHorizontalAlignment(), engine::TextHAlignment::RIGHT);
    const Size panel = tip->getBackgroundSize();
    EXPECT_NEAR(panel.height, height(main) + 2 * 4.0f, 1e-3f);
    EXPECT_NEAR(panel.width, width(main) + 2 * 6.0f, 1e-3f);
    // Right aligned: the label ends the margin before the panel's right edge.
    EXPECT_NEAR(main->getPositionX(), panel.width - 6.0f - width(main), 1e-3f);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->getOpacity(), 0) << "the delayed fade starts at once";
    // Thirty-two frames, a little over half a second, cover both the delay and the fade.
    bqtest::runFrames(32, 1.0f / 60);
    EXPECT_EQ(tip->getOpacity(), 255);
}

TEST_F(BQUITooltipGLTest, ATitledPanelPutsItsTitleAboveTheMainTextByTheGap)
{
    // The gap of 7 is passed directly after the two margins. The target has the panel's own x and
    // lies 400 above it, so the arrow stands in the middle of the top edge.
    BQUITooltip* tip = BQUITooltip::create(Vec2(300, 200), "tip", Size(160, 0), Vec2(0.5f, 0.5f), "Main words",
                                           "Comic_Book.ttf", 12, kMargin, kMargin, 7.0f,
                                           engine::RGBByteColor(1, 2, 3), 0, "Heading", "Comic_Book.ttf", 18,
                                           engine::RGBByteColor(200, 100, 0), 1, Vec2(300, 600), 0);
    ASSERT_NE(tip, nullptr);
    stage->addChild(tip);
    engine::Label* title = tip->getTitleLabel();
    engine::Label* main = tip->getMainLabel();
    ASSERT_TRUE(title && main);
    EXPECT_EQ(title->getString(), "Heading");
    EXPECT_EQ(title->getTextColor(), engine::RGBAByteColor(200, 100, 0, 255));
    EXPECT_EQ(title->getHorizontalAlignment(), engine::TextHAlignment::CENTER);
    const Size panel = tip->getBackgroundSize();
    // A given width is used as it is, without the extra 5 of the automatic one: 160 + 20 = 180.
    EXPECT_FLOAT_EQ(panel.width, 160.0f + 2 * kMargin) << "the given width is the text width";
    EXPECT_NEAR(panel.height, height(main) + height(title) + 7.0f + 2 * kMargin, 1e-3f);
    EXPECT_NEAR(main->getPositionY(), panel.height - kMargin - height(title) - 7.0f, 1e-3f);
    ASSERT_NE(tip->getArrow(), nullptr);
    EXPECT_FLOAT_EQ(tip->getArrow()->getRotation(), 180.0f) << "the target lies above";
}

// A style without its frames draws a plain panel without an arrow and says so once, however many panels of
// it come; an arrow frame alone missing leaves the panel without its arrow.
TEST_F(BQUITooltipGLTest, MissingStyleOrArrowFramesGiveAPlainPanelWithoutAnArrowReportedOnce)
{
    // This sheet has the panel frame but no bare_arrow.png, whereas no sheet has anything for the
    // style "lost".
    writeSheet("bare.plist", "bare.png", {{"bare.png", 40, 30}});
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("bare.plist");
    const ValueMap settings = texts(true, false);
    bqtest::CaptureStdout capture;
    BQUITooltip* lost = BQUITooltip::create(Vec2(500, 400), "lost", Size(), Vec2(0.5f, 0.5f), settings,
                                            Vec2(100, 100), 0, nullptr, kMargin, kMargin, 0, 0, true);
    BQUITooltip* again = BQUITooltip::create(Vec2(500, 400), "lost", Size(), Vec2(0.5f, 0.5f), settings,
                                             Vec2(100, 100), 0, nullptr, kMargin, kMargin, 0, 0, true);
    BQUITooltip* bare = BQUITooltip::create(Vec2(500, 400), "bare", Size(), Vec2(0.5f, 0.5f), settings,
                                            Vec2(100, 100), 0, nullptr, kMargin, kMargin, 0, 0, true);
    // The result is not needed: this second "bare" panel is created only to show that its missing
    // arrow is not reported again.
    BQUITooltip::create(Vec2(500, 400), "bare", Size(), Vec2(0.5f, 0.5f), settings, Vec2(100, 100), 0, nullptr,
                        kMargin, kMargin, 0, 0, true);
    const std::string log = capture.finish();
    ASSERT_TRUE(lost && again && bare);
    for (BQUITooltip* tip : {lost, again, bare}) {
        EXPECT_EQ(tip->getArrow(), nullptr);
        EXPECT_EQ(tip->getMainLabel()->getString(), "A longer main text") << "the texts still show";
        EXPECT_GT(tip->getBackgroundSize().width, 0.0f);
        // Moving an arrow that was never made must do nothing, also for panels that were given a
        // target.
        tip->placeArrowTowards(Vec2(900, 900), 4.0f);
    }
    // Counts how often a text occurs in the log. Finding it once would not be enough, as a
    // repeated report has to fail too.
    const auto count = [&log](const std::string& line) {
        size_t found = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++found;
        return found;
    };
    EXPECT_EQ(count("ERROR: BQUITooltip: no frame lost.png, a plain panel without an arrow"), 1u) << log;
    EXPECT_EQ(count("ERROR: BQUITooltip: no frame bare_arrow.png, no arrow"), 1u) << log;
    // A style without its panel frame is reported for that alone; its arrow frame is not reported
    // as well.
    EXPECT_EQ(count("lost_arrow.png"), 0u) << "the missing style says it all";
}

TEST_F(BQUITooltipGLTest, TheParchmentKeepsItsWideCornersWhenStretched)
{
    // The insets depend on this frame size: 179 + 2 + 3 = 184 across and 145 + 2 + 3 = 150 down.
    // The sheet needs no arrow frame because the panel gets no target.
    writeSheet("parchment.plist", "parchment.png", {{"notification_parchment.png", 184, 150}});
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("parchment.plist");
    BQUITooltip* tip = BQUITooltip::create(Vec2(500, 400), "notification_parchment", Size(300, 0), Vec2(0.5f, 0.5f),
                                           texts(true, true), Vec2(), 0, nullptr, kMargin, kMargin, 0, 0, true);
    ASSERT_NE(tip, nullptr);
    // Left 179, top 145, then what is left of the 184 x 150 frame beside the 2 x 2 middle.
    EXPECT_TRUE(engine::ui::Scale9SpriteTestAccess::insets(*tip->getBackground()).equals(engine::Rect(179, 145, 3, 3)));
}

// Without animation every style hides at once and calls nothing; animated, every style calls back at its end.
TEST_F(BQUITooltipGLTest, EveryStyleCallsBackAfterItsAnimatedHideAndNeverAfterAPlainOne)
{
    for (int intro : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(intro);
        BQUITooltip* tip = tooltip(texts(true, true), Vec2(), intro);
        ASSERT_NE(tip, nullptr);
        // Forty frames, two thirds of a second, let the intro end first, so that its actions
        // cannot mix with the hide that follows.
        bqtest::runFrames(40, 1.0f / 60);
        int calls = 0;
        tip->hide(false, [&calls] { ++calls; });
        EXPECT_FALSE(tip->isVisible());
        // A callback that came late instead of at once would still be caught after these frames.
        bqtest::runFrames(40, 1.0f / 60);
        EXPECT_EQ(calls, 0);
        tip->show(true);
        bqtest::runFrames(40, 1.0f / 60);
        tip->hide(true, [&calls] { ++calls; });
        // Checked before any frame runs, so a callback made inside hide itself would fail here.
        EXPECT_EQ(calls, 0) << "not before the animation";
        bqtest::runFrames(40, 1.0f / 60);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(tip->isVisible(), intro == BQUITooltip::kIntroStretch) << "the stretch style stays, transparent";
    }
}

TEST_F(BQUITooltipGLTest, TheStretchIntroSquashesThePanelAndFadesTheTextsIn)
{
    BQUITooltip* tip = tooltip(texts(true, true), Vec2(), BQUITooltip::kIntroStretch);
    ASSERT_NE(tip, nullptr);
    // The intro begins when the panel is created, so its starting values can be read without a
    // call to show.
    EXPECT_EQ(tip->getBackground()->getOpacity(), 0);
    EXPECT_FLOAT_EQ(tip->getBackground()->getScaleY(), 0.85f);
    // The labels are checked one by one because they fade on their own, beside the background.
    for (engine::Label* label : {tip->getTitleLabel(), tip->getMainLabel(), tip->getBottomLabel()}) {
        EXPECT_EQ(label->getOpacity(), 0);
    }
    bqtest::runFrames(30, 1.0f / 60);
    EXPECT_EQ(tip->getBackground()->getOpacity(), 255);
    EXPECT_FLOAT_EQ(tip->getBackground()->getScaleY(), 1.0f);
    for (engine::Label* label : {tip->getTitleLabel(), tip->getMainLabel(), tip->getBottomLabel()}) {
        EXPECT_EQ(label->getOpacity(), 255);
    }
}

} // namespace
