// The container widget: background colour, gradient and image, stencil and scissor clipping (nested too),
// clipped touches, layout dirtiness, cloning and the object factory.
#include "engine/ui/Layout.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/StencilStateManager.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Scale9Sprite.h"
#include "tests/engine/scene/SpriteTestSupport.h"
#include "tests/support/Frames.h"
#include "tests/support/TouchScene.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace engine {
namespace ui {

// Reads the renderers, stencil node and dirty flag straight from Layout's fields. It is declared
// in engine::ui because a class in an unnamed namespace could not be named by Layout as a friend.
// The pointers are borrowed, and null means that the node does not currently exist.
class LayoutTestAccess {
public:
    static DrawNode* stencil(const Layout* layout) { return layout->_clippingStencil; }
    static bool layoutDirty(const Layout* layout) { return layout->_doLayoutDirty; }
    static LayerColor* colorRender(const Layout* layout) { return layout->_colorRender; }
    static LayerGradient* gradientRender(const Layout* layout) { return layout->_gradientRender; }
};

} // namespace ui
} // namespace engine

namespace {

using bqtest::rgba;
using engine::Director;
using engine::GLView;
using engine::LayerColor;
using engine::Mat4;
using engine::Node;
using engine::Rect;
using engine::RGBAByteColor;
using engine::RGBByteColor;
using engine::Scene;
using engine::Size;
using engine::Vec2;
using engine::ui::Layout;
using engine::ui::LayoutTestAccess;
using engine::ui::Widget;
using Clip = Layout::ClippingType;
using ColorType = Layout::BackGroundColorType;

// Pixels are packed with red in the top byte and blue in bits 8 to 15, the order the gradient test
// unpacks by shifting. Black is also the clear colour, so a black pixel means that nothing was
// drawn there.
constexpr uint32_t kBlack = rgba(0, 0, 0);
constexpr uint32_t kRed = rgba(255, 0, 0);
constexpr uint32_t kWhite = rgba(255, 255, 255);

// Pixel checks compare these strings instead of the integers, so a failure prints readable
// channels. Eight digits and the terminator fit easily in the 16-byte buffer.
std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", value);
    return text;
}

::testing::AssertionResult rectIs(const Rect& r, float x, float y, float w, float h)
{
    // The tolerance absorbs rounding from the transforms that produce clipping rectangles in world
    // space.
    if (std::abs(r.origin.x - x) < 1e-3f && std::abs(r.origin.y - y) < 1e-3f && std::abs(r.size.width - w) < 1e-3f &&
        std::abs(r.size.height - h) < 1e-3f) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "rect (" << r.origin.x << ", " << r.origin.y << ", " << r.size.width
                                         << ", " << r.size.height << ")";
}

// Draws with the director's renderer (the stencil group takes its queue from it) and a 64 x 64 GL view at
// scale 1, which the scissor pass asks for its box.
class LayoutRenderTest : public bqtest::SpriteFixture {
protected:
    void SetUp() override
    {
        bqtest::SpriteFixture::SetUp();
        view = new bqtest::RecordingGLView(Size(kWidth, kHeight));
        director->setOpenGLView(view);
        // The director keeps the view alive from here on, so the creation reference is given up
        // and the member pointer becomes a borrowed one.
        view->release();
        Mat4 projection;
        // Maps one point to one pixel with the origin at the lower left, so coordinates given to
        // layouts can be used directly as pixel positions in the checks.
        Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1, 1, &projection);
        director->loadMatrix(engine::MatrixStackType::PROJECTION, projection);
        director->loadMatrix(engine::MatrixStackType::MODELVIEW, Mat4::IDENTITY);
        clipRenderer = director->getRenderer();
        // A fatal failure in SetUp keeps the test body from running, so render() never meets a
        // null renderer.
        ASSERT_NE(clipRenderer, nullptr);
        clipRenderer->initGLView();
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        glClearStencil(0);
        // glClear writes only the stencil bits the mask allows. Opening all eight lets render()
        // wipe values left by an earlier clipped draw.
        glStencilMask(0xFF);
    }

    void render(Node* node)
    {
        // glClear obeys the scissor box, so a test left enabled would clear only part of the
        // target and leave old pixels to be read. The dirty flag then makes the visit recompute
        // transforms, and the queued commands are drawn by the final render call.
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        node->visit(clipRenderer, Mat4::IDENTITY, Node::FLAG_TRANSFORM_DIRTY);
        clipRenderer->render();
    }

    void expectPixel(int x, int y, uint32_t expected)
    {
        EXPECT_EQ(hex(pixel(x, y)), hex(expected)) << "at (" << x << ", " << y << ")";
    }

    // A new layout is anchored at its origin, so x and y here are the lower-left corner of the
    // rectangle it covers, unless a test changes the anchor.
    static Layout* layout(float x, float y, float w, float h)
    {
        Layout* result = Layout::create();
        result->setPosition(Vec2(x, y));
        result->setContentSize(Size(w, h));
        return result;
    }

    // An opaque red layer over the whole target.
    static LayerColor* redContent(float x = 0, float y = 0)
    {
        // The position is relative to the parent. Tests pass the negative of the layout's own
        // offset, so the red still covers the whole target and a black pixel can be put down to
        // clipping.
        LayerColor* layer = LayerColor::create(RGBAByteColor(255, 0, 0, 255), kWidth, kHeight);
        layer->setPosition(x, y);
        return layer;
    }

    // Both pointers are borrowed from the director.
    bqtest::RecordingGLView* view = nullptr;
    engine::Renderer* clipRenderer = nullptr;
};

TEST_F(LayoutRenderTest, CreateGivesAnEmptyAbsoluteLayoutAnchoredAtTheOrigin)
{
    Layout* l = Layout::create();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getDescription(), "Layout");
    EXPECT_EQ(l->getContentSize().width, 0.0f);
    EXPECT_EQ(l->getAnchorPoint().x, 0.0f);
    EXPECT_EQ(l->getAnchorPoint().y, 0.0f);
    EXPECT_EQ(l->getLayoutType(), Layout::Type::ABSOLUTE);
    EXPECT_FALSE(l->isClippingEnabled());
    // Stencil is the clipping type in force until another is set, which is why the stencil tests
    // below only switch clipping on.
    EXPECT_EQ(l->getClippingType(), Clip::STENCIL);
    EXPECT_EQ(l->getBackGroundColorType(), ColorType::NONE);
    EXPECT_FALSE(l->isIgnoreContentAdaptWithSize());
}

// The first rectangle covers x 8-40 and y 8-24, so the probes lie just inside two corners and just
// outside the right and top edges. No colour is set, so white is the default. After the resize it
// covers 8-56 by 8-48, which takes in (52, 44) but not (58, 44).
TEST_F(LayoutRenderTest, SolidBackgroundFillsTheLayoutRectangleAndFollowsItsSize)
{
    Layout* l = layout(8, 8, 32, 16);
    l->setBackGroundColorType(ColorType::SOLID);
    ASSERT_NE(LayoutTestAccess::colorRender(l), nullptr);
    render(l);
    expectPixel(10, 10, kWhite);
    expectPixel(38, 22, kWhite);
    expectPixel(42, 10, kBlack);
    expectPixel(10, 26, kBlack);
    expectPixel(4, 4, kBlack);

    l->setContentSize(Size(48, 40));
    render(l);
    expectPixel(52, 44, kWhite);
    expectPixel(58, 44, kBlack);

    // Switching to none removes the renderer.
    l->setBackGroundColorType(ColorType::NONE);
    EXPECT_EQ(LayoutTestAccess::colorRender(l), nullptr);
    render(l);
    expectPixel(10, 10, kBlack);
}

TEST_F(LayoutRenderTest, GradientBackgroundRunsFromStartAtTheTopToEndAtTheBottom)
{
    Layout* l = layout(0, 0, 32, 64);
    l->setBackGroundColor(RGBByteColor(255, 0, 0), RGBByteColor(0, 0, 255));
    l->setBackGroundColorType(ColorType::GRADIENT);
    ASSERT_NE(LayoutTestAccess::gradientRender(l), nullptr);
    // A layout has one colour renderer at a time: the gradient type creates its own and leaves the
    // solid one absent.
    EXPECT_EQ(LayoutTestAccess::colorRender(l), nullptr);
    render(l);
    // The rows are close to the edges but not on them, so the ends are slightly blended. A linear
    // blend gives about 249 of 255 for the dominant channel at row 62, which the limits of 230 and
    // 25 leave room for.
    const uint32_t top = pixel(16, 62);
    const uint32_t bottom = pixel(16, 1);
    EXPECT_GT(top >> 24, 230u) << hex(top);
    EXPECT_LT((top >> 8) & 0xFF, 25u) << hex(top);
    EXPECT_LT(bottom >> 24, 25u) << hex(bottom);
    EXPECT_GT((bottom >> 8) & 0xFF, 230u) << hex(bottom);
    expectPixel(40, 32, kBlack);

    // Changing the colours afterwards reaches the existing renderer.
    l->setBackGroundColor(RGBByteColor(0, 255, 0), RGBByteColor(0, 255, 0));
    render(l);
    expectPixel(16, 32, rgba(0, 255, 0));
}

TEST_F(LayoutRenderTest, BackgroundImageFollowsTheContentSizeWhenNineSliced)
{
    asset("bg.png", bqtest::solidPng(10, 10, 255, 255, 255));
    asset("bg2.png", bqtest::solidPng(12, 6, 255, 255, 255));
    Layout* l = layout(0, 0, 40, 20);
    l->setBackGroundImage("");
    EXPECT_EQ(l->getBackGroundImage(), nullptr);

    l->setBackGroundImage("bg.png");
    engine::ui::Scale9Sprite* image = l->getBackGroundImage();
    ASSERT_NE(image, nullptr);
    // A negative local z order places the image behind ordinary children of the layout, whose
    // order starts at 0.
    EXPECT_EQ(image->getLocalZOrder(), -1);
    EXPECT_EQ(l->getBackGroundImageTextureSize().width, 10.0f);
    // Not nine-sliced: the image keeps its texture size, centred.
    EXPECT_EQ(image->getContentSize().width, 10.0f);
    EXPECT_EQ(image->getPosition().x, 20.0f);
    EXPECT_EQ(image->getPosition().y, 10.0f);

    // Nine-slicing switches the image from its texture size to the layout's content size, and the
    // existing sprite is adjusted in place. The insets (2, 2, 6, 6) leave a border of 2 on each
    // side of the 10 x 10 texture.
    l->setBackGroundImageScale9Enabled(true);
    l->setBackGroundImageCapInsets(Rect(2, 2, 6, 6));
    EXPECT_EQ(image->getContentSize().width, 40.0f);
    EXPECT_EQ(image->getContentSize().height, 20.0f);
    l->setContentSize(Size(50, 30));
    EXPECT_EQ(image->getContentSize().width, 50.0f);
    EXPECT_EQ(image->getContentSize().height, 30.0f);
    // The image is centred again after the resize: half of the new width 50 is 25.
    EXPECT_EQ(image->getPosition().x, 25.0f);
    render(l);
    expectPixel(2, 2, kWhite);
    expectPixel(48, 28, kWhite);
    expectPixel(52, 28, kBlack);

    // A second image reloads the same sprite.
    l->setBackGroundImage("bg2.png");
    EXPECT_EQ(l->getBackGroundImage(), image);
    EXPECT_EQ(l->getBackGroundImageTextureSize().width, 12.0f);
    // The texture changed from 10 to 12 wide, but nine-slicing is still on, so the sprite keeps
    // the layout's width. The new texture size appears only after nine-slicing is turned off
    // below.
    EXPECT_EQ(image->getContentSize().width, 50.0f);

    l->setBackGroundImageScale9Enabled(false);
    EXPECT_EQ(image->getContentSize().width, 12.0f);
    EXPECT_EQ(image->getContentSize().height, 6.0f);
}

TEST_F(LayoutRenderTest, StencilClippingHidesChildPixelsOutsideTheLayout)
{
    Layout* l = layout(0, 0, 32, 64);
    l->addChild(redContent());
    // Rendering without clipping first shows that the red content does reach x 40, outside the
    // 32-wide layout. Otherwise the black pixel found there later would prove nothing.
    render(l);
    expectPixel(40, 32, kRed);

    l->setClippingEnabled(true);
    ASSERT_NE(LayoutTestAccess::stencil(l), nullptr);
    render(l);
    expectPixel(8, 32, kRed);
    expectPixel(40, 32, kBlack);
    // A layer of -1 means no stencil clip is active. The draw must restore both this counter and
    // the GL stencil test, or later nodes would be clipped as if they were nested inside this
    // layout.
    EXPECT_EQ(engine::StencilStateManager::getCurrentStencilLayer(), -1);
    EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);

    // The stencil follows a size change.
    l->setContentSize(Size(48, 64));
    render(l);
    expectPixel(40, 32, kRed);
    expectPixel(56, 32, kBlack);
}

// The layout covers x 16-48, and the content is shifted by -16 so that it starts at the target's
// left edge. The probes at 8 and 56 are therefore red unless the scissor box cuts them. This type
// works without a stencil node.
TEST_F(LayoutRenderTest, ScissorClippingHidesChildPixelsOutsideTheLayout)
{
    Layout* l = layout(16, 0, 32, 64);
    l->setClippingType(Clip::SCISSOR);
    l->setClippingEnabled(true);
    EXPECT_EQ(LayoutTestAccess::stencil(l), nullptr);
    l->addChild(redContent(-16, 0));
    render(l);
    expectPixel(8, 32, kBlack);
    expectPixel(24, 32, kRed);
    expectPixel(56, 32, kBlack);
    // The scissor test must be off again after the layout has drawn, or nodes drawn afterwards
    // would be cut to its box.
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
    EXPECT_TRUE(rectIs(l->getClippingRect(), 16, 0, 32, 64));
}

TEST_F(LayoutRenderTest, ScissorBoxFollowsTheLayoutsOwnMoveAndResize)
{
    Node* root = Node::create();
    Layout* l = layout(0, 0, 16, 64);
    l->setClippingType(Clip::SCISSOR);
    l->setClippingEnabled(true);
    l->addChild(redContent(-32, 0));
    root->addChild(l);
    // Unlike render(), this passes no dirty flag from above, so a cached clipping rectangle is
    // refreshed only if the layout notices its own change.
    const auto frame = [&] {
        // Nothing above the layout changed: only its own move or resize can make the box stale.
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        root->visit(clipRenderer, Mat4::IDENTITY, 0);
        clipRenderer->render();
    };
    frame();
    EXPECT_TRUE(rectIs(l->getClippingRect(), 0, 0, 16, 64));

    // The box moves to x 32-48. The content, offset by -32, now starts at world x 0, so the pixel
    // at 8 would be red if clipping still used the old box of 0-16.
    l->setPosition(Vec2(32, 0));
    frame();
    EXPECT_TRUE(rectIs(l->getClippingRect(), 32, 0, 16, 64));
    expectPixel(40, 32, kRed);
    expectPixel(8, 32, kBlack);

    // Only the size changes here, widening the box to x 32-56. The probe at 52 lies beyond the old
    // right edge of 48, so a stale box would leave it black.
    l->setContentSize(Size(24, 64));
    frame();
    EXPECT_TRUE(rectIs(l->getClippingRect(), 32, 0, 24, 64));
    expectPixel(52, 32, kRed);
    expectPixel(60, 32, kBlack);
}

TEST_F(LayoutRenderTest, ScissorRectangleUsesTheDrawnRectangleWhateverTheAnchor)
{
    // Centred at (32, 32): the layout covers 16-48 on both axes.
    Layout* l = layout(32, 32, 32, 32);
    // The lower-left corner is 32 - 16 = 16 on both axes, and the content offset of -16 starts
    // from that corner. A box built from the position alone would begin at 32 and lose the pixel
    // at (20, 20).
    l->setAnchorPoint(Vec2(0.5f, 0.5f));
    l->setClippingType(Clip::SCISSOR);
    l->setClippingEnabled(true);
    l->addChild(redContent(-16, -16));
    render(l);
    EXPECT_TRUE(rectIs(l->getClippingRect(), 16, 16, 32, 32));
    expectPixel(20, 20, kRed);
    expectPixel(44, 44, kRed);
    expectPixel(8, 32, kBlack);
    expectPixel(32, 56, kBlack);
}

// The rectangle is available without drawing a frame. Parent and child offsets add up to 60 + 40 =
// 100 and 20 + 30 = 50, and the result is not cut to the 64 x 64 view.
TEST_F(LayoutRenderTest, ClippingRectWithoutClippingParentIsTheWorldRectangle)
{
    Node* root = Node::create();
    root->setPosition(Vec2(60, 20));
    Layout* l = layout(40, 30, 200, 100);
    root->addChild(l);
    l->setClippingType(Clip::SCISSOR);
    l->setClippingEnabled(true);
    EXPECT_TRUE(rectIs(l->getClippingRect(), 100, 50, 200, 100));
}

// In world space the inner layout spans x 16-62 and y -8 to 32, and the outer one x 0-32 and y
// 0-64. Their overlap is x 16-32 and y 0-32, hence the size 16 x 32. Each black probe lies in just
// one of the two, so clipping by a single layout would fail one of them.
TEST_F(LayoutRenderTest, NestedScissorLayoutsIntersect)
{
    Layout* outer = layout(0, 0, 32, 64);
    outer->setClippingType(Clip::SCISSOR);
    outer->setClippingEnabled(true);
    // 30 points past the outer one's right edge at the top right; below its bottom edge too.
    Layout* inner = layout(16, -8, 46, 40);
    inner->setClippingType(Clip::SCISSOR);
    inner->setClippingEnabled(true);
    outer->addChild(inner);
    inner->addChild(redContent(-16, 0));
    render(outer);
    EXPECT_TRUE(rectIs(inner->getClippingRect(), 16, 0, 16, 32));
    expectPixel(24, 16, kRed);
    expectPixel(40, 16, kBlack);
    expectPixel(24, 40, kBlack);
    expectPixel(8, 16, kBlack);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
}

// Inner spans x 16-64 and y 0-32 inside an outer of x 0-32. A pixel must pass both stencils: (40,
// 16) lies only in the inner one, while (24, 40) and (8, 16) lie only in the outer one. Both
// levels must be undone for the layer to return to -1.
TEST_F(LayoutRenderTest, NestedStencilLayoutsIntersect)
{
    Layout* outer = layout(0, 0, 32, 64);
    outer->setClippingEnabled(true);
    Layout* inner = layout(16, 0, 48, 32);
    inner->setClippingEnabled(true);
    outer->addChild(inner);
    inner->addChild(redContent(-16, 0));
    render(outer);
    expectPixel(24, 16, kRed);
    expectPixel(40, 16, kBlack);
    expectPixel(24, 40, kBlack);
    expectPixel(8, 16, kBlack);
    EXPECT_EQ(engine::StencilStateManager::getCurrentStencilLayer(), -1);
}

// The stencil node exists only while clipping is on with the stencil type. Changing the type while
// clipping is on swaps the mechanism at once and leaves clipping enabled.
TEST_F(LayoutRenderTest, ClippingTypeDecidesWhetherAStencilNodeExists)
{
    Layout* l = layout(0, 0, 10, 10);
    l->setClippingType(Clip::SCISSOR);
    l->setClippingEnabled(true);
    EXPECT_EQ(LayoutTestAccess::stencil(l), nullptr);
    l->setClippingType(Clip::STENCIL);
    EXPECT_TRUE(l->isClippingEnabled());
    EXPECT_NE(LayoutTestAccess::stencil(l), nullptr);
    l->setClippingEnabled(false);
    EXPECT_EQ(LayoutTestAccess::stencil(l), nullptr);
    // Changing the type while off keeps it off.
    l->setClippingType(Clip::SCISSOR);
    EXPECT_FALSE(l->isClippingEnabled());
}

// The dirty flag asks for child placement on the next visit. Adding or removing a child, changing
// the type and resizing each set it; a visit, doLayout and forceDoLayout each clear it. Every step
// starts from a clean flag so that its own effect can be seen.
TEST_F(LayoutRenderTest, ChildrenAndTypeChangesMakeTheLayoutDirtyUntilTheNextVisit)
{
    Layout* l = layout(0, 0, 10, 10);
    Node* child = Node::create();
    child->setPosition(Vec2(3, 4));
    render(l);
    EXPECT_FALSE(LayoutTestAccess::layoutDirty(l));
    l->addChild(child);
    EXPECT_TRUE(LayoutTestAccess::layoutDirty(l));
    render(l);
    EXPECT_FALSE(LayoutTestAccess::layoutDirty(l));
    // An absolute layout leaves its children where they are.
    EXPECT_EQ(child->getPosition().x, 3.0f);
    l->setLayoutType(Layout::Type::HORIZONTAL);
    EXPECT_EQ(l->getLayoutType(), Layout::Type::HORIZONTAL);
    EXPECT_TRUE(LayoutTestAccess::layoutDirty(l));
    l->doLayout();
    EXPECT_FALSE(LayoutTestAccess::layoutDirty(l));
    l->removeChild(child);
    EXPECT_TRUE(LayoutTestAccess::layoutDirty(l));
    l->forceDoLayout();
    EXPECT_FALSE(LayoutTestAccess::layoutDirty(l));
    l->setContentSize(Size(20, 20));
    EXPECT_TRUE(LayoutTestAccess::layoutDirty(l));

    // Children take the layout's global z order.
    l->setGlobalZOrder(3.0f);
    Node* other = Node::create();
    // The arguments are local z order 2 and tag 9. The global order of 3 therefore comes from the
    // layout and not from the call.
    l->addChild(other, 2, 9);
    EXPECT_EQ(other->getGlobalZOrder(), 3.0f);
    EXPECT_EQ(other->getTag(), 9);
}

// Values differ from a new layout's defaults, so a field left out by clone() shows up. The copy
// needs renderers of its own as well as the settings, which is why its gradient layer is asked for
// the end colour.
TEST_F(LayoutRenderTest, CloneCopiesBackgroundClippingAndType)
{
    asset("bg.png", bqtest::solidPng(10, 10, 255, 255, 255));
    Layout* model = layout(0, 0, 40, 20);
    model->setBackGroundImageScale9Enabled(true);
    model->setBackGroundImage("bg.png");
    model->setBackGroundImageCapInsets(Rect(1, 1, 8, 8));
    model->setBackGroundColor(RGBByteColor(255, 0, 0), RGBByteColor(0, 0, 255));
    model->setBackGroundColorType(ColorType::GRADIENT);
    model->setLayoutType(Layout::Type::VERTICAL);
    model->setClippingType(Clip::SCISSOR);
    model->setClippingEnabled(true);

    auto* copy = dynamic_cast<Layout*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, model);
    EXPECT_TRUE(copy->isBackGroundImageScale9Enabled());
    ASSERT_NE(copy->getBackGroundImage(), nullptr);
    EXPECT_EQ(copy->getBackGroundImageTextureSize().width, 10.0f);
    EXPECT_EQ(copy->getBackGroundImageCapInsets().size.width, 8.0f);
    EXPECT_EQ(copy->getBackGroundColorType(), ColorType::GRADIENT);
    ASSERT_NE(LayoutTestAccess::gradientRender(copy), nullptr);
    EXPECT_EQ(LayoutTestAccess::gradientRender(copy)->getEndColor().b, 255);
    EXPECT_EQ(copy->getLayoutType(), Layout::Type::VERTICAL);
    EXPECT_TRUE(copy->isClippingEnabled());
    EXPECT_EQ(copy->getClippingType(), Clip::SCISSOR);
    // With the scissor type copied, enabling clipping on the copy must not create a stencil node.
    EXPECT_EQ(LayoutTestAccess::stencil(copy), nullptr);
    EXPECT_EQ(copy->getContentSize().width, 40.0f);
}

TEST(LayoutFactoryTest, TheFactoryCreatesALayout)
{
    // The lookup uses the string "Layout", so the class must have been registered under exactly
    // that name before this runs.
    const engine::ObjectFactory::TypeInfo* info = engine::ObjectFactory::getInstance()->findType("Layout");
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->createFunction, nullptr);
    engine::Ref* object = info->createFunction();
    auto* created = dynamic_cast<Layout*>(object);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->getDescription(), "Layout");
    // The pair leaves the reference count as createFunction returned it.
    created->retain();
    created->release();
}

// Real touches through the GL view and the event dispatcher.
class LayoutTouchTest : public bqtest::GLTest, protected bqtest::TouchScene {
protected:
    void SetUp() override
    {
        // The base fixture comes first because startScene builds on the environment it prepares.
        bqtest::GLTest::SetUp();
        startScene();
    }
};

// The child hangs 50 points over the layout's right edge, so x 225 hits the child outside the
// layout and x 175 hits it inside. Clipping must take away the first and keep the second, for both
// clipping types.
TEST_F(LayoutTouchTest, ATouchOutsideAClippingLayoutDoesNotReachItsChild)
{
    Layout* l = Layout::create();
    l->setContentSize(Size(200, 400));
    scene->addChild(l);
    // The child spans x 150-250; the layout ends at x 200.
    Widget* child = Widget::create();
    child->setTouchEnabled(true);
    child->setContentSize(Size(100, 40));
    child->setPosition(Vec2(200, 300));
    std::vector<int> events;
    // The lambda holds the vector by reference, so events must outlive the last tap. It is cleared
    // between taps because each expectation lists the complete sequence.
    child->addTouchEventListener([&events](engine::Ref*, Widget::TouchEventType type) { events.push_back(int(type)); });
    l->addChild(child);
    bqtest::runFrames(1, 1.0f / 60);

    // Without clipping the part outside the layout still takes touches.
    tap(225, 300);
    // A tap that lands reports two events, with values 0 and 2, and nothing in between.
    EXPECT_EQ(events, (std::vector<int>{0, 2}));
    events.clear();

    for (Clip type : {Clip::STENCIL, Clip::SCISSOR}) {
        // Adds the clipping type to any failure message, as both types run through the same
        // checks.
        SCOPED_TRACE(int(type));
        l->setClippingType(type);
        l->setClippingEnabled(true);
        tap(225, 300);
        EXPECT_EQ(events, std::vector<int>{});
        EXPECT_TRUE(child->isAffectByClipping());
        tap(175, 300);
        EXPECT_EQ(events, (std::vector<int>{0, 2}));
        events.clear();
        // Switching clipping off lets the next type be set from the same unclipped state.
        l->setClippingEnabled(false);
    }
}

} // namespace
