/*
 * Tests the node that draws equal-sized items of a texture through a quad atlas: how many items
 * fit the texture, how many quads are drawn, and how colour and blending follow the texture's
 * alpha. CellRow supplies the quad layout, turning cell i of the grid into the i-th quad of a row.
 * Creation leaves the atlas without quads, so drawing tests call updateAtlasValues first and then
 * read back pixels. The director's content scale factor is shared state that changes the grid, and
 * the fixture resets it after each test.
 */
#include "engine/scene/AtlasNode.h"

#include "engine/foundation/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "tests/engine/scene/SpriteTestSupport.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Reads the grid counts from any AtlasNode, so tests can check a plain node as well as a CellRow.
class AtlasNodeTestAccess {
public:
    static int itemsPerRow(const AtlasNode& node) { return node._itemsPerRow; }
    static int itemsPerColumn(const AtlasNode& node) { return node._itemsPerColumn; }
};

} // namespace engine

namespace {

using engine::AtlasNode;
using engine::AtlasNodeTestAccess;
using engine::BlendFunc;
using engine::RGBByteColor;
using engine::Texture2D;

using bqtest::texels::kBlue;
using bqtest::texels::kClear;
using bqtest::texels::kGreen;
using bqtest::texels::kRed;
using bqtest::texels::kYellow;

// Lays its first n grid cells side by side, one quad each, the way a text kind would.
class CellRow : public AtlasNode {
public:
    static CellRow* make(Texture2D* texture, int itemWidth, int itemHeight, int items, bool ignoreScale = false)
    {
        auto* node = new CellRow();
        // Must come before initialisation, because the item grid is worked out there and depends
        // on this setting.
        node->setIgnoreContentScaleFactor(ignoreScale);
        if (!node->initWithTexture(texture, itemWidth, itemHeight, items)) {
            // The node is not in the autorelease pool yet, so a failed one is deleted directly.
            delete node;
            return nullptr;
        }
        node->autorelease();
        return node;
    }

    void updateAtlasValues() override
    {
        Texture2D* texture = getTexture();
        const float width = float(texture->getPixelsWide()), height = float(texture->getPixelsHigh());
        // Fills only the quads to be drawn. With at least one of them, _itemsPerRow must not be
        // zero, since the cell position is found by dividing by it.
        for (int i = 0; i < _quadsToDraw; ++i) {
            const int column = i % _itemsPerRow, row = i / _itemsPerRow;
            // Texture coordinates are fractions of the pixel size. For the 4 x 2 texture with 2 x
            // 1 items, cell 2 is column 0, row 1, so it runs from 0 to 0.5 across and from 0.5 to
            // 1 down.
            const float left = float(_itemWidth * column) / width, right = left + float(_itemWidth) / width;
            const float top = float(_itemHeight * row) / height, bottom = top + float(_itemHeight) / height;
            // Positions ignore the grid's rows: cell 2 of width 2 lies at x 4 to 6, right after
            // cell 1.
            const float x1 = float(i * _itemWidth), x2 = x1 + float(_itemWidth), y2 = float(_itemHeight);
            engine::V3F_C4B_T2F_Quad quad;
            // The upper corners take the smaller vertical coordinate, because texture rows are
            // stored top first while node y grows upwards.
            quad.tl = {engine::Vec3(x1, y2, 0), engine::RGBAByteColor::WHITE, engine::Tex2F(left, top)};
            quad.bl = {engine::Vec3(x1, 0, 0), engine::RGBAByteColor::WHITE, engine::Tex2F(left, bottom)};
            quad.tr = {engine::Vec3(x2, y2, 0), engine::RGBAByteColor::WHITE, engine::Tex2F(right, top)};
            quad.br = {engine::Vec3(x2, 0, 0), engine::RGBAByteColor::WHITE, engine::Tex2F(right, bottom)};
            _textureAtlas->updateQuad(&quad, i);
        }
    }
};

class AtlasNodeTest : public bqtest::SpriteFixture {
protected:
    void TearDown() override
    {
        // The director outlives the test, so a changed factor would alter the grids of later
        // tests.
        director->setContentScaleFactor(1.0f);
        bqtest::SpriteFixture::TearDown();
    }

    // 4 x 2 texels in 2 x 1 cells, rows top first: red | green over blue | yellow.
    Texture2D* cells()
    {
        return texture(4, 2, {kRed, kRed, kGreen, kGreen, kBlue, kBlue, kYellow, kYellow}, "cells");
    }

    // A solid texture of the given size whose image claims premultiplied alpha (or not).
    Texture2D* solid(int width, int height, bool premultiplied, const std::string& key)
    {
        // The texels are the same opaque red either way; only the flag given to the image differs.
        const bqtest::Bytes bytes = bqtest::texelBytes(std::vector<uint32_t>(size_t(width * height), kRed));
        auto* image = new engine::Image();
        Texture2D* result = nullptr;
        if (image->initWithRawData(bytes.data(), int64_t(bytes.size()), width, height, 8, premultiplied)) {
            result = director->getTextureCache()->addImage(image, key);
        }
        // Drops this function's reference whether or not the image could be initialised. On
        // failure the result stays null.
        image->release();
        return result;
    }
};

TEST_F(AtlasNodeTest, ItemGridCountsWholeItemsOfTheTexture)
{
    struct Case {
        float scaleFactor;
        bool ignoreScale;
        int perRow, perColumn;
    };
    // 256 x 64 pixels in 24 x 32 items; at factor 2 the texture measures 128 x 32 points.
    for (const Case& c : {Case{1, false, 10, 2}, Case{2, false, 5, 1}, Case{2, true, 10, 2}}) {
        // Set before the node is made, since the grid is fixed then. In pixels, 256 / 24 gives 10
        // whole items and 64 / 32 gives 2; at factor 2, 128 / 24 gives 5 and 32 / 32 gives 1.
        // Ignoring the factor brings back the pixel count.
        director->setContentScaleFactor(c.scaleFactor);
        CellRow* node = CellRow::make(solid(256, 64, false, "wide"), 24, 32, 4, c.ignoreScale);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(AtlasNodeTestAccess::itemsPerRow(*node), c.perRow) << c.scaleFactor << c.ignoreScale;
        EXPECT_EQ(AtlasNodeTestAccess::itemsPerColumn(*node), c.perColumn) << c.scaleFactor << c.ignoreScale;
        // The capacity is the number of items asked for, whatever the grid could hold.
        EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 4);
        EXPECT_EQ(node->getQuadsToDraw(), 4);
    }
}

TEST_F(AtlasNodeTest, DrawsTheCellsOfItsGridInOneCall)
{
    CellRow* node = CellRow::make(cells(), 2, 1, 4);
    ASSERT_NE(node, nullptr);
    node->updateAtlasValues();
    // A 2 x 1 cell becomes 16 x 8 pixels, and the move lifts the row to y 8 to 16. Sampling at 16
    // * i + 8, 12 hits the middle of each cell, and y 4 lies below the row.
    node->setScale(8);
    node->setPosition(0, 8);

    // Cleared here so that the count covers this draw alone.
    renderer->clearDrawStats();
    draw(node);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    const uint32_t expected[4] = {kRed, kGreen, kBlue, kYellow};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pixel(16 * i + 8, 12), expected[i]) << i;
        EXPECT_EQ(pixel(16 * i + 8, 4), kClear) << i;
    }
}

TEST_F(AtlasNodeTest, DrawsOnlyTheQuadsToDraw)
{
    CellRow* node = CellRow::make(cells(), 2, 1, 4);
    ASSERT_NE(node, nullptr);
    node->updateAtlasValues();
    node->setScale(8);
    // All four quads are filled, so the clear pixels at x 40 and 56 come from this limit and not
    // from missing data.
    node->setQuadsToDraw(2);
    EXPECT_EQ(node->getQuadsToDraw(), 2);
    draw(node);
    EXPECT_EQ(pixel(8, 4), kRed);
    EXPECT_EQ(pixel(24, 4), kGreen);
    EXPECT_EQ(pixel(40, 4), kClear);
    EXPECT_EQ(pixel(56, 4), kClear);

    // Beyond the atlas the quads would be read from outside it.
    std::vector<std::string> logged;
    {
        bqtest::LogRecorder recorder;
        // One value above the capacity and one below zero: each logs a line and leaves the count
        // at 2.
        node->setQuadsToDraw(5);
        node->setQuadsToDraw(-1);
        logged = recorder.lines();
    }
    EXPECT_EQ(node->getQuadsToDraw(), 2);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[0].find("outside the atlas capacity 4"), std::string::npos);

    node->setQuadsToDraw(0);
    renderer->clearDrawStats();
    // Wipes the red and green of the earlier draw, which would otherwise hide that nothing is
    // drawn now.
    glClear(GL_COLOR_BUFFER_BIT);
    draw(node);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    EXPECT_EQ(pixel(8, 4), kClear);
}

TEST_F(AtlasNodeTest, PremultipliedTextureStoresTheColourScaledByOpacity)
{
    Texture2D* premultiplied = solid(4, 4, true, "premultiplied");
    ASSERT_TRUE(premultiplied->hasPremultipliedAlpha());
    CellRow* node = CellRow::make(premultiplied, 2, 2, 1);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->isOpacityModifyRGB());
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);

    node->setOpacity(128);
    node->setColor(RGBByteColor(200, 100, 50));
    // Each channel is scaled by 128 / 255 and cut to a whole number: 200 gives 100, 100 gives 50
    // and 50 gives 25. getColor still returns the unscaled colour.
    EXPECT_EQ(node->getDisplayedColor(), RGBByteColor(100, 50, 25));
    EXPECT_EQ(node->getColor(), RGBByteColor(200, 100, 50));
    // The stored colour follows later opacity changes.
    node->setOpacity(255);
    EXPECT_EQ(node->getDisplayedColor(), RGBByteColor(200, 100, 50));
    node->setOpacity(64);
    // At 64 / 255 the last channel is 50 * 64 / 255 = 12.5, which is cut to 12. The scaling starts
    // from the original colour, so repeated changes lose nothing.
    EXPECT_EQ(node->getDisplayedColor(), RGBByteColor(50, 25, 12));

    // Changing the texture also switches the blend function and turns the colour scaling off.
    node->setTexture(solid(4, 4, false, "straight"));
    EXPECT_FALSE(node->isOpacityModifyRGB());
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    node->setColor(RGBByteColor(200, 100, 50));
    // The opacity is still 64, so an unscaled colour here shows that opacity no longer affects it.
    EXPECT_EQ(node->getDisplayedColor(), RGBByteColor(200, 100, 50));
    EXPECT_EQ(node->getColor(), RGBByteColor(200, 100, 50));
}

TEST_F(AtlasNodeTest, CreationFailsWithoutATextureOrRoomForTheItems)
{
    EXPECT_EQ(AtlasNode::create(nullptr, 2, 1, 4), nullptr);
    // A negative item count makes creation fail and return null.
    EXPECT_EQ(AtlasNode::create(cells(), 2, 1, -1), nullptr);
    // A zero item size fits no items instead of dividing by zero.
    AtlasNode* flat = AtlasNode::create(cells(), 0, 1, 1);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(AtlasNodeTestAccess::itemsPerRow(*flat), 0);
    AtlasNode* node = AtlasNode::create(cells(), 2, 1, 3);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getTexture()->getPixelsWide(), 4);
    // Room for three quads is reserved, but none exists until a subclass writes it.
    EXPECT_EQ(node->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

} // namespace
