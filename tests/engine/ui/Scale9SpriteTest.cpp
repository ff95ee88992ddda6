// The nine-slice sprite: cap insets to centre rectangles, slice geometry, pixels, nine-patch files, modes, copies.
#include "engine/ui/Scale9Sprite.h"

#include "engine/foundation/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/SpriteFrame.h"
#include "tests/engine/scene/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {
namespace ui {

// Checks nine-slice sprites at three levels: stored insets and render mode, the vertex grid, and
// pixels drawn and read back. A test builds a texture and frame through the fixture, initialises
// an empty sprite with an inset rectangle, and then changes its size, mode or state. The inset
// rectangle marks the stretchable centre, measured from the image's top left corner, and the
// sprite turns it into distances from the four edges. An initialiser has to succeed before the
// geometry is read, because a fresh sprite is a plain quad.
class Scale9SpriteTestAccess {
public:
    static bool isPatch9(const Scale9Sprite& s) { return s._isPatch9; }
    // The Rect only carries four numbers: its width and height hold the right and bottom
    // distances, not a size. It must not be compared with getCenterRect(), which is a real
    // rectangle.
    static Rect insets(const Scale9Sprite& s)
    {
        return Rect(s._insetLeft, s._insetTop, s._insetRight, s._insetBottom);
    }
    static Sprite::RenderMode mode(const Scale9Sprite& s) { return s._renderMode; }
    static const Rect& textureRect(const Scale9Sprite& s) { return s._rect; }
};

} // namespace ui
} // namespace engine

namespace {

using engine::Rect;
using engine::Size;
using engine::SpriteFrame;
using engine::Vec2;
using engine::ui::Scale9Sprite;
using engine::ui::Scale9SpriteTestAccess;
using Mode = engine::Sprite::RenderMode;

using namespace bqtest::texels;
// The bytes are red, green, blue, alpha; the final FF makes each colour opaque.
constexpr uint32_t kCyan = 0x00FFFFFF, kMagenta = 0xFF00FFFF, kOrange = 0xFF8000FF;

// Each channel is widened before the shift, since a uint8_t is promoted to a signed int and 255 <<
// 24 does not fit in one. For example, (255, 128, 0) gives 0xFF8000FF.
uint32_t rgba(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | 0xFF; }

// 0xRRGGBBAA as the context reads an opaque texel back.
uint32_t opaque(uint32_t texel) { return rgba(uint8_t(texel >> 24), uint8_t(texel >> 16), uint8_t(texel >> 8)); }

// Allows for rounding in the inset arithmetic. A NaN in either rectangle makes a comparison false,
// so it counts as a mismatch.
bool rectNear(const Rect& a, const Rect& b)
{
    const float e = 1e-3f;
    return std::abs(a.origin.x - b.origin.x) < e && std::abs(a.origin.y - b.origin.y) < e &&
           std::abs(a.size.width - b.size.width) < e && std::abs(a.size.height - b.size.height) < e;
}

class Scale9SpriteTest : public bqtest::SpriteFixture {
protected:
    // A plain opaque square texture and a frame showing all of it.
    SpriteFrame* squareFrame(int side, const std::string& key)
    {
        engine::Texture2D* tex = texture(side, side, std::vector<uint32_t>(size_t(side * side), kWhite), key);
        // A failed texture is passed on as null, because ASSERT_ cannot be used in a function that
        // returns a pointer.
        if (tex == nullptr) return nullptr;
        // The original size equals the rectangle and the offset is zero, so nothing is trimmed and
        // insets apply to the texture rectangle as given.
        return SpriteFrame::createWithTexture(tex, Rect(0, 0, float(side), float(side)), false, Vec2(),
                                              Size(float(side), float(side)));
    }

    // Columns of the bottom row of the 4 x 4 slice grid, then rows of its left column.
    static std::vector<float> gridColumns(const Scale9Sprite* s)
    {
        std::vector<float> xs;
        // Vertices are stored row by row from the bottom, so the first four are the bottom row.
        // Only a sliced sprite has the 16 vertices this grid needs; a simple one has 4.
        for (int i = 0; i < 4; ++i) xs.push_back(s->getPolygonInfo().triangles.verts[i].vertices.x);
        return xs;
    }
    static std::vector<float> gridRows(const Scale9Sprite* s)
    {
        std::vector<float> ys;
        // Steps of four pick the left column: vertices 0, 4, 8 and 12.
        for (int i = 0; i < 4; ++i) ys.push_back(s->getPolygonInfo().triangles.verts[i * 4].vertices.y);
        return ys;
    }

    // A 6 x 6 texture whose 2 x 2 blocks each have their own colour, top-left block first, sliced one block in
    // from every edge, anchored at its bottom left corner and stretched to 12 x 12; null when it cannot be made.
    Scale9Sprite* blocksSprite()
    {
        const uint32_t blocks[9] = {kRed, kGreen, kBlue, kYellow, kCyan, kMagenta, kGrey, kOrange, kWhite};
        std::vector<uint32_t> texels;
        for (int y = 0; y < 6; ++y) {
            // Integer division maps a texel to its block: x = 5, y = 2 gives 1 * 3 + 2 = 5,
            // magenta. Row 0 is the top of the image.
            for (int x = 0; x < 6; ++x) texels.push_back(blocks[(y / 2) * 3 + x / 2]);
        }
        engine::Texture2D* tex = texture(6, 6, texels, "blocks");
        if (tex == nullptr) return nullptr;
        SpriteFrame* frame = SpriteFrame::createWithTexture(tex, Rect(0, 0, 6, 6), false, Vec2(), Size(6, 6));
        Scale9Sprite* sprite = Scale9Sprite::create();
        if (!sprite->initWithSpriteFrame(frame, Rect(2, 2, 2, 2))) return nullptr;
        // With the anchor at the corner and the position left at its default, pixel coordinates
        // read back are also sprite coordinates.
        sprite->setAnchorPoint(Vec2(0, 0));
        // The corners stay 2 wide, so the centre grows from 2 to 12 - 2 - 2 = 8 and covers pixels
        // 2 to 9.
        sprite->setPreferredSize(Size(12, 12));
        return sprite;
    }
};

TEST_F(Scale9SpriteTest, ZeroInsetsSliceAThirdFromEveryEdge)
{
    Scale9Sprite* sprite = Scale9Sprite::create();
    ASSERT_NE(sprite, nullptr);
    ASSERT_TRUE(sprite->initWithSpriteFrame(squareFrame(60, "sq60"), Rect::ZERO));
    EXPECT_EQ(Scale9SpriteTestAccess::mode(*sprite), Mode::SLICE9);
    // A third of 60 is 20, so the centre runs from 20 to 40 and leaves 20 on every side.
    EXPECT_TRUE(rectNear(sprite->getCenterRect(), Rect(20, 20, 20, 20)));
    EXPECT_TRUE(rectNear(Scale9SpriteTestAccess::insets(*sprite), Rect(20, 20, 20, 20)));
    EXPECT_FALSE(Scale9SpriteTestAccess::isPatch9(*sprite));
}

TEST_F(Scale9SpriteTest, StretchedSlicesKeepTheirCornersAndStretchTheCentre)
{
    Scale9Sprite* sprite = Scale9Sprite::create();
    ASSERT_TRUE(sprite->initWithSpriteFrame(squareFrame(60, "sq60"), Rect(10, 15, 30, 20)));
    // Left 10, top 15, right 20, bottom 25.
    EXPECT_TRUE(rectNear(Scale9SpriteTestAccess::insets(*sprite), Rect(10, 15, 20, 25)));
    sprite->setPreferredSize(Size(200, 100));
    EXPECT_TRUE(sprite->getContentSize().equals(Size(200, 100)));
    const std::vector<float> xs = gridColumns(sprite);
    const std::vector<float> ys = gridRows(sprite);
    // The fixed columns are 10 at the left and 20 at the right, so the third line is at 200 - 20 =
    // 180; for the rows it is at 100 - 15 = 85.
    const float expectedXs[4] = {0, 10, 180, 200};
    const float expectedYs[4] = {0, 25, 85, 100}; // bottom inset first: y is up
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(xs[size_t(i)], expectedXs[i], 1e-3) << i;
        EXPECT_NEAR(ys[size_t(i)], expectedYs[i], 1e-3) << i;
    }
}

TEST_F(Scale9SpriteTest, OversizedInsetsAreRepaired)
{
    Scale9Sprite* sprite = Scale9Sprite::create();
    ASSERT_TRUE(sprite->initWithSpriteFrame(squareFrame(60, "sq60"), Rect(10, 10, 200, 200)));
    // 10 + 200 runs past the 60 texels, so the size falls back to 1 while the origin is kept. The
    // far distances become 60 - 10 - 1 = 49.
    EXPECT_TRUE(rectNear(sprite->getCenterRect(), Rect(10, 10, 1, 1)));
    EXPECT_TRUE(rectNear(Scale9SpriteTestAccess::insets(*sprite), Rect(10, 10, 49, 49)));
    sprite->setCapInsets(Rect(70, 70, 5, 5));
    // An origin of 70 lies outside the image and falls back to 0; the size of 5 fits from there
    // and is kept.
    EXPECT_TRUE(rectNear(sprite->getCenterRect(), Rect(0, 0, 5, 5)));
}

TEST_F(Scale9SpriteTest, TrimmedFrameInsetsMoveIntoTheTrimmedRectangle)
{
    engine::Texture2D* tex = texture(80, 80, std::vector<uint32_t>(80 * 80, kWhite), "trim");
    ASSERT_NE(tex, nullptr);
    // The frame was 100 x 100 before trimming and keeps 80 x 80 with no offset, so 10 texels are
    // gone from each side.
    SpriteFrame* frame = SpriteFrame::createWithTexture(tex, Rect(0, 0, 80, 80), false, Vec2(), Size(100, 100));
    Scale9Sprite* sprite = Scale9Sprite::create();
    ASSERT_TRUE(sprite->initWithSpriteFrame(frame, Rect(30, 30, 40, 40)));
    // The centre rectangle is relative to the trimmed area: 30 - 10 = 20. The stored distances
    // stay in the untrimmed size, where 100 - 30 - 40 = 30.
    EXPECT_TRUE(rectNear(sprite->getCenterRect(), Rect(20, 20, 40, 40)));
    EXPECT_TRUE(rectNear(Scale9SpriteTestAccess::insets(*sprite), Rect(30, 30, 30, 30)));
}

TEST_F(Scale9SpriteTest, CornersKeepTheirPixelsWhenStretchedToTwiceTheSize)
{
    Scale9Sprite* sprite = blocksSprite();
    ASSERT_NE(sprite, nullptr);
    draw(sprite);
    // Screen y is up: the image's bottom row of blocks (grey, orange, white) is drawn at y 0.
    EXPECT_EQ(pixel(0, 0), opaque(kGrey));
    // The inner pixel of the 2 x 2 corner; a corner drawn too small would show another colour
    // here, and one drawn too large would fail at (2, 2) below.
    EXPECT_EQ(pixel(1, 1), opaque(kGrey));
    EXPECT_EQ(pixel(11, 0), opaque(kWhite));
    EXPECT_EQ(pixel(10, 1), opaque(kWhite));
    // y 11 is the top screen row and shows the image's first row of blocks, red at the left and
    // blue at the right.
    EXPECT_EQ(pixel(0, 11), opaque(kRed));
    EXPECT_EQ(pixel(1, 10), opaque(kRed));
    EXPECT_EQ(pixel(11, 11), opaque(kBlue));
    EXPECT_EQ(pixel(10, 10), opaque(kBlue));
    // Just inside the corners the stretched edges and centre begin.
    EXPECT_EQ(pixel(2, 2), opaque(kCyan));
    EXPECT_EQ(pixel(3, 3), opaque(kCyan));
    // The last pixel of the centre; the top right corner starts at 10.
    EXPECT_EQ(pixel(9, 9), opaque(kCyan));
    EXPECT_EQ(pixel(5, 0), opaque(kOrange));
    EXPECT_EQ(pixel(0, 5), opaque(kYellow));
    EXPECT_EQ(pixel(12, 12), 0u); // nothing outside
}

TEST_F(Scale9SpriteTest, SimpleModeStretchesEverythingAndSlicedRestores)
{
    Scale9Sprite* sprite = blocksSprite();
    ASSERT_NE(sprite, nullptr);

    sprite->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    EXPECT_EQ(Scale9SpriteTestAccess::mode(*sprite), Mode::QUAD);
    // One quad replaces the grid, so gridColumns and gridRows must not be used in this mode.
    EXPECT_EQ(sprite->getPolygonInfo().triangles.vertCount, 4);
    draw(sprite);
    // Every block doubles: the corner block now covers 4 x 4 pixels.
    EXPECT_EQ(pixel(3, 3), opaque(kGrey));
    // At double size the blocks cover pixels 0 to 3, 4 to 7 and 8 to 11. Sliced, both (3, 3) and
    // (8, 8) would be cyan, so these pixels tell the modes apart.
    EXPECT_EQ(pixel(8, 8), opaque(kBlue));
    EXPECT_EQ(pixel(5, 5), opaque(kCyan));
    // The distances stay stored while simple.
    EXPECT_TRUE(rectNear(Scale9SpriteTestAccess::insets(*sprite), Rect(2, 2, 2, 2)));

    sprite->setRenderingType(Scale9Sprite::RenderingType::SLICE);
    EXPECT_EQ(Scale9SpriteTestAccess::mode(*sprite), Mode::SLICE9);
    // Rebuilt from the stored distances: 6 - 2 - 2 = 2 in each direction.
    EXPECT_TRUE(rectNear(sprite->getCenterRect(), Rect(2, 2, 2, 2)));
    // Pixel (1, 1) is grey in both modes, so the old drawing has to be wiped for that check to
    // prove anything about the second draw.
    glClear(GL_COLOR_BUFFER_BIT);
    draw(sprite);
    EXPECT_EQ(pixel(3, 3), opaque(kCyan));
    EXPECT_EQ(pixel(1, 1), opaque(kGrey));
}

TEST_F(Scale9SpriteTest, SettingInsetsWhileSimpleOnlyStoresThem)
{
    Scale9Sprite* sprite = Scale9Sprite::create();
    ASSERT_TRUE(sprite->initWithSpriteFrame(squareFrame(60, "sq60"), Rect::ZERO));
    sprite->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    sprite->setCapInsets(Rect(5, 5, 10, 10));
    EXPECT_EQ(Scale9SpriteTestAccess::mode(*sprite), Mode::QUAD);
    // The distances are worked out even though no slicing takes place: 60 - 5 - 10 = 45 at the
    // right and bottom.
    EXPECT_TRUE(rectNear(Scale9SpriteTestAccess::insets(*sprite), Rect(5, 5, 45, 45)));
    sprite->updateCapInset(); // nothing while simple
    EXPECT_EQ(Scale9SpriteTestAccess::mode(*sprite), Mode::QUAD);
    sprite->setRenderingType(Scale9Sprite::RenderingType::SLICE);
    // Returning to slices applies what was stored: 60 - 5 - 45 = 10.
    EXPECT_TRUE(rectNear(sprite->getCenterRect(), Rect(5, 5, 10, 10)));
}

TEST_F(Scale9SpriteTest, Scale9DisabledShowsTheImageUnslicedAndUnstretched)
{
    Scale9Sprite* sprite = Scale9Sprite::create();
    ASSERT_TRUE(sprite->initWithSpriteFrame(squareFrame(60, "sq60"), Rect::ZERO));
    sprite->setScale9Enabled(false);
    EXPECT_EQ(Scale9SpriteTestAccess::mode(*sprite), Mode::QUAD);
    EXPECT_FALSE(sprite->isStretchEnabled());
    sprite->setScale9Enabled(true);
    EXPECT_EQ(Scale9SpriteTestAccess::mode(*sprite), Mode::SLICE9);
    EXPECT_TRUE(sprite->isStretchEnabled());
    // The slices come back as they were, without insets being passed again.
    EXPECT_TRUE(rectNear(sprite->getCenterRect(), Rect(20, 20, 20, 20)));
}

TEST_F(Scale9SpriteTest, NinePatchFileInsetsWinOverGivenOnes)
{
    // 18 x 18: the top row marks columns 5 to 9, the left column rows 6 to 11; the rest of the border is clear.
    const int side = 18;
    bqtest::Bytes pixels;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            uint8_t a = 255;
            // The top row is tested before the left column, so the shared corner (0, 0) follows
            // the column range and stays clear.
            if (y == 0) a = (x >= 5 && x <= 9) ? 255 : 0;
            else if (x == 0) a = (y >= 6 && y <= 11) ? 255 : 0;
            else if (y == side - 1 || x == side - 1) a = 0;
            // Four bytes per pixel, row by row from the top. Markers differ from the rest of the
            // border by their alpha of 255.
            pixels.insert(pixels.end(), {uint8_t(a == 255 && (x == 0 || y == 0) ? 0 : 90), 90, 90, a});
        }
    }
    asset("panel.9.png", bqtest::rgbaPng(side, side, pixels));
    Scale9Sprite* sprite = Scale9Sprite::create();
    ASSERT_TRUE(sprite->initWithFile(Rect(1, 1, 1, 1), "panel.9.png"));
    EXPECT_TRUE(Scale9SpriteTestAccess::isPatch9(*sprite));
    // The one-pixel border is cut away on every side.
    EXPECT_TRUE(rectNear(Scale9SpriteTestAccess::textureRect(*sprite), Rect(1, 1, 16, 16)));
    // 18 less one border pixel on each side leaves 16.
    EXPECT_TRUE(sprite->getContentSize().equals(Size(16, 16)));
    // The markers' insets (5, 6, 5, 6) apply; the given (1, 1, 1, 1) do not.
    EXPECT_TRUE(rectNear(Scale9SpriteTestAccess::insets(*sprite), Rect(5, 6, 6, 4)));
    // The marked runs give the size: 9 - 5 + 1 = 5 columns and 11 - 6 + 1 = 6 rows. In the
    // 16-pixel image that leaves 16 - 5 - 5 = 6 at the right and 16 - 6 - 6 = 4 at the bottom.
    EXPECT_TRUE(rectNear(sprite->getCenterRect(), Rect(5, 6, 5, 6)));

    // Later insets passed to an initialiser are ignored once the image proved a nine-patch.
    ASSERT_TRUE(sprite->initWithFile("panel.9.png", Rect::ZERO, Rect(2, 2, 3, 3)));
    EXPECT_TRUE(rectNear(sprite->getCenterRect(), Rect(5, 6, 5, 6)));
}

TEST_F(Scale9SpriteTest, PlainImageFileTakesTheGivenInsets)
{
    asset("panel.png", bqtest::solidPng(30, 30));
    Scale9Sprite* sprite = Scale9Sprite::create();
    ASSERT_TRUE(sprite->initWithFile(Rect(4, 5, 6, 7), "panel.png"));
    EXPECT_FALSE(Scale9SpriteTestAccess::isPatch9(*sprite));
    EXPECT_TRUE(rectNear(sprite->getCenterRect(), Rect(4, 5, 6, 7)));
    // A file that cannot be loaded is reported by the return value. The insets passed are the ones
    // already set, so the next step expects the same rectangle either way.
    EXPECT_FALSE(sprite->initWithFile(Rect(4, 5, 6, 7), "missing.png"));
    // The one-argument form keeps the inset rectangle (4, 5, 6, 7) across a new, larger image.
    asset("big.png", bqtest::solidPng(60, 60));
    ASSERT_TRUE(sprite->initWithFile("big.png"));
    EXPECT_TRUE(sprite->getContentSize().equals(Size(60, 60)));
    // The far distances are recomputed for the new size: 60 - 4 - 6 = 50 and 60 - 5 - 7 = 48. For
    // the 30 x 30 image they were 20 and 18.
    EXPECT_TRUE(rectNear(Scale9SpriteTestAccess::insets(*sprite), Rect(4, 5, 50, 48)));
    EXPECT_TRUE(rectNear(sprite->getCenterRect(), Rect(4, 5, 6, 7)));
}

TEST_F(Scale9SpriteTest, CreationFromFrameNames)
{
    // An unknown frame name gives null from both forms, not an empty sprite.
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("nothing.png"), nullptr);
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("nothing.png", Rect(1, 1, 1, 1)), nullptr);
    asset("sheet.png", bqtest::solidPng(64, 64));
    asset("sheet.plist",
          "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict><key>box.png</key><dict>"
          "<key>spriteSize</key><string>{30,30}</string><key>spriteSourceSize</key><string>{30,30}</string>"
          "<key>spriteOffset</key><string>{0,0}</string><key>textureRect</key><string>{{2,2},{30,30}}</string>"
          "</dict></dict>"
          "<key>metadata</key><dict><key>format</key><integer>3</integer>"
          "<key>textureFileName</key><string>sheet.png</string></dict></dict></plist>");
    // The sheet must be loaded before the lookups by name below can succeed.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
    Scale9Sprite* plain = Scale9Sprite::createWithSpriteFrameName("box.png");
    ASSERT_NE(plain, nullptr);
    // A third of 30 is 10. The rectangle is relative to the frame, so the frame's place at (2, 2)
    // in the sheet is not added.
    EXPECT_TRUE(rectNear(plain->getCenterRect(), Rect(10, 10, 10, 10)));
    Scale9Sprite* inset = Scale9Sprite::createWithSpriteFrameName("box.png", Rect(3, 4, 5, 6));
    ASSERT_NE(inset, nullptr);
    EXPECT_TRUE(rectNear(inset->getCenterRect(), Rect(3, 4, 5, 6)));
    // Compares pointers: the sprite refers to the very frame the cache holds, not to an equal one.
    EXPECT_EQ(inset->getSpriteFrame(), engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("box.png"));
}

TEST_F(Scale9SpriteTest, InitFromASpriteAndUpdate)
{
    engine::Texture2D* tex = texture(40, 20, std::vector<uint32_t>(40 * 20, kWhite), "wide");
    ASSERT_NE(tex, nullptr);
    engine::Sprite* source = engine::Sprite::createWithTexture(tex);
    Scale9Sprite* sprite = Scale9Sprite::create();
    // An empty texture rectangle selects the whole 40 x 20 image, as the content size shows.
    ASSERT_TRUE(sprite->init(source, Rect::ZERO, Rect(5, 5, 10, 10)));
    EXPECT_TRUE(sprite->getContentSize().equals(Size(40, 20)));
    EXPECT_TRUE(rectNear(sprite->getCenterRect(), Rect(5, 5, 10, 10)));
    ASSERT_TRUE(sprite->init(source, Rect(10, 0, 30, 15), Rect(1, 2, 3, 4)));
    EXPECT_TRUE(sprite->getContentSize().equals(Size(30, 15)));
    EXPECT_TRUE(rectNear(Scale9SpriteTestAccess::textureRect(*sprite), Rect(10, 0, 30, 15)));
    // Measured from the corner of the selected region, so its x offset of 10 in the texture does
    // not appear here.
    EXPECT_TRUE(rectNear(sprite->getCenterRect(), Rect(1, 2, 3, 4)));

    // An update replaces region, size and insets together on a sprite that is already set up.
    EXPECT_TRUE(sprite->updateWithSprite(source, Rect(0, 0, 20, 20), false, Rect(2, 2, 4, 4)));
    EXPECT_TRUE(sprite->getContentSize().equals(Size(20, 20)));
    EXPECT_TRUE(rectNear(sprite->getCenterRect(), Rect(2, 2, 4, 4)));
}

TEST_F(Scale9SpriteTest, GreyStateSwapsTheShader)
{
    Scale9Sprite* sprite = Scale9Sprite::create();
    ASSERT_TRUE(sprite->initWithSpriteFrame(squareFrame(60, "sq60"), Rect::ZERO));
    auto* cache = engine::GLProgramCache::getInstance();
    engine::GLProgram* grey = cache->getGLProgram(engine::GLProgram::SHADER_NAME_UI_GRAY_SCALE);
    engine::GLProgram* normal = cache->getGLProgram(engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    // Without these two checks a missing program could equal a missing one and the comparisons
    // below would pass for nothing.
    ASSERT_NE(grey, nullptr);
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(sprite->getGLProgramState()->getGLProgram(), normal);
    sprite->setState(Scale9Sprite::State::GRAY);
    EXPECT_EQ(sprite->getGLProgramState()->getGLProgram(), grey);
    sprite->setState(Scale9Sprite::State::NORMAL);
    EXPECT_EQ(sprite->getGLProgramState()->getGLProgram(), normal);
}

TEST_F(Scale9SpriteTest, CopyToGivesAnEqualSprite)
{
    Scale9Sprite* sprite = Scale9Sprite::create();
    // Right is 60 - 10 - 30 = 20 and bottom 60 - 12 - 20 = 28, the distances the copy must have.
    ASSERT_TRUE(sprite->initWithSpriteFrame(squareFrame(60, "sq60"), Rect(10, 12, 30, 20)));
    sprite->setPreferredSize(Size(120, 90));
    sprite->setPosition(Vec2(7, 8));
    sprite->setScaleX(2);
    sprite->setScaleY(3);
    sprite->setRotation(30);
    sprite->setColor(engine::RGBByteColor(10, 20, 30));
    sprite->setOpacity(100);
    sprite->setState(Scale9Sprite::State::GRAY);

    // The target starts without an image, insets or state, so what the checks below find has to
    // come from copyTo.
    Scale9Sprite* copy = Scale9Sprite::create();
    sprite->copyTo(copy);
    EXPECT_EQ(copy->getSpriteFrame(), sprite->getSpriteFrame());
    EXPECT_TRUE(rectNear(Scale9SpriteTestAccess::insets(*copy), Rect(10, 12, 20, 28)));
    EXPECT_TRUE(rectNear(copy->getCenterRect(), Rect(10, 12, 30, 20)));
    EXPECT_TRUE(copy->getContentSize().equals(Size(120, 90)));
    EXPECT_TRUE(copy->getPosition().equals(Vec2(7, 8)));
    EXPECT_EQ(copy->getScaleX(), 2);
    EXPECT_EQ(copy->getScaleY(), 3);
    EXPECT_EQ(copy->getRotation(), 30);
    EXPECT_EQ(copy->getColor(), engine::RGBByteColor(10, 20, 30));
    EXPECT_EQ(copy->getOpacity(), 100);
    // The copy also draws grey, not merely records it.
    EXPECT_EQ(copy->getGLProgramState()->getGLProgram(),
              engine::GLProgramCache::getInstance()->getGLProgram(engine::GLProgram::SHADER_NAME_UI_GRAY_SCALE));
    // Exact equality is enough here, since the same size and distances go through the same
    // arithmetic. Both have columns at 0, 10, 120 - 20 = 100 and 120.
    EXPECT_EQ(gridColumns(copy), gridColumns(sprite));
}

TEST_F(Scale9SpriteTest, EmptySpriteHasZeroInsets)
{
    Scale9Sprite* sprite = Scale9Sprite::create();
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(rectNear(Scale9SpriteTestAccess::insets(*sprite), Rect(0, 0, 0, 0)));
    // Slicing begins only once an initialiser supplies an image; until then the sprite is an
    // ordinary quad.
    EXPECT_EQ(Scale9SpriteTestAccess::mode(*sprite), Mode::QUAD);
}

} // namespace
