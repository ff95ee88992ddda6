/*
 * Checks how a sprite turns its frame, texture, size and flips into vertices and pixels. Tests
 * build a sprite, change it, and compare the quad or mesh it reports, and often the pixels it
 * draws, with numbers worked out by hand. Drawn sprites are mostly pinned by their bottom left
 * corner, so an expected pixel is the position plus the offset times the scale. Drawing adds to
 * what the frame buffer already holds, so tests that draw again at the same spot clear it first.
 * Sprites made with new are released by the test itself.
 */
#include "engine/scene/Sprite.h"

#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/engine/scene/SpriteTestSupport.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace engine {

// Gives the tests read access to sprite state that decides how the quad is built. It changes
// nothing itself, though reading the offset makes the sprite write a waiting quad first.
class SpriteTestAccess {
public:
    static Sprite::RenderMode mode(const Sprite& sprite) { return sprite._renderMode; }
    // Written with the quad, which may wait to be read.
    static Vec2 offsetPosition(const Sprite& sprite)
    {
        sprite.getQuad();
        return sprite._offsetPosition;
    }
    static Vec2 stretchFactor(const Sprite& sprite) { return sprite._stretchFactor; }
    static bool recursiveDirty(const Sprite& sprite) { return sprite._recursiveDirty; }
    static bool shouldBeHidden(const Sprite& sprite) { return sprite._shouldBeHidden; }
    // True while either array is still held, so a false result shows that both pointers were
    // reset.
    static bool hasSliceArrays(const Sprite& sprite)
    {
        return sprite._trianglesVertex != nullptr || sprite._trianglesIndex != nullptr;
    }
};

} // namespace engine

namespace {

using bqtest::rgba;
using engine::Rect;
using engine::Size;
using engine::Sprite;
using engine::SpriteFrame;
using engine::SpriteTestAccess;
using engine::Texture2D;
using engine::Vec2;
using Mode = engine::Sprite::RenderMode;

using namespace bqtest::texels;

// Compares x and y and leaves z out. The label is printed on failure, to tell apart several calls
// in one test.
void expectCorner(const engine::V3F_C4B_T2F& corner, float x, float y, const char* label)
{
    EXPECT_FLOAT_EQ(corner.vertices.x, x) << label;
    EXPECT_FLOAT_EQ(corner.vertices.y, y) << label;
}

class SpriteTest : public bqtest::SpriteFixture {
protected:
    // Image rows top first: red | green over blue | yellow.
    Texture2D* quadrants() { return texture(2, 2, {kRed, kGreen, kBlue, kYellow}, "quadrants"); }

    // A sprite drawn from its bottom left corner at (x, y), scaled.
    static Sprite* placed(Sprite* sprite, float x, float y, float scale = 1.0f)
    {
        // With the anchor at the bottom left corner, scaling grows the sprite to the right and up,
        // and (x, y) stays its lowest left pixel.
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(x, y);
        sprite->setScale(scale);
        return sprite;
    }
};

TEST_F(SpriteTest, TrimmedFrameSitsAtItsOffsetAndMirrorsIt)
{
    Texture2D* red = texture(16, 16, std::vector<uint32_t>(256, kRed), "red");
    // Untrimmed 20 x 20, trimmed rectangle 12 x 8 whose centre lies 2 right of and 1 below the image centre.
    SpriteFrame* frame = SpriteFrame::createWithTexture(red, Rect(0, 0, 12, 8), false, Vec2(2, -1), Size(20, 20));
    struct Case {
        bool flipped;
        float left;
    };
    // The left edge is (20 - 12) / 2 + 2 = 6. Mirroring turns the offset of 2 into -2, which gives
    // 4 - 2 = 2. The bottom edge is (20 - 8) / 2 - 1 = 5 in both cases.
    for (const Case& c : {Case{false, 6}, Case{true, 2}}) {
        glClear(GL_COLOR_BUFFER_BIT);
        Sprite* sprite = placed(Sprite::createWithSpriteFrame(frame), 10, 10);
        ASSERT_NE(sprite, nullptr);
        sprite->setFlippedX(c.flipped);
        EXPECT_TRUE(sprite->getContentSize().equals(Size(20, 20)));
        EXPECT_TRUE(SpriteTestAccess::offsetPosition(*sprite).equals(Vec2(c.left, 5)));
        expectCorner(sprite->getQuad().bl, c.left, 5, "bottom left");
        expectCorner(sprite->getQuad().tr, c.left + 12, 13, "top right");

        draw(sprite);
        // Unflipped, the red box covers columns 16 to 27 and rows 15 to 22. The first two samples
        // are opposite corners of the box, and the other four lie one pixel outside each side.
        const int x0 = 10 + int(c.left);
        EXPECT_EQ(pixel(x0, 15), kRed) << c.flipped;
        EXPECT_EQ(pixel(x0 + 11, 22), kRed) << c.flipped;
        EXPECT_EQ(pixel(x0 - 1, 18), kClear) << c.flipped;
        EXPECT_EQ(pixel(x0 + 12, 18), kClear) << c.flipped;
        EXPECT_EQ(pixel(x0 + 5, 14), kClear) << c.flipped;
        EXPECT_EQ(pixel(x0 + 5, 23), kClear) << c.flipped;
    }
}

TEST_F(SpriteTest, RotatedFrameReadsItsQuarterTurnedRectangleUpright)
{
    // 8 x 4 texels, rows top first: red | green over blue | yellow, each block 4 x 2.
    std::vector<uint32_t> texels;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) texels.push_back(y < 2 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kYellow));
    }
    Texture2D* tex = texture(8, 4, texels, "turned");
    // The sprite is 4 wide and 8 high; in the texture its rectangle lies 8 wide and 4 high.
    SpriteFrame* frame = SpriteFrame::createWithTexture(tex, Rect(0, 0, 4, 8), true, Vec2(), Size(4, 8));
    Sprite* sprite = placed(Sprite::createWithSpriteFrame(frame), 0, 0, 4);
    ASSERT_NE(sprite, nullptr);
    const engine::V3F_C4B_T2F_Quad& quad = sprite->getQuad();
    // Texture coordinates run from the top left texel. On an upright frame the bottom left corner
    // would have v = 1; here it is (0, 0), because the texture's left end is the sprite's bottom.
    EXPECT_FLOAT_EQ(quad.bl.texCoords.u, 0);
    EXPECT_FLOAT_EQ(quad.bl.texCoords.v, 0);
    EXPECT_FLOAT_EQ(quad.tr.texCoords.u, 1);
    EXPECT_FLOAT_EQ(quad.tr.texCoords.v, 1);
    expectCorner(quad.tr, 4, 8, "top right");

    draw(sprite);
    // The texture's left end runs up the sprite, its top row down the sprite's left side.
    EXPECT_EQ(pixel(4, 8), kRed);
    EXPECT_EQ(pixel(12, 8), kBlue);
    EXPECT_EQ(pixel(4, 24), kGreen);
    EXPECT_EQ(pixel(12, 24), kYellow);
    EXPECT_EQ(pixel(17, 8), kClear);
    EXPECT_EQ(pixel(4, 33), kClear);
}

TEST_F(SpriteTest, FlipsMirrorTheTextureWithoutMovingTheSprite)
{
    struct Case {
        bool flipX;
        bool flipY;
        uint32_t bottomLeft, bottomRight, topLeft, topRight;
    };
    // The colours follow from the image's rows: blue and yellow are at the bottom when unflipped.
    // A flip in x swaps left with right, a flip in y swaps bottom with top.
    const Case cases[] = {
        {false, false, kBlue, kYellow, kRed, kGreen},
        {true, false, kYellow, kBlue, kGreen, kRed},
        {false, true, kRed, kGreen, kBlue, kYellow},
        {true, true, kGreen, kRed, kYellow, kBlue},
    };
    for (const Case& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        Sprite* sprite = placed(Sprite::createWithTexture(quadrants()), 8, 8, 8);
        ASSERT_NE(sprite, nullptr);
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        EXPECT_EQ(sprite->isFlippedX(), c.flipX);
        draw(sprite);
        const std::string label = std::to_string(c.flipX) + "," + std::to_string(c.flipY);
        // At scale 8 the sprite covers pixels 8 to 23 both ways. Each texel is 8 pixels wide, so
        // 12 and 20 are the middles of the texels, while 7 and 24 lie just outside. Those two stay
        // clear whichever flip is set.
        EXPECT_EQ(pixel(12, 12), c.bottomLeft) << label;
        EXPECT_EQ(pixel(20, 12), c.bottomRight) << label;
        EXPECT_EQ(pixel(12, 20), c.topLeft) << label;
        EXPECT_EQ(pixel(20, 20), c.topRight) << label;
        EXPECT_EQ(pixel(7, 12), kClear) << label;
        EXPECT_EQ(pixel(24, 20), kClear) << label;
    }
}

TEST_F(SpriteTest, FlippingTwiceToTheSameValueFlipsOnce)
{
    class CountingSprite : public Sprite {
    public:
        int flips = 0;

    protected:
        // Counts the calls and still does the real flip, so the sprite's state stays consistent
        // with its flag.
        void flipX() override
        {
            ++flips;
            Sprite::flipX();
        }
    };
    // Made with new, so the test owns the reference and gives it back with release() at the end.
    auto* sprite = new CountingSprite();
    ASSERT_TRUE(sprite->init());
    sprite->setFlippedX(true);
    sprite->setFlippedX(true);
    EXPECT_EQ(sprite->flips, 1);
    sprite->setFlippedX(false);
    EXPECT_EQ(sprite->flips, 2);
    sprite->release();
}

// 6 x 6 texels: 2 x 2 corners red, green (top) and blue, yellow (bottom), grey edges, white centre.
std::vector<uint32_t> nineSliceTexels()
{
    std::vector<uint32_t> texels;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            // Block numbers from 0 to 2: x = 3 gives column 1, the middle one.
            const int col = x / 2, row = y / 2;
            uint32_t colour = kGrey;
            if (col == 1 && row == 1) colour = kWhite;
            // Just the four corner blocks get here. A block with one of its two numbers equal to 1
            // is an edge and keeps the grey set above.
            if (col != 1 && row != 1) colour = row == 0 ? (col == 0 ? kRed : kGreen) : (col == 0 ? kBlue : kYellow);
            texels.push_back(colour);
        }
    }
    return texels;
}

// The same image stored a quarter turn, as a sheet keeps a rotated frame: texel (x, y) holds image pixel
// (y, 5 - x).
std::vector<uint32_t> turnedNineSliceTexels()
{
    const std::vector<uint32_t> upright = nineSliceTexels();
    std::vector<uint32_t> texels;
    for (int y = 0; y < 6; ++y) {
        // The index is row times 6 plus column. Texel (0, 0) reads row 5, column 0, which is the
        // blue bottom left corner, and texel (5, 0) reads row 0, column 0, the red top left one.
        // The texture's left end therefore holds the image's bottom.
        for (int x = 0; x < 6; ++x) texels.push_back(upright[size_t((5 - x) * 6 + y)]);
    }
    return texels;
}

TEST_F(SpriteTest, NineSliceStretchedToTwiceItsSizeKeepsItsCorners)
{
    // The upright and the turned texture must give the same mesh and the same picture, so both go
    // through the same checks.
    for (bool rotated : {false, true}) {
        glClear(GL_COLOR_BUFFER_BIT);
        Texture2D* tex = rotated ? texture(6, 6, turnedNineSliceTexels(), "turned nine")
                                 : texture(6, 6, nineSliceTexels(), "nine");
        Sprite* sprite = Sprite::createWithSpriteFrame(
            SpriteFrame::createWithTexture(tex, Rect(0, 0, 6, 6), rotated, Vec2(), Size(6, 6)));
        ASSERT_NE(sprite, nullptr);
        sprite->setCenterRectNormalized(Rect(1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 1 / 3.0f));
        ASSERT_EQ(SpriteTestAccess::mode(*sprite), Mode::SLICE9);
        sprite->setContentSize(Size(12, 12));
        // The borders take 2 + 2 of the 12 units, which leaves 8 for a centre that was 2 wide: a
        // factor of 4.
        EXPECT_NEAR(SpriteTestAccess::stretchFactor(*sprite).x, 4.0f, 1e-4);
        const engine::PolygonInfo& mesh = sprite->getPolygonInfo();
        // These are assertions that stop the test, because the loop below reads sixteen vertices.
        // Four columns by four rows give 16 vertices, and nine slices of two triangles give 9 * 6
        // = 54 indices.
        ASSERT_EQ(mesh.triangles.vertCount, 16);
        ASSERT_EQ(mesh.triangles.indexCount, 54);
        const float columns[] = {0, 2, 10, 12};
        for (int i = 0; i < 16; ++i) {
            // Vertices run along each row from the left, rows from the bottom. Vertex 6 is in
            // column 2 and row 1, so it lies at (10, 2).
            EXPECT_NEAR(mesh.triangles.verts[i].vertices.x, columns[i % 4], 1e-4) << i;
            EXPECT_NEAR(mesh.triangles.verts[i].vertices.y, columns[i / 4], 1e-4) << i;
        }

        draw(placed(sprite, 8, 8, 2));
        // Corners stay 2 x 2 texels (4 x 4 pixels at scale 2); edges and centre take the rest.
        EXPECT_EQ(pixel(9, 9), kBlue) << rotated;
        EXPECT_EQ(pixel(11, 11), kBlue) << rotated;
        EXPECT_EQ(pixel(13, 9), kGrey) << rotated;
        EXPECT_EQ(pixel(9, 13), kGrey) << rotated;
        EXPECT_EQ(pixel(30, 9), kYellow) << rotated;
        EXPECT_EQ(pixel(9, 30), kRed) << rotated;
        EXPECT_EQ(pixel(28, 31), kGreen) << rotated;
        EXPECT_EQ(pixel(27, 31), kGrey) << rotated;
        EXPECT_EQ(pixel(20, 20), kWhite) << rotated;
        EXPECT_EQ(pixel(32, 20), kClear) << rotated;
    }
}

TEST_F(SpriteTest, NarrowNineSliceGivesEachSideHalfTheWidth)
{
    Sprite* sprite = Sprite::createWithTexture(texture(6, 6, nineSliceTexels(), "nine"));
    sprite->setCenterRectNormalized(Rect(1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 1 / 3.0f));
    // The two borders need 2 + 2 = 4, more than the width of 3. Nothing is left for the centre, so
    // its factor is 0, and both middle columns meet at 3 / 2 = 1.5. The height is left at its
    // natural 6.
    sprite->setContentSize(Size(3, 6));
    EXPECT_EQ(SpriteTestAccess::stretchFactor(*sprite).x, 0.0f);
    const float columns[] = {0, 1.5f, 1.5f, 3};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(sprite->getPolygonInfo().triangles.verts[i].vertices.x, columns[i], 1e-4);

    // A centre that covers the whole sprite leaves no borders to keep, so the sprite goes back to
    // a plain quad of four vertices and gives up the slice arrays.
    sprite->setCenterRectNormalized(Rect(0, 0, 1, 1));
    EXPECT_EQ(SpriteTestAccess::mode(*sprite), Mode::QUAD);
    EXPECT_FALSE(SpriteTestAccess::hasSliceArrays(*sprite));
    EXPECT_EQ(sprite->getPolygonInfo().triangles.vertCount, 4);
}

TEST_F(SpriteTest, StretchingScalesTheQuadAndDisabledStretchingCentresIt)
{
    Sprite* sprite = Sprite::createWithTexture(quadrants(), Rect(0, 0, 2, 2));
    sprite->setContentSize(Size(4, 4));
    EXPECT_TRUE(SpriteTestAccess::stretchFactor(*sprite).equals(Vec2(2, 2)));
    expectCorner(sprite->getQuad().tr, 4, 4, "stretched");
    // Without stretching, the quad keeps its natural size of 2 inside the content size of 4. The
    // margin is (4 - 2) / 2 = 1 on each side, so it runs from 1 to 3.
    sprite->setStretchEnabled(false);
    expectCorner(sprite->getQuad().bl, 1, 1, "centred");
    expectCorner(sprite->getQuad().tr, 3, 3, "centred");
}

TEST_F(SpriteTest, SpriteWithoutTextureDrawsTheWhiteFallback)
{
    // The rectangle gives the sprite a size even though no texture is passed. Two units at scale 5
    // cover pixels 20 to 29, and the samples at 19 and 30 lie just outside.
    Sprite* sprite = placed(Sprite::createWithTexture(nullptr, Rect(0, 0, 2, 2)), 20, 20, 5);
    ASSERT_NE(sprite, nullptr);
    Texture2D* white = sprite->getTexture();
    ASSERT_NE(white, nullptr);
    // The fallback texture is found in the cache under this key, and it is the same object that
    // the sprite holds.
    EXPECT_EQ(director->getTextureCache()->getTextureForKey("/en_2x2_white_image"), white);
    EXPECT_EQ(white->getPixelsWide(), 2);
    draw(sprite);
    EXPECT_EQ(pixel(21, 21), kWhite);
    EXPECT_EQ(pixel(29, 29), kWhite);
    EXPECT_EQ(pixel(19, 25), kClear);
    EXPECT_EQ(pixel(30, 25), kClear);

    // The fallback is white so the sprite's colour shows through unchanged.
    glClear(GL_COLOR_BUFFER_BIT);
    sprite->setColor(engine::RGBByteColor(255, 0, 0));
    draw(sprite);
    EXPECT_EQ(pixel(25, 25), kRed);
}

TEST_F(SpriteTest, EmptySpriteHasTheWhiteTextureAndNoSize)
{
    Sprite* sprite = Sprite::create();
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getTexture()->getPixelsWide(), 2);
    EXPECT_TRUE(sprite->getContentSize().equals(Size::ZERO));
    draw(placed(sprite, 10, 10, 10));
    // Samples every fourth pixel in both directions over the whole target. The assertion stops at
    // the first coloured one, so a failure does not print hundreds of lines.
    for (int y = 0; y < kHeight; y += 4) {
        for (int x = 0; x < kWidth; x += 4) ASSERT_EQ(pixel(x, y), kClear) << x << "," << y;
    }
}

// A sprite whose corners all meet covers no pixel: it queues no draw, and draws again once it has a size.
TEST_F(SpriteTest, OnlySpritesThatCoverPixelsQueueADraw)
{
    Sprite* emptied = Sprite::createWithTexture(quadrants());
    ASSERT_NE(emptied, nullptr);
    // The sprite had the texture's size when it was created; the empty rectangle takes that away
    // while the texture stays.
    emptied->setTextureRect(Rect::ZERO);
    Sprite* filled = Sprite::create();
    ASSERT_NE(filled, nullptr);
    filled->setTexture(quadrants());
    // This call gives the sprite its size. It was created empty, and the rectangle must be set for
    // its corners to move apart.
    filled->setTextureRect(Rect(0, 0, 2, 2));
    const struct {
        const char* label;
        Sprite* sprite;
        int64_t batches;
        uint32_t centre;
    } cases[] = {
        {"empty", Sprite::create(), 0, kClear},
        {"textured", Sprite::createWithTexture(quadrants()), 1, kBlue},
        {"emptied", emptied, 0, kClear},
        {"empty, then given a size", filled, 1, kBlue},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.sprite, nullptr) << c.label;
        glClear(GL_COLOR_BUFFER_BIT);
        // Resets the counter, so the batches read below belong to this one draw.
        renderer->clearDrawStats();
        draw(placed(c.sprite, 10, 10, 10));
        EXPECT_EQ(renderer->getDrawnBatches(), c.batches) << c.label;
        // The 2 x 2 sprites cover pixels 10 to 29 at scale 10. Pixel (14, 14) falls in the bottom
        // left texel, pixels 10 to 19, which is blue.
        EXPECT_EQ(pixel(14, 14), c.centre) << c.label;
    }
}

TEST_F(SpriteTest, PolygonFrameDrawsItsMeshAndMirrorsIt)
{
    Texture2D* red = texture(16, 16, std::vector<uint32_t>(256, kRed), "red");
    SpriteFrame* frame = SpriteFrame::createWithTexture(red, Rect(0, 0, 16, 16), false, Vec2(), Size(16, 16));
    // The triangle below the diagonal from the bottom left to the top right.
    engine::V3F_C4B_T2F verts[3] = {};
    const float corners[3][2] = {{0, 0}, {16, 0}, {16, 16}};
    for (int i = 0; i < 3; ++i) {
        verts[i].vertices = engine::Vec3(corners[i][0], corners[i][1], 0);
        // The vertical coordinate is turned over, because vertices count up from the bottom and
        // texture rows count down from the top: y = 16 gives v = 0.
        verts[i].texCoords = engine::Tex2F(corners[i][0] / 16, 1 - corners[i][1] / 16);
    }
    unsigned short indices[3] = {0, 1, 2};
    engine::PolygonInfo info;
    info.setTriangles({verts, indices, 3, 3});
    // The mesh must be on the frame before the sprite is made from it, since the frame is what
    // puts the sprite in polygon mode.
    frame->setPolygonInfo(info);

    Sprite* sprite = placed(Sprite::createWithSpriteFrame(frame), 0, 0, 2);
    ASSERT_EQ(SpriteTestAccess::mode(*sprite), Mode::POLYGON);
    draw(sprite);
    // At scale 2, pixel (28, 20) is the point (14, 10), where x is greater than y, so it is inside
    // the triangle. Pixel (4, 20) is (2, 10), on the other side of the diagonal.
    EXPECT_EQ(pixel(28, 20), kRed);
    EXPECT_EQ(pixel(4, 20), kClear);

    // Mirroring maps x to 16 - x, so the first vertex moves from 0 to 16 and the two samples below
    // change places.
    sprite->setFlippedX(true);
    EXPECT_FLOAT_EQ(sprite->getPolygonInfo().triangles.verts[0].vertices.x, 16);
    glClear(GL_COLOR_BUFFER_BIT);
    draw(sprite);
    EXPECT_EQ(pixel(4, 20), kRed);
    EXPECT_EQ(pixel(28, 20), kClear);

    sprite->setFlippedX(false);
    EXPECT_FLOAT_EQ(sprite->getPolygonInfo().triangles.verts[0].vertices.x, 0);

    // A later frame without a mesh is drawn as a quad, not with the old polygon.
    sprite->setSpriteFrame(SpriteFrame::createWithTexture(red, Rect(0, 0, 4, 4), false, Vec2(), Size(4, 4)));
    EXPECT_EQ(SpriteTestAccess::mode(*sprite), Mode::QUAD);
    EXPECT_EQ(sprite->getPolygonInfo().triangles.vertCount, 4);
    expectCorner(sprite->getQuad().tr, 4, 4, "quad frame");
}

TEST_F(SpriteTest, TransformChangesMarkTheSpriteSubtreeOnceAndHiddenParentsHideChildren)
{
    Sprite* parent = Sprite::createWithTexture(quadrants());
    Sprite* child = Sprite::createWithTexture(quadrants());
    parent->addChild(child);
    // Clears the marks left by creating the sprites and adding the child. Without this clean
    // start, the checks after setPosition would prove nothing.
    parent->updateTransform();
    ASSERT_FALSE(parent->isDirty());
    ASSERT_FALSE(child->isDirty());

    parent->setPosition(5, 5);
    EXPECT_TRUE(parent->isDirty());
    EXPECT_TRUE(SpriteTestAccess::recursiveDirty(*parent));
    EXPECT_TRUE(child->isDirty());
    // Already marked: a second change does not walk the subtree again.
    child->setDirty(false);
    // The parent still carries its recursive mark from setPosition. The child's own mark was
    // cleared by hand, so it would be set again if this change went down the subtree.
    parent->setRotation(10);
    EXPECT_FALSE(child->isDirty());

    // Marks the child again so that updateTransform has work to do on it. The update must pass the
    // parent's hidden state down and clear the mark.
    child->setDirty(true);
    parent->setVisible(false);
    parent->updateTransform();
    EXPECT_TRUE(SpriteTestAccess::shouldBeHidden(*parent));
    EXPECT_TRUE(SpriteTestAccess::shouldBeHidden(*child));
    EXPECT_FALSE(child->isDirty());
    // Two opposite corners at the origin leave the hidden child's quad without area.
    for (const auto* corner : {&child->getQuad().bl, &child->getQuad().tr}) expectCorner(*corner, 0, 0, "hidden");
}

TEST_F(SpriteTest, CreationFromFilesAndFrameNames)
{
    asset("img.png", bqtest::solidPng(6, 4));
    Sprite* sprite = Sprite::create("img.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(6, 4)));
    EXPECT_EQ(Sprite::create(""), nullptr);
    EXPECT_EQ(Sprite::create("missing.png"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);

    // The same name is looked up again after the sheet is loaded. This first null shows that the
    // later success comes from the sheet.
    EXPECT_EQ(Sprite::createWithSpriteFrameName("hero"), nullptr);
    // The sheet holds one untrimmed 3 x 2 frame cut from the image written above. "hero" is an
    // alias of "hero.png", so a sprite made by the alias must hold the very frame found under the
    // full name.
    asset("a.plist",
          "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict><key>hero.png</key><dict>"
          "<key>spriteSize</key><string>{3,2}</string><key>spriteSourceSize</key><string>{3,2}</string>"
          "<key>spriteOffset</key><string>{0,0}</string><key>textureRect</key><string>{{1,1},{3,2}}</string>"
          "<key>aliases</key><array><string>hero</string></array></dict></dict>"
          "<key>metadata</key><dict><key>format</key><integer>3</integer>"
          "<key>textureFileName</key><string>img.png</string></dict></dict></plist>");
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("a.plist");
    Sprite* hero = Sprite::createWithSpriteFrameName("hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(hero->getContentSize().equals(Size(3, 2)));
    EXPECT_EQ(hero->getSpriteFrame(), engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("hero.png"));
    EXPECT_TRUE(hero->isFrameDisplayed(hero->getSpriteFrame()));
    // The texture's name is given out at run time, so it is read from the sprite and not written
    // as a fixed number.
    EXPECT_EQ(hero->getDescription(),
              "<Sprite | Tag = -1, TextureID = " + std::to_string(hero->getTexture()->getName()) + ">");
}

// Missing art is found from the log, once per frame name however often it is asked for.
TEST_F(SpriteTest, AFrameNoSheetHoldsIsLoggedOnceAsAWarning)
{
    // Starts before the first lookup so that no warning is missed. finish() hands over the text
    // collected up to that point, and the checks run on it afterwards.
    bqtest::CaptureStdout out;
    EXPECT_EQ(Sprite::createWithSpriteFrameName("nowhere_0001.png"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("nowhere_0001.png"), nullptr);
    Sprite* empty = Sprite::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->initWithSpriteFrameName("nowhere_0002.png"));
    const std::string log = out.finish();
    const std::string first = "WARNING: Sprite: no sprite frame \"nowhere_0001.png\"";
    // Must stop the test when the warning is missing. The next search starts one past the first
    // hit, and npos + 1 wraps to 0, which would search from the beginning again.
    ASSERT_NE(log.find(first), std::string::npos) << log;
    EXPECT_EQ(log.find(first, log.find(first) + 1), std::string::npos) << "once\n" << log;
    EXPECT_NE(log.find("WARNING: Sprite: no sprite frame \"nowhere_0002.png\""), std::string::npos) << log;
}

TEST_F(SpriteTest, TheShapesSheetDrawsItsRotatedAndTrimmedFrames)
{
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(BQ_TEST_FIXTURES "sprites/shapes.plist");
    Sprite* bar = Sprite::createWithSpriteFrameName("blue_bar.png");
    Sprite* disc = Sprite::createWithSpriteFrameName("green_disc.png");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(disc, nullptr);
    // Both sizes are those of the upright, untrimmed images, whatever the frames' layout in the
    // sheet.
    EXPECT_TRUE(bar->getContentSize().equals(Size(8, 16)));
    EXPECT_TRUE(disc->getContentSize().equals(Size(24, 24)));
    // The disc's 14 x 14 box sits 3 right of and 2 above the centre of its 24 x 24 image.
    EXPECT_TRUE(SpriteTestAccess::offsetPosition(*disc).equals(Vec2(8, 7)));

    draw(placed(bar, 4, 4));
    draw(placed(disc, 24, 4));
    // The bar covers columns 4 to 11 and rows 4 to 19. Its yellow must appear low and its blue
    // high, which shows that the rotated frame was turned the right way up.
    EXPECT_EQ(pixel(8, 7), rgba(240, 220, 40));
    EXPECT_EQ(pixel(8, 16), rgba(40, 80, 220));
    EXPECT_EQ(pixel(13, 12), kClear);
    // Position plus offset plus half the box of 14 is the middle of the disc. The next sample is 2
    // in from the image's corner, inside the trimmed margin, and stays clear.
    EXPECT_EQ(pixel(24 + 8 + 7, 4 + 7 + 7), rgba(40, 200, 60));
    EXPECT_EQ(pixel(24 + 2, 4 + 2), kClear);
}

// A sprite's quad may wait to be written until it is read: a sprite read after every change and one read only at
// the end of the same changes end with the same quad, offset, mesh and picture.
TEST_F(SpriteTest, AQuadReadOnlyAtTheEndIsTheQuadReadAfterEveryChange)
{
    Texture2D* red = texture(16, 16, std::vector<uint32_t>(256, kRed), "red");
    Texture2D* other = quadrants();
    SpriteFrame* trimmed = SpriteFrame::createWithTexture(red, Rect(0, 0, 12, 8), false, Vec2(2, -1), Size(20, 20));
    SpriteFrame* rotated = SpriteFrame::createWithTexture(red, Rect(2, 2, 6, 10), true, Vec2(-1, 1), Size(12, 8));
    SpriteFrame* plain = SpriteFrame::createWithTexture(red, Rect(4, 0, 8, 8), false, Vec2(), Size(8, 8));
    using Step = std::function<void(Sprite*)>;
    // Wraps a frame change as a step, so that it can stand in the same list as the other changes.
    const auto frame = [](SpriteFrame* f) { return Step([f](Sprite* s) { s->setSpriteFrame(f); }); };
    // Each list mixes changes that affect one another: flips before a new frame, a size set while
    // stretching is on and then turned off, or slices set up and dropped again before the next
    // frame.
    const std::vector<std::pair<const char*, std::vector<Step>>> cases = {
        {"frames", {frame(trimmed), frame(rotated), frame(plain), frame(trimmed)}},
        {"flips", {frame(trimmed), [](Sprite* s) { s->setFlippedX(true); }, [](Sprite* s) { s->setFlippedY(true); },
                   frame(rotated)}},
        {"texture after a rectangle", {frame(rotated), [other](Sprite* s) { s->setTexture(other); }}},
        {"size and stretch", {frame(trimmed), [](Sprite* s) { s->setContentSize(Size(40, 30)); },
                              [](Sprite* s) { s->setStretchEnabled(false); }}},
        {"nine slices and back", {frame(plain), [](Sprite* s) { s->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.5f, 0.5f)); },
                                  [](Sprite* s) { s->setContentSize(Size(20, 20)); },
                                  [](Sprite* s) { s->setCenterRectNormalized(Rect(0, 0, 1, 1)); }, frame(trimmed)}},
    };
    // Clears first so that one sprite's picture does not show through the other's. The largest
    // sprite is 40 x 30 at (4, 4), so it ends at column 43 and fits in the 48 x 48 pixels read.
    const auto picture = [this](Sprite* sprite) {
        glClear(GL_COLOR_BUFFER_BIT);
        draw(sprite);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) pixels.push_back(pixel(x, y));
        }
        return pixels;
    };
    for (const auto& [name, steps] : cases) {
        Sprite* eager = placed(Sprite::createWithSpriteFrame(plain), 4, 4);
        Sprite* lazy = placed(Sprite::createWithSpriteFrame(plain), 4, 4);
        ASSERT_NE(eager, nullptr);
        ASSERT_NE(lazy, nullptr);
        for (const Step& step : steps) {
            step(eager);
            // The result is not needed; the call makes this sprite write its quad after every
            // step. The other one carries all its changes until the comparison below.
            eager->getQuad();
            step(lazy);
        }
        const engine::V3F_C4B_T2F_Quad& lazyQuad = lazy->getQuad();
        // Compares bytes, so positions, colours and texture coordinates must match exactly, with
        // no tolerance for rounding.
        EXPECT_EQ(std::memcmp(&lazyQuad, &eager->getQuad(), sizeof lazyQuad), 0) << name;
        EXPECT_TRUE(SpriteTestAccess::offsetPosition(*lazy).equals(SpriteTestAccess::offsetPosition(*eager))) << name;
        EXPECT_EQ(lazy->getPolygonInfo().triangles.vertCount, eager->getPolygonInfo().triangles.vertCount) << name;
        EXPECT_EQ(picture(lazy), picture(eager)) << name;
    }
}

TEST_F(SpriteTest, ColourOpacityAndBlendFollowTheTexturesAlpha)
{
    // Raw pixels are not premultiplied: plain alpha blending, colours left alone by the opacity.
    Sprite* sprite = Sprite::createWithTexture(quadrants());
    EXPECT_EQ(sprite->getBlendFunc(), engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(sprite->isOpacityModifyRGB());
    sprite->setOpacity(128);
    const engine::RGBAByteColor plain = sprite->getQuad().tl.colors;
    EXPECT_EQ(plain.r, 255);
    EXPECT_EQ(plain.a, 128);

    // From here the opacity is multiplied into the colour: 255 * 128 / 255 = 128. Before, red
    // stayed 255 and just the alpha changed.
    sprite->setOpacityModifyRGB(true);
    for (const auto* corner : {&sprite->getQuad().bl, &sprite->getQuad().tr}) {
        EXPECT_EQ(corner->colors.r, 128);
        EXPECT_EQ(corner->colors.a, 128);
    }
}

TEST_F(SpriteTest, WithoutAFrameTheSpriteDescribesWhatItShowsInPixels)
{
    // With two pixels to a point, the 2 x 2 texture is 1 x 1 in points. The rectangle below is its
    // right half: x = 0.5 becomes pixel 1, and the size 0.5 x 1 becomes 1 x 2.
    director->setContentScaleFactor(2.0f);
    Sprite* sprite = Sprite::createWithTexture(quadrants(), Rect(0.5f, 0, 0.5f, 1));
    // The sprite was made from a texture, so the frame returned here describes its current texture
    // and rectangle.
    SpriteFrame* frame = sprite->getSpriteFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->getRectInPixels().equals(Rect(1, 0, 1, 2)));
    EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(Size(1, 2)));
    EXPECT_EQ(frame->getTexture(), sprite->getTexture());
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    // Texture coordinates use pixels: the right texel column of the 2 x 2 texture.
    EXPECT_FLOAT_EQ(sprite->getQuad().bl.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(sprite->getQuad().br.texCoords.u, 1.0f);
}

TEST_F(SpriteTest, PolygonInitialiserTakesTheMeshAndItsSize)
{
    class PolygonSprite : public Sprite {};
    asset("img.png", bqtest::solidPng(8, 8));
    engine::V3F_C4B_T2F verts[3] = {};
    verts[1].vertices = engine::Vec3(8, 0, 0);
    unsigned short indices[3] = {0, 1, 2};
    engine::PolygonInfo info;
    info.setTriangles({verts, indices, 3, 3});
    // Lower than the 8 x 8 image on purpose: a content size of 8 x 6 can then have come from this
    // rectangle and not from the file.
    info.rect = Rect(0, 0, 8, 6);
    info.filename = "img.png";

    auto* sprite = new PolygonSprite();
    ASSERT_TRUE(sprite->initWithPolygon(info));
    EXPECT_EQ(SpriteTestAccess::mode(*sprite), Mode::POLYGON);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(8, 6)));
    ASSERT_EQ(sprite->getPolygonInfo().triangles.vertCount, 3);
    // The sprite must hold its own copy of the vertices, so that its mesh does not depend on the
    // caller's local array. The next check shows that the values came along.
    EXPECT_NE(sprite->getPolygonInfo().triangles.verts, verts);
    EXPECT_FLOAT_EQ(sprite->getPolygonInfo().triangles.verts[1].vertices.x, 8);
    info.filename = "missing.png";
    EXPECT_FALSE(sprite->initWithPolygon(info));
    sprite->release();
}

} // namespace
