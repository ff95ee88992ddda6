/*
 * Checks that a LabelAtlas turns each letter of its text into one quad cut from a grid of equal
 * cells. The cell number is the letter's code minus that of the first character, wrapped to a
 * byte, and the number of cells across the texture splits it into column and row. The tests read
 * the quads back from the label's texture atlas, or draw the label and read pixels. A label needs
 * its text, texture, cell size and first character before its quads can be read; later texts reuse
 * or grow the same atlas.
 */
#include "engine/ui/LabelAtlas.h"

#include "engine/renderer/TextureAtlas.h"
#include "tests/engine/scene/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {

namespace {

using namespace bqtest::texels;
using bqtest::expectTexCoords;

// Letters stand side by side on y = 0, so left, right and height fix all four corners.
void expectVertices(const V3F_C4B_T2F_Quad& quad, float left, float right, float height)
{
    EXPECT_FLOAT_EQ(quad.bl.vertices.x, left);
    EXPECT_FLOAT_EQ(quad.bl.vertices.y, 0.0f);
    EXPECT_FLOAT_EQ(quad.br.vertices.x, right);
    EXPECT_FLOAT_EQ(quad.br.vertices.y, 0.0f);
    EXPECT_FLOAT_EQ(quad.tl.vertices.x, left);
    EXPECT_FLOAT_EQ(quad.tl.vertices.y, height);
    EXPECT_FLOAT_EQ(quad.tr.vertices.x, right);
    EXPECT_FLOAT_EQ(quad.tr.vertices.y, height);
}

// All four corners are checked, because the bottom left corner of a valid first letter also lies
// at position zero.
bool isEmpty(const V3F_C4B_T2F_Quad& quad)
{
    for (const V3F_C4B_T2F* v : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
        if (v->vertices.x != 0 || v->vertices.y != 0 || v->texCoords.u != 0 || v->texCoords.v != 0) return false;
    }
    return true;
}

} // namespace

class LabelAtlasTest : public bqtest::SpriteFixture {
protected:
    // 64 x 32 pixels: 8 x 16 cells give 8 columns and 2 rows.
    Texture2D* gridTexture(int width = 64, int height = 32)
    {
        return texture(width, height, std::vector<uint32_t>(size_t(width * height), kWhite), "grid");
    }

    // A label made the way the director makes its own; null when initWithString fails.
    LabelAtlas* label(const std::string& text, Texture2D* tex, int itemWidth, int itemHeight, int firstChar)
    {
        // Creation and set-up are separate steps. A test that must change the label between them
        // does both by hand.
        LabelAtlas* result = LabelAtlas::create();
        if (result == nullptr || !result->initWithString(text, tex, itemWidth, itemHeight, firstChar)) return nullptr;
        return result;
    }

    // The reference points into the atlas's own array, which setString may grow, so fetch it again
    // after each change of text.
    static const V3F_C4B_T2F_Quad& quad(LabelAtlas* l, int index) { return l->getTextureAtlas()->getQuads()[index]; }
};

TEST_F(LabelAtlasTest, EachLetterGetsTheQuadOfItsCell)
{
    LabelAtlas* l = label(".09", gridTexture(), 8, 16, '.');
    ASSERT_NE(l, nullptr);
    struct Case {
        char letter;
        bqtest::TexBox cell;
    };
    // '.' is cell 0, '0' cell 2 and '9' cell 11: column 3 of the second row.
    const Case cases[] = {
        {'.', {0.0f, 0.0f, 0.125f, 0.5f}},
        {'0', {0.25f, 0.0f, 0.375f, 0.5f}},
        {'9', {0.375f, 0.5f, 0.5f, 1.0f}},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].letter);
        expectTexCoords(quad(l, i), cases[i].cell);
        // The position follows the index in the text, not the cell: '9' is in the second row of
        // the image yet spans 16 to 24 at the same height.
        expectVertices(quad(l, i), 8.0f * float(i), 8.0f * float(i + 1), 16.0f);
    }
    EXPECT_EQ(l->getQuadsToDraw(), 3);
    EXPECT_EQ(l->getTextureAtlas()->getTotalQuads(), 3);
}

TEST_F(LabelAtlasTest, CellsFollowTheContentScaleFactorUnlessIgnored)
{
    director->setContentScaleFactor(2.0f);
    struct Case {
        bool ignore;
        bqtest::TexBox cell;
    };
    // '0' is cell 2; at scale 2 the 8 x 8 point cells are 16 x 16 pixels, 4 to a row.
    const Case cases[] = {
        {false, {0.5f, 0.0f, 0.75f, 0.5f}},
        {true, {0.25f, 0.0f, 0.375f, 0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ignore);
        LabelAtlas* l = LabelAtlas::create();
        ASSERT_NE(l, nullptr);
        // Has to come before initWithString, which already lays out the quads that are read below.
        l->setIgnoreContentScaleFactor(c.ignore);
        ASSERT_TRUE(l->initWithString("0", gridTexture(), 8, 8, '.'));
        // With the factor ignored, 8 cells fit in a row and cell 2 spans pixels 16 to 24 of 64,
        // which is 0.25 to 0.375. The vertices stay 8 points wide in both cases.
        expectTexCoords(quad(l, 0), c.cell);
        expectVertices(quad(l, 0), 0.0f, 8.0f, 8.0f);
    }
}

TEST_F(LabelAtlasTest, SetStringGrowsTheAtlasAndSizesTheContent)
{
    LabelAtlas* l = label("0", gridTexture(), 8, 16, '.');
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getTextureAtlas()->getCapacity(), 1);

    l->setString("0123456789");
    EXPECT_EQ(l->getString(), "0123456789");
    // Growth may reserve more than the text needs, so only a lower bound is checked.
    EXPECT_GE(l->getTextureAtlas()->getCapacity(), 10);
    EXPECT_EQ(l->getTextureAtlas()->getTotalQuads(), 10);
    EXPECT_EQ(l->getQuadsToDraw(), 10);
    EXPECT_FLOAT_EQ(l->getContentSize().width, 80.0f);
    EXPECT_FLOAT_EQ(l->getContentSize().height, 16.0f);
    // '9' is the last letter: cell 11.
    expectTexCoords(quad(l, 9), {0.375f, 0.5f, 0.5f, 1.0f});
    expectVertices(quad(l, 9), 72.0f, 80.0f, 16.0f);

    // A shorter text lowers the number of quads drawn but gives back no room.
    const int64_t capacity = l->getTextureAtlas()->getCapacity();
    l->setString("12");
    EXPECT_EQ(l->getTextureAtlas()->getCapacity(), capacity);
    EXPECT_EQ(l->getQuadsToDraw(), 2);
    EXPECT_FLOAT_EQ(l->getContentSize().width, 16.0f);
}

TEST_F(LabelAtlasTest, TextLongerThanAnyAtlasIsRefused)
{
    LabelAtlas* l = label("01", gridTexture(), 8, 16, '.');
    ASSERT_NE(l, nullptr);
    // One letter above the limit. The refusal must come before anything is changed, so text, quads
    // and width all stay those of "01".
    l->setString(std::string(size_t(TextureAtlas::MAX_CAPACITY) + 1, '0'));
    EXPECT_EQ(l->getString(), "01");
    EXPECT_EQ(l->getQuadsToDraw(), 2);
    EXPECT_FLOAT_EQ(l->getContentSize().width, 16.0f);
}

TEST_F(LabelAtlasTest, LettersOutsideTheGridGetEmptyQuads)
{
    struct Case {
        const char* name;
        char letter;
    };
    // 16 cells from '.': a space wraps to cell 242 and '~' is cell 80, both past the image.
    const Case cases[] = {{"below the first character", ' '}, {"past the last cell", '~'}, {"just past", '>'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The valid '0' in front shows that a bad letter does not disturb its neighbour.
        LabelAtlas* l = label(std::string("0") + c.letter, gridTexture(), 8, 16, '.');
        ASSERT_NE(l, nullptr);
        EXPECT_FALSE(isEmpty(quad(l, 0)));
        EXPECT_TRUE(isEmpty(quad(l, 1)));
        // The empty quad still takes a slot, which keeps quad i matched to letter i.
        EXPECT_EQ(l->getQuadsToDraw(), 2);
    }
    // '=' is cell 15, the last one.
    LabelAtlas* last = label("=", gridTexture(), 8, 16, '.');
    ASSERT_NE(last, nullptr);
    // Cell 15 is column 7 of the second row, and column 7 begins at 7/8 = 0.875.
    expectTexCoords(quad(last, 0), {0.875f, 0.5f, 1.0f, 1.0f});
}

TEST_F(LabelAtlasTest, LetterBelowTheFirstCharacterWrapsToAHighCell)
{
    // 16 x 16 cells of one pixel: all 256 cell numbers lie on the image.
    LabelAtlas* l = label("@", gridTexture(16, 16), 1, 1, 'A');
    ASSERT_NE(l, nullptr);
    const float pixel = 1.0f / 16.0f;
    // '@' is one below 'A', so -1 wraps to 255: column 15 of row 15.
    expectTexCoords(quad(l, 0), {15 * pixel, 15 * pixel, 1.0f, 1.0f});
}

TEST_F(LabelAtlasTest, CellSizeThatIsNotPositiveIsRefused)
{
    // Zero and negative values are tried on each axis alone, so neither check can stand in for the
    // other.
    const int sizes[][2] = {{0, 16}, {8, 0}, {-8, 16}, {8, -1}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        LabelAtlas* l = LabelAtlas::create();
        ASSERT_NE(l, nullptr);
        EXPECT_FALSE(l->initWithString("01", gridTexture(), size[0], size[1], '.'));
        // The text stays empty, so the refusal comes before it is stored.
        EXPECT_EQ(l->getString(), "");
    }
    LabelAtlas* noTexture = LabelAtlas::create();
    ASSERT_NE(noTexture, nullptr);
    EXPECT_FALSE(noTexture->initWithString("01", nullptr, 8, 16, '.'));
}

TEST_F(LabelAtlasTest, DrawsEachLetterFromItsCellAndNothingForOthers)
{
    // Four 8 x 8 cells in a row: red, green, blue, white, from '0'.
    std::vector<uint32_t> texels;
    for (int y = 0; y < 8; ++y) {
        // Each pass adds one image row of 32 texels, 8 of each colour.
        for (uint32_t colour : {kRed, kGreen, kBlue, kWhite}) texels.insert(texels.end(), 8, colour);
    }
    LabelAtlas* l = label("2 0", texture(32, 8, texels, "cells"), 8, 8, '0');
    ASSERT_NE(l, nullptr);
    draw(l);
    // '2' takes the blue cell at x 0 to 8, the space lies outside the grid and leaves a gap, and
    // '0' takes the red cell at 16 to 24. The last two probes lie past the end of the text and
    // beyond its height.
    EXPECT_EQ(pixel(4, 4), kBlue);
    EXPECT_EQ(pixel(12, 4), kClear);
    EXPECT_EQ(pixel(20, 4), kRed);
    EXPECT_EQ(pixel(28, 4), kClear);
    EXPECT_EQ(pixel(4, 12), kClear);
}

TEST_F(LabelAtlasTest, OpacityColoursTheQuadsOnceLikeSetString)
{
    // A premultiplied texture: the atlas node keeps its colour multiplied by the opacity.
    const bqtest::Bytes bytes = bqtest::texelBytes(std::vector<uint32_t>(64 * 32, kWhite));
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(bytes.data(), int64_t(bytes.size()), 64, 32, 8, true));
    Texture2D* premultiplied = director->getTextureCache()->addImage(image, "premultiplied");
    // Gives up the test's own reference; from here on only the cached texture is used.
    image->release();
    ASSERT_NE(premultiplied, nullptr);
    ASSERT_TRUE(premultiplied->hasPremultipliedAlpha());

    LabelAtlas* l = label("01", premultiplied, 8, 16, '.');
    ASSERT_NE(l, nullptr);
    l->setColor(RGBByteColor(200, 100, 50));
    l->setOpacity(128);
    // 200, 100 and 50 times 128/255 give 100, 50 and 25. Multiplying twice would give about 50, 25
    // and 12.
    const RGBAByteColor expected(100, 50, 25, 128);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(quad(l, i).br.colors, expected);
    // Writing the quads again must start from the plain colour, not from the one already
    // multiplied.
    l->setString("01");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(quad(l, i).tl.colors, expected);
}

TEST_F(LabelAtlasTest, DescriptionNamesTagAndText)
{
    LabelAtlas* l = label("12", gridTexture(), 8, 16, '.');
    ASSERT_NE(l, nullptr);
    l->setTag(5);
    EXPECT_EQ(l->getDescription(), "<LabelAtlas | Tag = 5, Label = '12'>");
}

} // namespace engine
