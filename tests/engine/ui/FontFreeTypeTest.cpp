/*
 * Checks FontFreeType against a second FreeType face opened on the same font file, so expected
 * metrics, bitmaps and kerning come from FreeType itself. Fonts are made through the fixture's
 * helper, glyphs are fetched into a small struct, and images are placed into page buffers held by
 * the tests. Further tests follow the file bytes shared between fonts, the shutdown of the library
 * and the atlas made for each glyph collection. The autorelease pool holds the created fonts, so a
 * test that clears the pool first retains the fonts it still needs.
 */
#include "engine/ui/FontFreeType.h"

#include "engine/ui/FontAtlas.h"
#include "tests/engine/ui/FontTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using engine::FontFreeType;
using engine::GlyphCollection;

// An independent FreeType face over the same file, for reference values.
class ReferenceFace {
public:
    explicit ReferenceFace(float pixelSize)
    {
        FT_Init_FreeType(&_library);
        FT_New_Face(_library, BQ_TEST_FONT, 0, &_face);
        // Sizes are in 26.6 fixed point, and at 72 dpi one point is one pixel: 40 becomes 2560
        // units, or 40 pixels per em.
        FT_Set_Char_Size(_face, FT_F26Dot6(pixelSize * 64), FT_F26Dot6(pixelSize * 64), 72, 72);
    }
    // FT_Done_FreeType also destroys the faces opened from the library, so _face needs no call of
    // its own.
    ~ReferenceFace() { FT_Done_FreeType(_library); }
    FT_Face face() const { return _face; }
    int kerning(char32_t a, char32_t b) const
    {
        FT_Vector k{0, 0};
        FT_Get_Kerning(_face, FT_Get_Char_Index(_face, a), FT_Get_Char_Index(_face, b), FT_KERNING_DEFAULT, &k);
        // Default kerning is grid-fitted, so the shift from 26.6 units drops no fraction: -128
        // becomes -2.
        return int(k.x >> 6);
    }

private:
    FT_Library _library = nullptr;
    FT_Face _face = nullptr;
};

struct Glyph {
    unsigned char* bitmap = nullptr;
    long width = 0;
    long height = 0;
    engine::Rect rect;
    int advance = 0;
};

// Only the pointer goes into the result, not the pixels, so a Glyph is usable only as long as the
// bitmap behind it.
Glyph glyphOf(FontFreeType* font, uint64_t code)
{
    Glyph g;
    g.bitmap = font->getGlyphBitmap(code, g.width, g.height, g.rect, g.advance);
    return g;
}

class FontFreeTypeTest : public bqtest::FontFixture {
protected:
    // Passes on a null from create, so a caller that needs the font asserts on it first. The
    // outline comes second here but last in create.
    FontFreeType* font(float size, float outline = 0, GlyphCollection glyphs = GlyphCollection::DYNAMIC,
                       const char* custom = nullptr)
    {
        return FontFreeType::create(bqtest::kFontName, size, glyphs, custom, false, outline);
    }
};

TEST_F(FontFreeTypeTest, LoadsWithTheMetricsOfTheSizedFace)
{
    FontFreeType* loaded = font(40);
    ASSERT_NE(loaded, nullptr);
    ReferenceFace reference(40);
    const FT_Size_Metrics& metrics = reference.face()->size->metrics;
    // FreeType's descender is negative, so subtracting it adds the part below the baseline.
    EXPECT_EQ(loaded->getFontMaxHeight(), int((metrics.ascender - metrics.descender) >> 6));
    EXPECT_EQ(loaded->getFontAscender(), int(metrics.ascender >> 6));
    // DejaVu Sans: about 1.16 em of line height and 0.93 em of ascender.
    EXPECT_GT(loaded->getFontMaxHeight(), 44);
    // At size 40 that is about 46 and 37 pixels. The bounds leave room for rounding but not for a
    // wrong scale.
    EXPECT_LT(loaded->getFontMaxHeight(), 50);
    EXPECT_GT(loaded->getFontAscender(), 34);
    EXPECT_LT(loaded->getFontAscender(), loaded->getFontMaxHeight());
    EXPECT_EQ(loaded->getEncoding(), FT_ENCODING_UNICODE);
}

TEST_F(FontFreeTypeTest, SizeIsScaledByTheContentScaleFactor)
{
    // Measured before the factor changes, because a font takes its pixel size from the factor in
    // force when it is created.
    const int single = font(20)->getFontMaxHeight();
    engine::Director::getInstance()->setContentScaleFactor(2.0f);
    FontFreeType* doubled = font(20, 2);
    ASSERT_NE(doubled, nullptr);
    // Each height is rounded to whole pixels at its own size, so twice the small one may miss the
    // large one slightly.
    EXPECT_NEAR(doubled->getFontMaxHeight(), 2 * single, 1);
    // Outline 2 at scale 2 is 4 pixels (a stroker radius of 256 in 26.6 units).
    EXPECT_FLOAT_EQ(doubled->getOutlineSize(), 4.0f);
}

TEST_F(FontFreeTypeTest, UnusableFontFilesGiveNull)
{
    asset("fonts/empty.ttf", "");
    asset("fonts/garbage.ttf", std::string(2048, 'x'));
    // With removeAll set, the two zeros are not used. The tables are otherwise those of a good
    // font, so the absent character map alone makes it unusable.
    asset("fonts/nomap.ttf", bqtest::relabelCharMaps(fontBytes, 0, 0, true));
    for (const char* name : {"fonts/missing.ttf", "fonts/empty.ttf", "fonts/garbage.ttf", "fonts/nomap.ttf"}) {
        EXPECT_EQ(FontFreeType::create(name, 20, GlyphCollection::DYNAMIC, nullptr), nullptr) << name;
    }
    // FT_Size_Metrics holds pixels per em in 16 bits, at most 65535.
    EXPECT_EQ(font(100000), nullptr) << "a size FreeType refuses";
    // Failures leave nothing behind that breaks a good font.
    EXPECT_NE(font(20), nullptr);
}

TEST_F(FontFreeTypeTest, SymbolCharMapIsTheFallbackForAFontWithoutUnicodeMap)
{
    // Platform 3 with encoding 0 marks a Microsoft symbol map.
    asset("fonts/symbol.ttf", bqtest::relabelCharMaps(fontBytes, 3, 0));
    FontFreeType* symbol = FontFreeType::create("fonts/symbol.ttf", 30, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->getEncoding(), FT_ENCODING_MS_SYMBOL);
    const Glyph h = glyphOf(symbol, 'H');
    EXPECT_NE(h.bitmap, nullptr);
    // Only the labels of the maps were changed, not their contents, so 'H' still leads to the same
    // glyph and the same advance.
    EXPECT_EQ(h.advance, glyphOf(font(30), 'H').advance);
}

TEST_F(FontFreeTypeTest, GlyphOfHHasTwoStemsAndACrossbar)
{
    FontFreeType* loaded = font(40);
    ASSERT_NE(loaded, nullptr);
    const Glyph h = glyphOf(loaded, 'H');
    ASSERT_NE(h.bitmap, nullptr);
    ReferenceFace reference(40);
    // Hinting moves edges, so the reference needs load flags that lead to the same bitmap, or
    // width, rows and bearings could differ.
    FT_Load_Char(reference.face(), 'H', FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT);
    const FT_GlyphSlot slot = reference.face()->glyph;
    EXPECT_EQ(h.width, long(slot->bitmap.width));
    EXPECT_EQ(h.height, long(slot->bitmap.rows));
    EXPECT_EQ(h.rect.origin.x, float(slot->metrics.horiBearingX >> 6));
    // FreeType measures the bearing upwards from the baseline while the rect's y grows downwards:
    // a top 29 pixels above the baseline gives -29.
    EXPECT_EQ(h.rect.origin.y, -float(slot->metrics.horiBearingY >> 6));
    EXPECT_LT(h.rect.origin.y, -25) << "the top of a capital lies well above the baseline";
    EXPECT_GT(h.advance, h.width);

    // One byte of coverage per pixel, rows packed without padding. The threshold of half coverage
    // ignores faint antialiased edges, and the stems are probed one column in for the same reason.
    auto ink = [&](long col, long row) { return h.bitmap[row * h.width + col] > 128; };
    const long middle = h.width / 2;
    for (long row = 0; row < h.height; ++row) {
        EXPECT_TRUE(ink(1, row)) << "left stem, row " << row;
        EXPECT_TRUE(ink(h.width - 2, row)) << "right stem, row " << row;
    }
    EXPECT_FALSE(ink(middle, 0));
    EXPECT_FALSE(ink(middle, h.height - 1));
    // The crossbar need not sit exactly at half height, so a hit in one of the three middle rows
    // is enough.
    EXPECT_TRUE(ink(middle, h.height / 2) || ink(middle, h.height / 2 - 1) || ink(middle, h.height / 2 + 1));
}

TEST_F(FontFreeTypeTest, SpaceHasAnAdvanceButNoBitmap)
{
    const Glyph space = glyphOf(font(30), ' ');
    // A null bitmap is a normal result here, not a failure: the pen still has to move by the
    // advance.
    EXPECT_EQ(space.bitmap, nullptr);
    EXPECT_GT(space.advance, 0);
}

TEST_F(FontFreeTypeTest, OutlineWrapsTheGlyphInASecondChannel)
{
    const Glyph plain = glyphOf(font(40), 'O');
    const long plainWidth = plain.width, plainHeight = plain.height;
    long plainInk = 0;
    for (long i = 0; i < plainWidth * plainHeight; ++i) plainInk += plain.bitmap[i];

    const float outline = 3;
    FontFreeType* outlined = font(40, outline);
    ASSERT_NE(outlined, nullptr);
    Glyph o = glyphOf(outlined, 'O');
    ASSERT_NE(o.bitmap, nullptr);
    // The outline adds 3 pixels on each side, 6 in all. Rounding to whole pixels may add more,
    // hence no exact match.
    EXPECT_GE(o.width, plainWidth + 2 * long(outline));
    EXPECT_GE(o.height, plainHeight + 2 * long(outline));
    EXPECT_EQ(o.rect.size.width, float(o.width));
    EXPECT_LT(o.rect.origin.x, plain.rect.origin.x);

    long glyphInk = 0, outlineOnlyInk = 0;
    for (long i = 0; i < o.width * o.height; ++i) {
        // Two bytes per pixel, outline first and glyph second: pixel 5 is bytes 10 and 11. A plain
        // sum does not depend on where the glyph sits in the larger image.
        glyphInk += o.bitmap[2 * i + 1];
        if (o.bitmap[2 * i + 1] == 0 && o.bitmap[2 * i] > 0) ++outlineOnlyInk;
    }
    EXPECT_EQ(glyphInk, plainInk) << "the glyph is copied whole into the second byte";
    EXPECT_GT(outlineOnlyInk, 0);
    // The composed image belongs to the caller; placing it frees it.
    std::vector<unsigned char> page(engine::FontAtlas::CacheTextureWidth * engine::FontAtlas::CacheTextureHeight * 2);
    // The sums over o.bitmap are taken before this call, since the pointer must not be read after
    // it.
    outlined->renderCharAt(page.data(), 10, 20, o.bitmap, o.width, o.height);
    long pageInk = 0;
    for (unsigned char b : page) pageInk += b;
    EXPECT_GT(pageInk, glyphInk);
}

TEST_F(FontFreeTypeTest, RenderCharAtClipsAtThePageEdges)
{
    FontFreeType* loaded = font(40);
    const Glyph w = glyphOf(loaded, 'W');
    ASSERT_NE(w.bitmap, nullptr);
    const int size = engine::FontAtlas::CacheTextureWidth * engine::FontAtlas::CacheTextureHeight;
    // The 64 extra bytes hold a marker that a write beyond the last row would change.
    std::vector<unsigned char> page(size + 64, 0xAB);
    // Starting at 507 leaves 5 columns and 5 rows of the 512 pixel page, far less than a 'W' at
    // size 40 needs.
    loaded->renderCharAt(page.data(), 512 - 5, 512 - 5, w.bitmap, w.width, w.height);
    for (int i = size; i < size + 64; ++i) EXPECT_EQ(page[i], 0xAB) << "byte " << i << " past the page";
    // The first row inside the page is the glyph's first row, cut to 5 columns.
    for (int col = 0; col < 5; ++col) EXPECT_EQ(page[(512 - 5) * 512 + 507 + col], w.bitmap[col]);
}

TEST_F(FontFreeTypeTest, KerningComesFromFreeType)
{
    FontFreeType* loaded = font(40);
    ReferenceFace reference(40);
    const std::u32string text = U"AVTo.W";
    int count = -1;
    // The array is made for the caller, who frees it with delete[].
    std::unique_ptr<int[]> kernings(loaded->getHorizontalKerningForTextUTF32(text, count));
    ASSERT_NE(kernings, nullptr);
    ASSERT_EQ(count, int(text.size()));
    // Entry i is the kerning between letters i - 1 and i, so the first letter has none.
    EXPECT_EQ(kernings[0], 0);
    bool anyKerning = false;
    for (size_t i = 1; i < text.size(); ++i) {
        EXPECT_EQ(kernings[i], reference.kerning(text[i - 1], text[i])) << "before letter " << i;
        EXPECT_EQ(loaded->getHorizontalKerningForChars(text[i - 1], text[i]), kernings[i]);
        // Without one non-zero pair, the comparisons above would also pass if both sides gave
        // nothing but zeros.
        anyKerning = anyKerning || kernings[i] != 0;
    }
    EXPECT_TRUE(anyKerning) << "DejaVu Sans kerns A and V";
    EXPECT_EQ(loaded->getHorizontalKerningForChars('A', 0x10FFFD), 0) << "a letter without glyph";
    EXPECT_EQ(loaded->getHorizontalKerningForTextUTF32(U"", count), nullptr);
}

TEST_F(FontFreeTypeTest, FontsOfOnePathShareTheFileBytes)
{
    FontFreeType* first = font(20);
    ASSERT_NE(first, nullptr);
    first->retain();
    // From here on a new font can only come from bytes already in memory.
    std::remove((base.path() + "root/" + bqtest::kFontName).c_str());
    FontFreeType* second = font(30);
    ASSERT_NE(second, nullptr) << "the bytes read for the first font serve the second";
    second->retain();
    // Drops the pool's references, so the release below ends the first font.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    first->release();
    EXPECT_NE(font(25), nullptr) << "still shared while one font lives";
    // The font of size 25 must go before the second is released, or it would keep the bytes alive
    // and the last check would fail.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    second->release();
    EXPECT_EQ(font(20), nullptr) << "the bytes went with the last font and the file is gone";
}

TEST_F(FontFreeTypeTest, FontMadeBeforeShutdownIsHarmlessAfterwards)
{
    FontFreeType* old = font(20);
    ASSERT_NE(old, nullptr);
    old->retain();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    // The old font is still alive here, held by the retain above.
    FontFreeType::shutdownFreeType();
    FontFreeType* fresh = font(20);
    ASSERT_NE(fresh, nullptr);
    old->release();
    // The new face and its shared bytes are untouched by the old font's end.
    const Glyph h = glyphOf(fresh, 'H');
    EXPECT_NE(h.bitmap, nullptr);
    EXPECT_GT(h.advance, 0);
}

struct CollectionCase {
    GlyphCollection glyphs;
    const char* custom;
    // Number of codes from 1 to 0xFF that the new atlas defines.
    size_t letters;
    std::u32string defined;
    std::u32string undefined;
};

TEST_F(FontFreeTypeTest, AtlasIsMadeOnceWithTheGlyphCollection)
{
    // 95 counts the codes from space to '~', and 189 adds the 94 from U+00A1 to U+00FE. A dynamic
    // atlas starts empty.
    const CollectionCase cases[] = {
        {GlyphCollection::DYNAMIC, nullptr, 0, U"", U"A "},
        {GlyphCollection::ASCII_BASIC, nullptr, 95, U"!~A ", U"\u00e9"},
        {GlyphCollection::LATIN1, nullptr, 189, U"\"!~ \u00a1\u00e9\u00fe", U"\u00ff"},
        {GlyphCollection::CUSTOM, "ab", 2, U"ab", U"c"},
    };
    for (const CollectionCase& c : cases) {
        FontFreeType* loaded = font(12, 0, c.glyphs, c.custom);
        ASSERT_NE(loaded, nullptr);
        engine::FontAtlas* atlas = loaded->createFontAtlas();
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(loaded->createFontAtlas(), atlas);
        EXPECT_EQ(atlas->getFont(), loaded);
        engine::FontLetterDefinition definition;
        for (char32_t letter : c.defined) {
            EXPECT_TRUE(atlas->getLetterDefinitionForChar(letter, definition)) << int(c.glyphs) << " " << letter;
        }
        for (char32_t letter : c.undefined) {
            EXPECT_FALSE(atlas->getLetterDefinitionForChar(letter, definition)) << int(c.glyphs) << " " << letter;
        }
        // Every letter of the collection is defined already, so the whole text brings nothing new.
        std::u32string all;
        for (char32_t letter = 1; letter < 0x100; ++letter) {
            // Looking a letter up does not define it, which is why the dynamic case still counts
            // 0.
            if (atlas->getLetterDefinitionForChar(letter, definition)) all += letter;
        }
        EXPECT_EQ(all.size(), c.letters) << int(c.glyphs);
        EXPECT_FALSE(atlas->prepareLetterDefinitions(all));
        atlas->release();
    }
}

} // namespace
