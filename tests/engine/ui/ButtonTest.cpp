// The push button: sizing from images and title, the three looks, press zoom, real taps, nine-slice images,
// title fonts, cloning and the object factory.
#include "engine/ui/Button.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/foundation/Value.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "tests/engine/renderer/TextureCacheTestSupport.h"
#include "tests/support/Frames.h"
#include "tests/support/TouchScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace ui {

// Static readers for button state that the tests compare directly instead of inferring it from
// what is shown. The class sits in engine::ui, outside the unnamed namespace below, so that it has
// a name code elsewhere can refer to.
class ButtonTestAccess {
public:
    static Rect capInsetsNormal(const Button* b) { return b->_capInsetsNormal; }
    static bool normalLoaded(const Button* b) { return b->_normalTextureLoaded; }
    static bool pressedLoaded(const Button* b) { return b->_pressedTextureLoaded; }
    // Returned as an int so the tests can compare plain numbers: they expect 0 for a system font
    // name, 1 for the test font file and 2 for a .FNT name.
    static int fontType(const Button* b) { return static_cast<int>(b->_type); }
    static bool prevIgnoreSize(const Button* b) { return b->_prevIgnoreSize; }
};

} // namespace ui
} // namespace engine

namespace {

using engine::Director;
using engine::GLView;
using engine::Rect;
using engine::Scene;
using engine::Size;
using engine::Vec2;
using engine::ui::Button;
using engine::ui::ButtonTestAccess;
using engine::ui::Scale9Sprite;
using engine::ui::Widget;
using Res = Button::TextureResType;
using Type = Widget::TouchEventType;

::testing::AssertionResult sizeIs(const Size& actual, float width, float height)
{
    // Both dimensions must be within 0.001 of the expected ones. Returning an AssertionResult
    // instead of a bool lets a failed EXPECT_TRUE print the actual size.
    if (std::abs(actual.width - width) < 1e-3f && std::abs(actual.height - height) < 1e-3f) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "size (" << actual.width << ", " << actual.height << ")";
}

// Compares program pointers, so it holds only when the sprite uses the very program the cache
// keeps under the grey-scale name, not merely one that draws the same.
bool isGrey(const Scale9Sprite* sprite)
{
    return sprite->getGLProgram() ==
           engine::GLProgramCache::getInstance()->getGLProgram(engine::GLProgram::SHADER_NAME_UI_GRAY_SCALE);
}

// Joins the texture cache set-up with a running scene that takes simulated touches. Tests build a
// button, usually pass it to placed(), drive it with down, move and up at scene coordinates, and
// then read its renderers or the recorded events.
class ButtonTest : public bqtest::TextureCacheFixture, protected bqtest::TouchScene {
protected:
    void SetUp() override
    {
        bqtest::TextureCacheFixture::SetUp();
        // The four images differ in size, so a content size alone tells which image a button was
        // measured from. They must be in place before a test creates a button by file name.
        asset("normal.png", bqtest::solidPng(40, 20, 200, 0, 0));
        asset("pressed.png", bqtest::solidPng(30, 10, 0, 200, 0));
        asset("disabled.png", bqtest::solidPng(36, 16, 0, 0, 200));
        asset("square.png", bqtest::solidPng(30, 30));
        startScene();
    }

    void TearDown() override
    {
        // The frame cache is a singleton, so frames a test added would otherwise carry over into
        // the next one. It goes before the base tear-down, while the set-up those frames were made
        // under still stands.
        engine::SpriteFrameCache::destroyInstance();
        bqtest::TextureCacheFixture::TearDown();
    }

    // A button centred at (200, 300) in the running scene, listening for its touch events.
    Button* placed(Button* button)
    {
        button->setPosition(Vec2(200, 300));
        scene->addChild(button);
        // The listener captures the fixture and appends to its list, so the order of events is
        // kept as well as their number.
        button->addTouchEventListener([this](engine::Ref*, Type type) { events.push_back(int(type)); });
        // One frame visits the scene, which fits and centres the renderers. Without it a test
        // would read positions and sizes from before that layout.
        bqtest::runFrames(1, 1.0f / 60);
        return button;
    }

    // Touch event types as ints in arrival order; a full tap leaves BEGAN followed by ENDED.
    std::vector<int> events;
};

TEST_F(ButtonTest, ContentSizeFollowsTheNormalImageAndTouchIsOnFromTheStart)
{
    Button* button = Button::create("normal.png", "pressed.png", "disabled.png");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(sizeIs(button->getContentSize(), 40, 20));
    EXPECT_TRUE(sizeIs(button->getNormalTextureSize(), 40, 20));
    EXPECT_TRUE(button->isTouchEnabled());
    EXPECT_TRUE(button->isSwallowTouches());
    EXPECT_EQ(button->getDescription(), "Button");

    // Loading another normal image resizes the button; the pressed and disabled images never do.
    button->loadTextureNormal("square.png");
    // The size moves from 40 x 20 to 30 x 30. The next two loads use the 40 x 20 image, so a wrong
    // resize by either of them would show.
    EXPECT_TRUE(sizeIs(button->getContentSize(), 30, 30));
    button->loadTexturePressed("normal.png");
    button->loadTextureDisabled("normal.png");
    EXPECT_TRUE(sizeIs(button->getContentSize(), 30, 30));

    // The renderers are fitted to the content size and centred at the next visit.
    placed(button);
    // The pressed look now holds the 40 x 20 image, so 30 x 30 here proves that the renderer was
    // stretched to the button and did not keep its image's size.
    EXPECT_TRUE(sizeIs(button->getRendererClicked()->getContentSize(), 30, 30));
    EXPECT_EQ(button->getRendererNormal()->getPosition(), Vec2(15, 15));
    // Below the title, which the title test expects at -1, so text is drawn over the image.
    EXPECT_EQ(button->getRendererNormal()->getLocalZOrder(), -2);
    EXPECT_EQ(button->getRendererNormal()->getTag(), -1);
}

TEST_F(ButtonTest, SpriteFrameNamesLoadFromTheFrameCache)
{
    engine::Texture2D* texture = director->getTextureCache()->addImage("normal.png");
    ASSERT_NE(texture, nullptr);
    // The frame covers 24 x 12 of a 40 x 20 texture, so the size check further down can tell the
    // frame from the whole image. The flat x, y, width and height keys go with format 0 in the
    // metadata.
    engine::ValueMap frame;
    frame["x"] = engine::Value(0);
    frame["y"] = engine::Value(0);
    frame["width"] = engine::Value(24);
    frame["height"] = engine::Value(12);
    frame["offsetX"] = engine::Value(0);
    frame["offsetY"] = engine::Value(0);
    frame["originalWidth"] = engine::Value(24);
    frame["originalHeight"] = engine::Value(12);
    engine::ValueMap frames;
    frames["btn_frame"] = engine::Value(frame);
    engine::ValueMap metadata;
    metadata["format"] = engine::Value(0);
    engine::ValueMap sheet;
    sheet["frames"] = engine::Value(frames);
    sheet["metadata"] = engine::Value(metadata);
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithDictionary(sheet, texture);
    ASSERT_NE(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("btn_frame"), nullptr);

    // PLIST makes the button take the name as a sprite frame name instead of an image file, so the
    // frame has to be registered before this call.
    Button* button = Button::create("btn_frame", "", "", Res::PLIST);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(sizeIs(button->getContentSize(), 24, 12));
    EXPECT_TRUE(ButtonTestAccess::normalLoaded(button));
    EXPECT_FALSE(ButtonTestAccess::pressedLoaded(button));
}

TEST_F(ButtonTest, UnresolvableNameDoesNotCountAsLoaded)
{
    // A name that can't be found still yields a button, just one with no loaded look and a size of
    // zero. Callers therefore can't use a null check to detect a missing image.
    Button* button = Button::create("missing.png");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(ButtonTestAccess::normalLoaded(button));
    EXPECT_TRUE(sizeIs(button->getContentSize(), 0, 0));

    // A look that loaded once and then fails to load again is no longer loaded either.
    button->loadTexturePressed("pressed.png");
    EXPECT_TRUE(ButtonTestAccess::pressedLoaded(button));
    button->loadTexturePressed("gone.png");
    // The flag follows the latest load and does not remember earlier success. This matters because
    // the flag decides whether a press swaps images or zooms the normal one.
    EXPECT_FALSE(ButtonTestAccess::pressedLoaded(button));
}

TEST_F(ButtonTest, MissingPressedImageZoomsTheNormalImageInsteadOfBlankingIt)
{
    Button* button = placed(Button::create("normal.png", "missing.png"));
    Scale9Sprite* normal = button->getRendererNormal();
    down(200, 300);
    EXPECT_TRUE(normal->isVisible());
    // The pressed scale is 1 plus the zoom scale, so 1.1 reflects a default zoom of 0.1.
    EXPECT_FLOAT_EQ(normal->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(normal->getScaleY(), 1.1f);
    up(200, 300);
    EXPECT_TRUE(normal->isVisible());
    EXPECT_FLOAT_EQ(normal->getScaleX(), 1.0f);

    // Its clone keeps the look unloaded and zooms as well.
    auto* copy = dynamic_cast<Button*>(button->clone());
    ASSERT_NE(copy, nullptr);
    // The clone must carry over the failed state too; if it counted the pressed look as loaded, a
    // press would hide the normal image and show nothing in its place.
    EXPECT_FALSE(ButtonTestAccess::pressedLoaded(copy));
    EXPECT_TRUE(ButtonTestAccess::normalLoaded(copy));
}

TEST_F(ButtonTest, PressWithoutPressedImageZoomsImageAndTitleAndReleaseRestores)
{
    Button* button = placed(Button::create("normal.png"));
    button->setTitleText("Go");
    Scale9Sprite* normal = button->getRendererNormal();
    // An action running on the image is stopped by the press.
    normal->runAction(engine::ScaleTo::create(10.0f, 3.0f));

    down(200, 300);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_TRUE(normal->isVisible());
    EXPECT_FALSE(button->getRendererDisabled()->isVisible());
    EXPECT_FLOAT_EQ(normal->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(normal->getScaleY(), 1.1f);
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScaleY(), 1.1f);
    // The ten-second scale towards 3 would otherwise go on writing the image's scale in later
    // frames and override both the zoom and the restored size.
    EXPECT_EQ(normal->getActionManager()->getNumberOfRunningActionsInTarget(normal), 0);
    // The virtual renderer follows the button's state, not what is visible: while pressed it is
    // the clicked renderer, even though the zoomed normal image is the one on show.
    EXPECT_EQ(button->getVirtualRenderer(), button->getRendererClicked());

    up(200, 300);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FLOAT_EQ(normal->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScaleX(), 1.0f);
    EXPECT_FALSE(button->getRendererClicked()->isVisible());
    EXPECT_EQ(button->getVirtualRenderer(), normal);
    EXPECT_EQ(events, (std::vector<int>{int(Type::BEGAN), int(Type::ENDED)}));
}

TEST_F(ButtonTest, ZoomScaleSetsThePressedScaleAndZeroSuppressesIt)
{
    Button* button = placed(Button::create("normal.png"));
    button->setZoomScale(0.5f);
    down(200, 300);
    // 1 + 0.5 gives 1.5, which shows that the zoom is added to the normal scale and does not
    // replace it.
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.5f);
    up(200, 300);

    button->setZoomScale(0.0f);
    down(200, 300);
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.0f);
    // With no zoom and no pressed image a press changes nothing on screen, but the normal image
    // must still stay visible.
    EXPECT_TRUE(button->getRendererNormal()->isVisible());
    up(200, 300);
}

TEST_F(ButtonTest, PressWithPressedImageSwapsImagesWithoutZoom)
{
    Button* button = placed(Button::create("normal.png", "pressed.png"));
    down(200, 300);
    EXPECT_FALSE(button->getRendererNormal()->isVisible());
    EXPECT_TRUE(button->getRendererClicked()->isVisible());
    EXPECT_FALSE(button->getRendererDisabled()->isVisible());
    // Neither image is scaled here, because zoom only stands in for a pressed image that isn't
    // loaded.
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(button->getRendererClicked()->getScaleX(), 1.0f);
    up(200, 300);
    EXPECT_TRUE(button->getRendererNormal()->isVisible());
    EXPECT_FALSE(button->getRendererClicked()->isVisible());
}

TEST_F(ButtonTest, TapThroughTheDispatcherFiresTheCallbacksAndOutsideTapsDoNot)
{
    Button* button = placed(Button::create("normal.png"));
    int clicks = 0;
    button->addTouchEventListener([&clicks](engine::Ref* sender, Type type) {
        if (type == Type::ENDED && sender != nullptr) ++clicks;
    });
    // The 40 x 20 box centred at (200, 300) spans x 180-220, y 290-310.
    down(260, 300);
    // x = 260 lies 40 units beyond the right edge at 220, while the next tap at (215, 305) is 5
    // units inside both the right and the top edge.
    up(260, 300);
    EXPECT_EQ(clicks, 0);
    down(215, 305);
    up(215, 305);
    EXPECT_EQ(clicks, 1);
    // Pressed inside, dragged out and released outside: a cancel.
    down(200, 300);
    move(500, 500);
    // The look resets as soon as the touch leaves the box, before the finger is lifted.
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.0f);
    up(500, 500);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, DisabledShowsTheDisabledImageAndIgnoresTouches)
{
    Button* button = placed(Button::create("normal.png", "pressed.png", "disabled.png"));
    button->setEnabled(false);
    EXPECT_FALSE(button->getRendererNormal()->isVisible());
    EXPECT_FALSE(button->getRendererClicked()->isVisible());
    EXPECT_TRUE(button->getRendererDisabled()->isVisible());
    EXPECT_EQ(button->getVirtualRenderer(), button->getRendererDisabled());

    down(200, 300);
    up(200, 300);
    // The button's listener is still attached, so an empty list means the touch was dropped and
    // not merely left without a visible effect.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(button->getRendererDisabled()->isVisible());

    button->setEnabled(true);
    EXPECT_TRUE(button->getRendererNormal()->isVisible());
    EXPECT_FALSE(button->getRendererDisabled()->isVisible());
    down(200, 300);
    up(200, 300);
    // Only the second tap is in the list, so touches made while disabled are not stored up and
    // delivered once the button is enabled again.
    EXPECT_EQ(events, (std::vector<int>{int(Type::BEGAN), int(Type::ENDED)}));
}

TEST_F(ButtonTest, DisabledWithoutDisabledImageShowsTheNormalImageInGrey)
{
    Button* button = placed(Button::create("normal.png"));
    EXPECT_FALSE(isGrey(button->getRendererNormal()));
    button->setEnabled(false);
    EXPECT_TRUE(button->getRendererNormal()->isVisible());
    // Visibility alone can't tell this look from the enabled one, so the shader program is
    // compared as well. Enabling must put the earlier program back, or the image would stay grey.
    EXPECT_TRUE(isGrey(button->getRendererNormal()));
    button->setEnabled(true);
    EXPECT_FALSE(isGrey(button->getRendererNormal()));
}

TEST_F(ButtonTest, DisablingDuringAPressShowsTheGreyImageUnzoomed)
{
    Button* withPressed = placed(Button::create("normal.png", "pressed.png"));
    down(200, 300);
    // Makes sure the press really hid the normal image; otherwise its being visible after the
    // disable would prove nothing.
    ASSERT_FALSE(withPressed->getRendererNormal()->isVisible());
    withPressed->setEnabled(false);
    // The normal image had been hidden by the pressed look: the disabled look shows it again, in grey.
    EXPECT_TRUE(withPressed->getRendererNormal()->isVisible());
    EXPECT_FALSE(withPressed->getRendererClicked()->isVisible());
    EXPECT_TRUE(isGrey(withPressed->getRendererNormal()));
    up(200, 300);
    // Both buttons are placed at (200, 300). Ending the touch and removing the first one leaves
    // the second alone under the next press.
    withPressed->removeFromParent();

    Button* zooming = placed(Button::create("normal.png"));
    zooming->setTitleText("Go");
    down(200, 300);
    ASSERT_FLOAT_EQ(zooming->getTitleRenderer()->getScaleX(), 1.1f);
    zooming->setEnabled(false);
    EXPECT_FLOAT_EQ(zooming->getRendererNormal()->getScaleX(), 1.0f);
    // Disabling in mid-press must undo the zoom itself, on title and image alike, as these checks
    // run before the touch is released.
    EXPECT_FLOAT_EQ(zooming->getTitleRenderer()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(zooming->getTitleRenderer()->getScaleY(), 1.0f);
    up(200, 300);
}

TEST_F(ButtonTest, TitleTextSetsTheLabelAndATitleOnlyButtonTakesItsSize)
{
    Button* button = Button::create();
    ASSERT_NE(button, nullptr);
    button->setTitleText("");
    EXPECT_EQ(button->getTitleRenderer(), nullptr);

    button->setTitleFontName(BQ_TEST_FONT);
    EXPECT_EQ(ButtonTestAccess::fontType(button), 1);
    EXPECT_EQ(button->getTitleFontName(), BQ_TEST_FONT);
    button->setTitleFontSize(20);
    button->setTitleText("OK");
    engine::Label* title = button->getTitleRenderer();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "OK");
    EXPECT_EQ(button->getTitleText(), "OK");
    EXPECT_EQ(title->getLocalZOrder(), -1);
    EXPECT_EQ(title->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(title->getTTFConfig().fontSize, 20.0f);
    // Held as a copy, because the longer title set later changes the button's size and the two
    // widths are then compared.
    const Size shortSize = button->getContentSize();
    EXPECT_GT(shortSize.width, 0.0f);
    EXPECT_TRUE(sizeIs(shortSize, title->getContentSize().width, title->getContentSize().height));
    // The label's centre anchor, checked above, is what makes half the content size the right
    // position for centring.
    EXPECT_EQ(title->getPosition(), Vec2(shortSize.width / 2, shortSize.height / 2));

    button->setTitleText("OK and more");
    EXPECT_GT(button->getContentSize().width, shortSize.width);

    button->setTitleColor(engine::RGBByteColor(10, 20, 30));
    EXPECT_EQ(title->getTextColor().r, 10);
    EXPECT_EQ(title->getTextColor().b, 30);
    // The colour passed in has only red, green and blue; the label's text colour comes out fully
    // opaque.
    EXPECT_EQ(title->getTextColor().a, 255);
}

TEST_F(ButtonTest, TitleOnAnImageButtonKeepsTheImageSizeAndIsCentred)
{
    Button* button = Button::create("normal.png");
    button->setTitleText("A much longer title than the image");
    EXPECT_TRUE(sizeIs(button->getContentSize(), 40, 20));
    // Half of 40 x 20. A title wider than the image spills over both sides equally and does not
    // widen the button.
    EXPECT_EQ(button->getTitleRenderer()->getPosition(), Vec2(20, 10));
}

TEST_F(ButtonTest, TitleFontNamesChooseTheFontKind)
{
    // The upper-case extension checks that bitmap fonts are recognised whatever the case of the
    // suffix.
    asset("title.FNT", "info face=\"x\" size=10\n");
    Button* button = Button::create();
    button->setTitleFontName("Helvetica");
    EXPECT_EQ(ButtonTestAccess::fontType(button), 0);
    // No title text has been set, yet the renderer can be read: setting a font name is enough to
    // create the label.
    EXPECT_EQ(button->getTitleRenderer()->getSystemFontName(), "Helvetica");

    button->setTitleFontName("title.FNT");
    EXPECT_EQ(ButtonTestAccess::fontType(button), 2);
    // A bitmap-font title keeps its size: only the stored size changes.
    button->setTitleFontSize(33);
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 33.0f);
    EXPECT_NE(button->getTitleRenderer()->getSystemFontSize(), 33.0f);

    button->setTitleFontName("Arial");
    EXPECT_EQ(ButtonTestAccess::fontType(button), 0);
    // The 33 stored while the bitmap font was in use takes effect once a system font is chosen
    // again.
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getSystemFontSize(), 33.0f);
}

TEST_F(ButtonTest, Scale9WithCapInsetsStretchesToTheCustomSize)
{
    Button* button = Button::create("square.png");
    button->setScale9Enabled(true);
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    // Turning nine-slice on saves the earlier ignore-size setting before clearing it. The saved
    // value is what brings the setting back when nine-slice is switched off at the end of the
    // test.
    EXPECT_TRUE(ButtonTestAccess::prevIgnoreSize(button));
    // Ignoring the size is refused while nine-slice is on.
    button->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());

    button->setCapInsetsNormalRenderer(Rect(10, 10, 10, 10));
    button->setContentSize(Size(100, 60));
    placed(button);
    EXPECT_TRUE(sizeIs(button->getContentSize(), 100, 60));
    Scale9Sprite* normal = button->getRendererNormal();
    EXPECT_TRUE(sizeIs(normal->getContentSize(), 100, 60));
    EXPECT_EQ(normal->getPosition(), Vec2(50, 30));
    // Insets of 10 on a 30-wide image cut it at x = 0, 10, 20 and 30. At a width of 100 the outer
    // columns keep their 10 units and the middle one stretches from 10 to 90.
    const float expected[4] = {0, 10, 90, 100};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(normal->getPolygonInfo().triangles.verts[i].vertices.x, expected[i], 1e-3) << i;
    }

    button->setContentSize(Size(200, 60));
    // The renderer is fitted during a visit, so the new size reaches its vertices only after
    // another frame. The third column edge then lies at 200 - 10 = 190.
    bqtest::runFrames(1, 1.0f / 60);
    EXPECT_TRUE(sizeIs(normal->getContentSize(), 200, 60));
    EXPECT_NEAR(normal->getPolygonInfo().triangles.verts[2].vertices.x, 190, 1e-3);

    // Off again: the button follows its image once more.
    button->setScale9Enabled(false);
    EXPECT_TRUE(button->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(sizeIs(button->getContentSize(), 30, 30));
}

TEST_F(ButtonTest, CapInsetsWiderThanTheImageCollapseToACentreLine)
{
    Button* button = Button::create("square.png");
    button->setCapInsetsNormalRenderer(Rect(5, 8, 80, 10));
    // The axes are handled separately. A width of 80 exceeds the image's 30, so x becomes 30 / 2 =
    // 15 and the width 1; a height of 10 fits, so y = 8 and the height are kept.
    EXPECT_TRUE(ButtonTestAccess::capInsetsNormal(button).equals(Rect(15, 8, 1, 10)));
    Button* empty = Button::create();
    empty->setCapInsetsNormalRenderer(Rect(5, 5, 4, 4));
    // With no image the size is zero, so even small insets are too large and the whole rectangle
    // collapses to zero.
    EXPECT_TRUE(ButtonTestAccess::capInsetsNormal(empty).equals(Rect(0, 0, 0, 0)));
}

TEST_F(ButtonTest, CloneCopiesImagesTitleAndZoom)
{
    Button* model = Button::create("normal.png", "pressed.png");
    model->setTitleText("Hi");
    model->setTitleColor(engine::RGBByteColor(1, 2, 3));
    // Differs from the default of 0.1, so finding 0.3 in the copy shows that the value was carried
    // over.
    model->setZoomScale(0.3f);
    model->setScale9Enabled(true);
    model->setContentSize(Size(80, 50));

    auto* copy = dynamic_cast<Button*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, model);
    EXPECT_TRUE(copy->isScale9Enabled());
    // The custom size survives only if the copy is in nine-slice mode too; a button that follows
    // its image would be 40 x 20 here.
    EXPECT_TRUE(sizeIs(copy->getContentSize(), 80, 50));
    EXPECT_TRUE(sizeIs(copy->getNormalTextureSize(), 40, 20));
    EXPECT_TRUE(ButtonTestAccess::pressedLoaded(copy));
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.3f);
    ASSERT_NE(copy->getTitleRenderer(), nullptr);
    EXPECT_EQ(copy->getTitleText(), "Hi");
    EXPECT_EQ(copy->getTitleRenderer()->getTextColor().g, 2);
    // The model never had a font name: the copy keeps the label's default system font.
    EXPECT_EQ(copy->getTitleRenderer()->getSystemFontName(), "Helvetica");
    // Each button needs its own label, since a node can have only one parent.
    EXPECT_NE(copy->getTitleRenderer(), model->getTitleRenderer());
}

TEST_F(ButtonTest, TheObjectFactoryCreatesAButtonByName)
{
    const engine::ObjectFactory::TypeInfo* info = engine::ObjectFactory::getInstance()->findType("Button");
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->createFunction, nullptr);
    engine::Ref* made = info->createFunction();
    // The factory hands back a plain Ref, so the cast checks that the registered function really
    // builds a Button. The checks after it show that such a button starts with touch enabled, just
    // like one from Button::create.
    auto* button = dynamic_cast<Button*>(made);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getDescription(), "Button");
    EXPECT_TRUE(button->isTouchEnabled());
}

} // namespace
