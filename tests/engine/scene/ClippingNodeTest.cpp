/*
 * Draws small clipping scenes through the director's renderer and reads single pixels back to see
 * where the children show. Every render clears colour and stencil, visits the node to queue its
 * commands and then executes the queue, so the cases of one test do not see each other's pixels.
 * Other checks watch the state around the drawing: the stencil layer returning to -1, the number
 * of batches, the stencil node's program, and the stencil node following the clipping node's enter
 * and exit.
 */
#include "engine/scene/ClippingNode.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/StencilStateManager.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/scene/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace engine {
namespace {

using bqtest::rgba;

// Colours are packed with red in the top byte, then green, then blue, the order in which content()
// takes them apart again.
constexpr uint32_t kBackground = rgba(0, 0, 0);
constexpr uint32_t kRed = rgba(255, 0, 0);
constexpr uint32_t kGreen = rgba(0, 255, 0);
constexpr uint32_t kBlue = rgba(0, 0, 255);

// Fixed at eight digits, so a failed comparison shows each channel as its own pair of digits.
std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", value);
    return text;
}

// The group command takes its queue from the director's renderer, so the clipping tests draw with that one.
class ClippingNodeTest : public bqtest::SpriteFixture {
protected:
    void SetUp() override
    {
        // Runs first, so that the director and the GL calls below find the base fixture's set-up
        // done.
        bqtest::SpriteFixture::SetUp();
        clipRenderer = director->getRenderer();
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests use
        // clipRenderer without checking it.
        ASSERT_NE(clipRenderer, nullptr);
        clipRenderer->initGLView();
        glClearColor(0, 0, 0, 1);
        glClearStencil(0);
        // glClear obeys the stencil write mask. With a narrower mask left in place, old stencil
        // bits would survive the clears.
        glStencilMask(0xFF);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    // Visiting only queues commands, so pixels and batch counts are meaningful only after render()
    // has run.
    void render(Node* node)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        node->visit(clipRenderer, Mat4::IDENTITY, Node::FLAG_TRANSFORM_DIRTY);
        clipRenderer->render();
    }

    // The match is exact, which works because the colours used here have only channels of 0 and
    // 255.
    void expectPixel(int x, int y, uint32_t expected)
    {
        EXPECT_EQ(hex(pixel(x, y)), hex(expected)) << "at (" << x << ", " << y << ")";
    }

    // A stencil shape: the rectangle between two corners.
    static DrawNode* rect(float x0, float y0, float x1, float y1)
    {
        DrawNode* shape = DrawNode::create(1.0f);
        shape->drawSolidRect(Vec2(x0, y0), Vec2(x1, y1), RGBAFloatColor(1, 1, 1, 1));
        return shape;
    }

    // Opaque content of one colour, size w x h, at (x, y).
    static LayerColor* content(uint32_t color, float x = 0, float y = 0, float w = kWidth, float h = kHeight)
    {
        // Each cast keeps the low byte of the shifted value: kGreen shifted right by 16 leaves
        // 255. Alpha is fixed at 255, whatever the lowest byte holds.
        LayerColor* layer = LayerColor::create(
            RGBAByteColor(uint8_t(color >> 24), uint8_t(color >> 16), uint8_t(color >> 8), 255), w, h);
        layer->setPosition(x, y);
        return layer;
    }

    Renderer* clipRenderer = nullptr;
};

TEST_F(ClippingNodeTest, ClipsChildrenToTheStencilShape)
{
    struct Case {
        const char* name;
        bool inverted;
        Vec2 position;
        // Samples at x = 8, 24, 40, 56 (y = 32).
        uint32_t expected[4];
    };
    // The mask spans x = 0 to 32, so samples 8 and 24 lie inside it and 40 and 56 outside. Moving
    // by 32 puts mask and content at 32 to 64, which swaps the pairs just as inverting does.
    const Case cases[] = {
        {"inside", false, Vec2(), {kRed, kRed, kBackground, kBackground}},
        {"inverted", true, Vec2(), {kBackground, kBackground, kRed, kRed}},
        // Moving the clipping node moves its mask and children together.
        {"moved", false, Vec2(32, 0), {kBackground, kBackground, kRed, kRed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClippingNode* clip = ClippingNode::create();
        ASSERT_NE(clip, nullptr);
        clip->setStencil(rect(0, 0, 32, 64));
        clip->setInverted(c.inverted);
        clip->setPosition(c.position);
        clip->addChild(content(kRed));
        render(clip);
        // The samples stay at least 8 pixels away from the mask's edge at x = 32, so edge
        // rasterisation cannot decide the result.
        for (int i = 0; i < 4; ++i) expectPixel(8 + 16 * i, 32, c.expected[i]);
        // -1 means that no stencil level is open. A level or an enabled test left behind would
        // clip whatever is drawn next.
        EXPECT_EQ(StencilStateManager::getCurrentStencilLayer(), -1);
        EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);
    }
}

TEST_F(ClippingNodeTest, AlphaThresholdDiscardsTransparentStencilPixels)
{
    // Left texel opaque, right texel transparent, stretched over the whole target.
    Texture2D* half = texture(2, 1, {0xFFFFFFFFu, 0xFFFFFF00u}, "half");
    ASSERT_NE(half, nullptr);
    struct Case {
        float threshold;
        uint32_t right;
    };
    // At 1.0 the whole sprite rectangle marks the stencil, transparent texel included. At 0.5 the
    // transparent half is discarded and masks nothing in.
    for (const Case& c : {Case{1.0f, kRed}, Case{0.5f, kBackground}}) {
        SCOPED_TRACE(c.threshold);
        Sprite* stencil = Sprite::createWithTexture(half);
        stencil->setAnchorPoint(Vec2(0, 0));
        // The texture is 2 x 1 texels, so these factors stretch it to exactly kWidth x kHeight.
        stencil->setScale(kWidth / 2.0f, kHeight);
        // Read before the sprite serves as a stencil, since a threshold below 1 replaces its
        // program and the replacement is still in place after rendering.
        GLProgram* own = stencil->getGLProgram();
        ClippingNode* clip = ClippingNode::create();
        clip->setStencil(stencil);
        clip->setAlphaThreshold(c.threshold);
        EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), c.threshold);
        clip->addChild(content(kRed));
        render(clip);
        expectPixel(16, 32, kRed);
        expectPixel(48, 32, c.right);
        GLProgram* alphaTest = GLProgramCache::getInstance()->getGLProgram(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_ALPHA_TEST_NO_MV);
        EXPECT_EQ(stencil->getGLProgram(), c.threshold < 1.0f ? alphaTest : own);
    }
}

TEST_F(ClippingNodeTest, NestedClippingNodesApplyBothMasks)
{
    ClippingNode* outer = ClippingNode::create();
    outer->setStencil(rect(0, 0, 32, 64)); // left half
    ClippingNode* inner = ClippingNode::create();
    inner->setStencil(rect(0, 0, 64, 32)); // bottom half
    inner->addChild(content(kRed));
    // Green lies under the inner node and shows where the inner mask cuts red away: left of x =
    // 32, between y = 32 and y = 48.
    outer->addChild(content(kGreen), -1);
    outer->addChild(inner, 0);
    // Drawn after the inner level closed: clipped by the outer mask alone.
    outer->addChild(content(kBlue, 0, 48, kWidth, 16), 1);
    render(outer);

    expectPixel(16, 16, kRed);
    expectPixel(16, 40, kGreen);
    expectPixel(16, 56, kBlue);
    expectPixel(48, 16, kBackground);
    expectPixel(48, 40, kBackground);
    expectPixel(48, 56, kBackground);
    EXPECT_EQ(StencilStateManager::getCurrentStencilLayer(), -1);
}

TEST_F(ClippingNodeTest, WithoutChildrenNothingIsDrawnNotEvenTheStencil)
{
    ClippingNode* clip = ClippingNode::create();
    clip->setStencil(rect(0, 0, 32, 64));
    clipRenderer->clearDrawStats();
    render(clip);
    EXPECT_EQ(clipRenderer->getDrawnBatches(), 0);

    // No second reset of the statistics is needed: the first render added 0, so the count below
    // belongs to this render.
    clip->addChild(content(kRed));
    render(clip);
    // The stencil clear, the stencil shape and the child.
    EXPECT_EQ(clipRenderer->getDrawnBatches(), 3);
}

TEST_F(ClippingNodeTest, WithoutStencilTheMaskIsEmpty)
{
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted ? "inverted" : "plain");
        ClippingNode* clip = ClippingNode::create();
        ASSERT_EQ(clip->getStencil(), nullptr);
        clip->setInverted(inverted);
        // A threshold below 1 is set as well, so that its handling also runs with a null stencil.
        clip->setAlphaThreshold(0.5f);
        clip->addChild(content(kRed));
        render(clip);
        const uint32_t expected = inverted ? kRed : kBackground;
        expectPixel(8, 8, expected);
        expectPixel(56, 56, expected);
    }
}

TEST_F(ClippingNodeTest, InvisibleClippingNodeDrawsNothing)
{
    ClippingNode* clip = ClippingNode::create();
    // The mask covers the sampled pixel, so only the visibility flag can keep it at the background
    // colour.
    clip->setStencil(rect(0, 0, 64, 64));
    clip->addChild(content(kRed));
    clip->setVisible(false);
    render(clip);
    expectPixel(32, 32, kBackground);
}

TEST_F(ClippingNodeTest, StencilRunsExactlyWhileTheClippingNodeRuns)
{
    ClippingNode* clip = ClippingNode::create();
    DrawNode* first = rect(0, 0, 8, 8);
    clip->setStencil(first);
    // The stencil is no child: it has no parent and does not count as one. Enter and exit
    // therefore have to reach it through the clipping node itself.
    EXPECT_FALSE(first->isRunning());
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(clip->getChildrenCount(), 0);

    clip->onEnter();
    clip->onEnterTransitionDidFinish();
    EXPECT_TRUE(first->isRunning());

    // Set while running: entered at once; the replaced one exits.
    first->retain();
    DrawNode* second = rect(0, 0, 8, 8);
    clip->setStencil(second);
    EXPECT_TRUE(second->isRunning());
    EXPECT_FALSE(first->isRunning());
    EXPECT_EQ(first->getReferenceCount(), 2u); // the autorelease pool's and this test's
    first->release();

    // The mask has to be passed on to the stencil separately, because a walk over the children
    // would not find it.
    clip->setCameraMask(4);
    EXPECT_EQ(second->getCameraMask(), 4);

    clip->onExitTransitionDidStart();
    clip->onExit();
    EXPECT_FALSE(second->isRunning());
    EXPECT_FALSE(clip->isRunning());
}

} // namespace
} // namespace engine
