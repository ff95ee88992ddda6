/*
 * Follows glyphs from the font through the atlas to the texels of its pages. makeAtlas() sets up a
 * font and an atlas over it, prepareLetterDefinitions() renders letters into pages and records
 * where they lie, and glyphOf() renders the same glyph again as the reference for sizes, offsets
 * and, through expectGlyphOnPage(), pixels. The fixture holds one reference to the atlas and gives
 * it back in TearDown, so a test that releases the atlas itself must set the pointer to null. Page
 * overflow, outlines, purging, the null back end, other encodings and a font that is not TrueType
 * are covered too.
 */
#include "engine/ui/FontAtlas.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/RenderBackend.h"
#include "engine/renderer/Texture2D.h"
#include "tests/engine/ui/FontTestSupport.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using engine::FontAtlas;
using engine::FontFreeType;
using engine::FontLetterDefinition;
using engine::GlyphCollection;

// The glyph as the font renders it, copied out.
struct Glyph {
    std::vector<unsigned char> pixels;
    long width = 0;
    long height = 0;
    engine::Rect rect;
    int advance = 0;
};

// The code is in the font's own encoding, so a GB2312 font takes a GBK code here. The pixels stay
// empty when the font returns no bitmap.
Glyph glyphOf(FontFreeType* font, uint64_t code)
{
    Glyph g;
    unsigned char* bitmap = font->getGlyphBitmap(code, g.width, g.height, g.rect, g.advance);
    // An outlined glyph has two bytes a pixel: 10 x 12 pixels make 120 bytes plain and 240
    // outlined.
    const long bytes = g.width * g.height * (font->getOutlineSize() > 0 ? 2 : 1);
    if (bitmap != nullptr) g.pixels.assign(bitmap, bitmap + bytes);
    // With an outline the composed image is the caller's.
    if (font->getOutlineSize() > 0) delete[] bitmap;
    return g;
}

class FontAtlasTest : public bqtest::FontFixture {
protected:
    void TearDown() override
    {
        if (atlas != nullptr) atlas->release();
        bqtest::FontFixture::TearDown();
    }

    // An atlas of its own (the test holds its creation reference) over a dynamic font.
    FontAtlas* makeAtlas(float size, float outline = 0, const char* name = bqtest::kFontName)
    {
        font = FontFreeType::create(name, size, GlyphCollection::DYNAMIC, nullptr, false, outline);
        if (font == nullptr) return nullptr;
        // The test does not retain the font; the atlas's reference keeps it alive. A test that
        // calls this again must release the first atlas before, as the pointer is overwritten.
        atlas = font->createFontAtlas();
        return atlas;
    }

    // The look-up's result is dropped: a letter that was not prepared gives no error here, so
    // tests prepare it first.
    FontLetterDefinition definitionOf(char32_t letter)
    {
        FontLetterDefinition definition;
        atlas->getLetterDefinitionForChar(letter, definition);
        return definition;
    }

    std::vector<int> pageTexels(int page, int u, int v, int width, int height)
    {
        return bqtest::readPageTexels(atlas->getTexture(page), u, v, width, height);
    }

    // The page holds the letter's glyph at its cell, one pixel in from the cell's corner.
    void expectGlyphOnPage(char32_t letter)
    {
        const FontLetterDefinition d = definitionOf(letter);
        const Glyph g = glyphOf(font, letter);
        // One more than the glyph in each direction, for the empty edge row and column. The area
        // is capped at kWidth by kHeight, so of a larger glyph just the first rows and columns are
        // compared.
        const int width = std::min<int>(int(g.width) + 1, kWidth), height = std::min<int>(int(g.height) + 1, kHeight);
        const std::vector<int> texels = pageTexels(d.textureID, int(d.U), int(d.V), width, height);
        for (int row = 0; row < height; ++row) {
            for (int col = 0; col < width; ++col) {
                // Row 0 and column 0 are the cell's empty edge, which shifts the glyph by one: in
                // a glyph 10 wide, row 2, column 3 must hold pixel 1 * 10 + 2 = 12. The index
                // steps by the glyph's full width, not by the capped one, and counts one byte a
                // pixel, so this suits plain atlases, not outlined ones.
                const int expected = row == 0 || col == 0 ? 0 : g.pixels[size_t((row - 1) * g.width + col - 1)];
                ASSERT_NEAR(texels[size_t(row * width + col)], expected, 1)
                    << "letter " << unsigned(letter) << " at " << col << "," << row;
            }
        }
    }

    FontFreeType* font = nullptr;
    FontAtlas* atlas = nullptr;
};

TEST_F(FontAtlasTest, HelloLettersAreDefinedFromTheirGlyphs)
{
    ASSERT_NE(makeAtlas(40), nullptr);
    EXPECT_EQ(atlas->getTextures().size(), 1u);
    EXPECT_EQ(atlas->getLineHeight(), float(font->getFontMaxHeight()));
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"Hello"));
    for (char32_t letter : std::u32string(U"Helo")) {
        FontLetterDefinition d;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(letter, d)) << char(letter);
        const Glyph g = glyphOf(font, letter);
        EXPECT_EQ(d.xAdvance, g.advance);
        EXPECT_GT(d.xAdvance, 0);
        // The cell is the glyph's box with one pixel added on each side, a box 20 wide giving 22.
        // The offsets move back by that pixel so the ink stays in place.
        EXPECT_EQ(d.width, g.rect.size.width + 2);
        EXPECT_EQ(d.height, g.rect.size.height + 2);
        EXPECT_EQ(d.offsetX, g.rect.origin.x - 1);
        // The box's origin is counted from the baseline and the offset from the ascender: an
        // ascender of 37 and an origin of -28 give 37 - 28 - 1 = 8.
        EXPECT_EQ(d.offsetY, float(font->getFontAscender()) + g.rect.origin.y - 1);
        EXPECT_EQ(d.textureID, 0);
    }
    // Cells of one row, left to right in some order, one pixel apart at least.
    std::vector<FontLetterDefinition> cells;
    for (char32_t letter : std::u32string(U"Helo")) cells.push_back(definitionOf(letter));
    std::sort(cells.begin(), cells.end(), [](auto& a, auto& b) { return a.U < b.U; });
    for (size_t i = 1; i < cells.size(); ++i) EXPECT_GE(cells[i].U, cells[i - 1].U + cells[i - 1].width + 1);

    // The result tells whether a letter was added, so a repeated or empty text gives false, and
    // one new letter among known ones is enough for true.
    EXPECT_FALSE(atlas->prepareLetterDefinitions(U"Hello")) << "nothing new";
    EXPECT_FALSE(atlas->prepareLetterDefinitions(U""));
    EXPECT_TRUE(atlas->prepareLetterDefinitions(U"Hello!"));
    FontLetterDefinition missing;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar('x', missing));
}

TEST_F(FontAtlasTest, PageHoldsTheUploadedGlyphs)
{
    ASSERT_NE(makeAtlas(40), nullptr);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"Hg"));
    // A second call adds to a page that already holds uploaded glyphs and must leave the pixels of
    // the first letters as they were.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"Q"));
    for (char32_t letter : std::u32string(U"HgQ")) expectGlyphOnPage(letter);
}

TEST_F(FontAtlasTest, SpaceIsAValidLetterOfZeroSize)
{
    ASSERT_NE(makeAtlas(30), nullptr);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U" "));
    FontLetterDefinition space;
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(' ', space));
    // No pixels means no edge either: the size stays 0 instead of becoming 2, while the advance
    // still moves the pen.
    EXPECT_EQ(space.width, 0);
    EXPECT_EQ(space.height, 0);
    EXPECT_EQ(space.xAdvance, glyphOf(font, ' ').advance);
    EXPECT_GT(space.xAdvance, 0);
}

TEST_F(FontAtlasTest, FullPageOverflowsToANewPage)
{
    ASSERT_NE(makeAtlas(40), nullptr);
    std::u32string text;
    for (char32_t c = 0x21; c <= 0x17F; ++c) {
        // Leaves out 0x7F to 0xA0, the delete and control codes and the no-break space, which
        // gives 94 + 223 = 317 letters, enough at this size to need a second page.
        if (c < 0x7F || c > 0xA0) text += c;
    }
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    const int pages = int(atlas->getTextures().size());
    ASSERT_GE(pages, 2);
    std::vector<std::vector<FontLetterDefinition>> byPage(static_cast<size_t>(pages));
    for (char32_t c : text) {
        const FontLetterDefinition d = definitionOf(c);
        if (d.width == 0) continue;
        ASSERT_GE(d.textureID, 0);
        ASSERT_LT(d.textureID, pages);
        EXPECT_NE(atlas->getTexture(d.textureID), nullptr);
        EXPECT_LE(d.U + d.width, FontAtlas::CacheTextureWidth) << unsigned(c);
        EXPECT_LE(d.V + d.height, FontAtlas::CacheTextureHeight) << unsigned(c);
        byPage[size_t(d.textureID)].push_back(d);
    }
    for (const auto& cells : byPage) {
        ASSERT_FALSE(cells.empty());
        for (size_t i = 0; i < cells.size(); ++i) {
            for (size_t k = i + 1; k < cells.size(); ++k) {
                const auto& a = cells[i];
                const auto& b = cells[k];
                // Two cells are apart when one ends at or before the other's start in either
                // direction; cells that just touch pass.
                const bool apart = a.U + a.width <= b.U || b.U + b.width <= a.U || a.V + a.height <= b.V ||
                                   b.V + b.height <= a.V;
                EXPECT_TRUE(apart) << "cells overlap at " << a.U << "," << a.V << " and " << b.U << "," << b.V;
            }
        }
    }
    // The last letter of page 0 went up with the full page, a letter of the last page with the final upload.
    char32_t lastOnFirst = 0, onLast = 0;
    // Starts below zero so that a cell at 0,0 can win. The search takes the greatest V on page 0
    // and, within that row, the greatest U; onLast ends as the last letter of the text that lies
    // on the last page.
    float lastV = -1, lastU = -1;
    for (char32_t c : text) {
        const FontLetterDefinition d = definitionOf(c);
        if (d.width == 0) continue;
        if (d.textureID == 0 && (d.V > lastV || (d.V == lastV && d.U > lastU))) {
            lastOnFirst = c;
            lastV = d.V;
            lastU = d.U;
        }
        if (d.textureID == pages - 1) onLast = c;
    }
    expectGlyphOnPage(lastOnFirst);
    expectGlyphOnPage(onLast);
}

TEST_F(FontAtlasTest, GlyphLargerThanAPageKeepsItsAdvanceAndDrawsNothing)
{
    ASSERT_NE(makeAtlas(700), nullptr);
    EXPECT_TRUE(atlas->prepareLetterDefinitions(U"W."));
    FontLetterDefinition w;
    EXPECT_TRUE(atlas->getLetterDefinitionForChar('W', w));
    EXPECT_EQ(w.width, 0);
    // An advance wider than the page shows that the W really cannot fit; keeping it lets the text
    // after the W start at the right place.
    EXPECT_GT(w.xAdvance, FontAtlas::CacheTextureWidth);
    FontLetterDefinition dot;
    EXPECT_TRUE(atlas->getLetterDefinitionForChar('.', dot));
    EXPECT_GT(dot.width, 0) << "a glyph that fits is still placed";
    EXPECT_EQ(atlas->getTextures().size(), 1u);
}

// The null back end draws nothing: its atlases keep no page pixels, and every letter gets the definition (place,
// size, page) it gets with GL, plain or outlined, over several pages.
TEST_F(FontAtlasTest, ThroughTheNullBackEndLettersGetTheirGLDefinitionsOnPagesWithoutPixels)
{
    std::u32string text;
    for (char32_t c = 0x21; c <= 0x17F; ++c) {
        if (c < 0x7F || c > 0xA0) text += c;
    }
    for (const float outline : {0.0f, 2.0f}) {
        ASSERT_NE(makeAtlas(40, outline), nullptr);
        ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
        ASSERT_GE(atlas->getTextures().size(), 2u);

        const engine::RenderBackend::Kind kind = engine::RenderBackend::get();
        // Switched before the font and atlas are made, so that the unseen atlas is built on the
        // null back end. Until the old kind is set again, results are just collected: a failing
        // ASSERT returns from the test at once and would leave the null back end on.
        engine::RenderBackend::set(engine::RenderBackend::Kind::Null);
        FontFreeType* unseenFont = FontFreeType::create(bqtest::kFontName, 40, GlyphCollection::DYNAMIC, nullptr, false,
                                                        outline);
        FontAtlas* unseen = unseenFont == nullptr ? nullptr : unseenFont->createFontAtlas();
        const bool prepared = unseen != nullptr && unseen->prepareLetterDefinitions(text);
        const std::size_t pages = unseen == nullptr ? 0 : unseen->getTextures().size();
        std::vector<std::string> differences;
        for (char32_t c : text) {
            FontLetterDefinition drawn;
            FontLetterDefinition blind;
            atlas->getLetterDefinitionForChar(c, drawn);
            if (unseen != nullptr) unseen->getLetterDefinitionForChar(c, blind);
            const bool same = drawn.U == blind.U && drawn.V == blind.V && drawn.width == blind.width &&
                              drawn.height == blind.height && drawn.offsetX == blind.offsetX &&
                              drawn.offsetY == blind.offsetY && drawn.xAdvance == blind.xAdvance &&
                              drawn.textureID == blind.textureID && drawn.validDefinition == blind.validDefinition;
            if (!same) differences.push_back(std::to_string(unsigned(c)));
        }
        // Its page names come from the null back end: it goes before GL is back.
        if (unseen != nullptr) unseen->release();
        engine::RenderBackend::set(kind);

        EXPECT_TRUE(prepared) << outline;
        EXPECT_EQ(pages, atlas->getTextures().size()) << outline;
        EXPECT_TRUE(differences.empty()) << "outline " << outline << ": " << differences.size() << " letters differ";
        // makeAtlas() overwrites the pointer in the next round, and TearDown releases what is left
        // in it.
        atlas->release();
        atlas = nullptr;
    }
}

// The line grows by the outline above and below, in pixels: 2 * outline * scale, so outline 2 at
// scale 2 adds 8.
struct OutlineCase {
    float scale;
    float outline;
    float extraLineHeight;
};

TEST_F(FontAtlasTest, OutlineAtlasHasTwoChannelPagesAndTallerLines)
{
    for (const OutlineCase& c : {OutlineCase{1, 0, 0}, OutlineCase{1, 1, 2}, OutlineCase{2, 2, 8}}) {
        engine::Director::getInstance()->setContentScaleFactor(c.scale);
        ASSERT_NE(makeAtlas(20, c.outline), nullptr);
        EXPECT_EQ(atlas->getLineHeight(), float(font->getFontMaxHeight()) + c.extraLineHeight) << c.outline;
        const auto format = c.outline > 0 ? engine::Texture2D::PixelFormat::AI88 : engine::Texture2D::PixelFormat::A8;
        EXPECT_EQ(atlas->getTexture(0)->getPixelFormat(), format);
        ASSERT_TRUE(atlas->prepareLetterDefinitions(U"Ab"));
        const FontLetterDefinition a = definitionOf('A');
        // At scale 2 a cell 32 pixels wide is stored as 16, so it is scaled back up before
        // comparing.
        EXPECT_EQ(a.width * c.scale, glyphOf(font, 'A').rect.size.width + 2) << "cells are kept in points";
        // A purge starts over without growing the line height again.
        atlas->purgeTexturesAtlas();
        EXPECT_EQ(atlas->getLineHeight(), float(font->getFontMaxHeight()) + c.extraLineHeight);
        atlas->release();
        atlas = nullptr;
    }
}

TEST_F(FontAtlasTest, PurgePostsPurgeThenResetAndStartsOver)
{
    ASSERT_NE(makeAtlas(40), nullptr);
    std::u32string text;
    for (char32_t c = 0x21; c <= 0x17F; ++c) text += c;
    atlas->prepareLetterDefinitions(text);
    ASSERT_GE(atlas->getTextures().size(), 2u);

    std::vector<std::pair<std::string, void*>> events;
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    auto record = [&](engine::EventCustom* event) { events.emplace_back(event->getEventName(), event->getUserData()); };
    auto* purge = dispatcher->addCustomEventListener(FontAtlas::CMD_PURGE_FONTATLAS, record);
    auto* reset = dispatcher->addCustomEventListener(FontAtlas::CMD_RESET_FONTATLAS, record);

    atlas->purgeTexturesAtlas();
    const std::vector<std::pair<std::string, void*>> expected = {{"__cc_PURGE_FONTATLAS", atlas},
                                                                {"__cc_RESET_FONTATLAS", atlas}};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(atlas->getTextures().size(), 1u);
    FontLetterDefinition d;
    // The purge forgets letters as well as pages; H has to be prepared again and then takes the
    // first cell, at 0,0.
    EXPECT_FALSE(atlas->getLetterDefinitionForChar('H', d));
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"H"));
    d = definitionOf('H');
    EXPECT_EQ(d.U, 0);
    EXPECT_EQ(d.V, 0);
    EXPECT_EQ(d.textureID, 0);
    expectGlyphOnPage('H');
    dispatcher->removeEventListener(purge);
    dispatcher->removeEventListener(reset);
}

TEST_F(FontAtlasTest, PurgedAtlasOutlivesListenersThatLetGo)
{
    ASSERT_NE(makeAtlas(20), nullptr);
    // The test's own reference, given back at the end, lets the font outlive the atlas; with the
    // pool cleared, the atlas is the other holder counted here.
    font->retain();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    const unsigned int fontHolders = font->getReferenceCount();
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    bool resetSeen = false;
    // This listener drops the test's reference to the atlas while the purge is still running. The
    // purge has to keep one of its own until the reset event is sent, or the reset listener would
    // read a destroyed atlas.
    auto* purge = dispatcher->addCustomEventListener(FontAtlas::CMD_PURGE_FONTATLAS, [&](engine::EventCustom* e) {
        static_cast<FontAtlas*>(e->getUserData())->release();
    });
    auto* reset = dispatcher->addCustomEventListener(FontAtlas::CMD_RESET_FONTATLAS, [&](engine::EventCustom* e) {
        resetSeen = static_cast<FontAtlas*>(e->getUserData())->getFont() == font;
    });
    FontAtlas* purged = atlas;
    // Cleared before the purge, since the listener gives the reference back and TearDown would do
    // it a second time.
    atlas = nullptr;
    purged->purgeTexturesAtlas();
    EXPECT_TRUE(resetSeen);
    EXPECT_EQ(font->getReferenceCount(), fontHolders - 1) << "the atlas went when the purge returned";
    dispatcher->removeEventListener(purge);
    dispatcher->removeEventListener(reset);
    font->release();
}

TEST_F(FontAtlasTest, ScalingChangesSizesButNotPlaces)
{
    ASSERT_NE(makeAtlas(40), nullptr);
    atlas->prepareLetterDefinitions(U"Wi");
    const FontLetterDefinition before = definitionOf('W');
    atlas->scaleFontLetterDefinition(0.5f);
    const FontLetterDefinition after = definitionOf('W');
    EXPECT_EQ(after.U, before.U);
    EXPECT_EQ(after.V, before.V);
    EXPECT_EQ(after.textureID, before.textureID);
    EXPECT_EQ(after.width, before.width * 0.5f);
    EXPECT_EQ(after.height, before.height * 0.5f);
    EXPECT_EQ(after.offsetX, before.offsetX * 0.5f);
    EXPECT_EQ(after.offsetY, before.offsetY * 0.5f);
    // The advance is a whole number and loses its fraction: 37 * 0.5 = 18.5 becomes 18.
    EXPECT_EQ(after.xAdvance, int(float(before.xAdvance) * 0.5f));
}

TEST_F(FontAtlasTest, ChineseCodedFontIsAskedForGBKCodesLetterByLetter)
{
    asset("fonts/gb.ttf", bqtest::relabelCharMaps(fontBytes, 3, 3));
    ASSERT_NE(makeAtlas(30, 0, "fonts/gb.ttf"), nullptr);
    ASSERT_EQ(font->getEncoding(), FT_ENCODING_GB2312);
    // U+3070 is A4D0 in GBK; U+00E9 is A8A6 (two bytes for a code below 256); U+D800 has no GBK code and
    // is asked for as code 0; none of them may shift the codes of the others.
    const std::u32string text = {0xE9, 0xD800, 0x3070, U'H'};
    // The letter with a two-byte code below 256 and the one with no code stand before the others,
    // so a slip in step would give the later letters wrong glyphs.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    const std::pair<char32_t, unsigned> expected[] = {{0x3070, 0xA4D0}, {0xE9, 0xA8A6}, {0xD800, 0}, {U'H', 'H'}};
    for (const auto& [letter, code] : expected) {
        const FontLetterDefinition d = definitionOf(letter);
        const Glyph g = glyphOf(font, code);
        EXPECT_EQ(d.xAdvance, g.advance) << unsigned(letter);
        EXPECT_EQ(d.width, g.rect.size.width == 0 ? 0 : g.rect.size.width + 2) << unsigned(letter);
        EXPECT_EQ(d.offsetY, g.rect.size.width == 0 ? 0 : font->getFontAscender() + g.rect.origin.y - 1);
    }
    // If the code found no glyph, the atlas and glyphOf() would agree on the missing-glyph box and
    // the loop would still pass; this rules that out.
    EXPECT_NE(definitionOf(0x3070).xAdvance, glyphOf(font, 0).advance) << "a real glyph, not the missing-glyph box";
}

TEST_F(FontAtlasTest, FontWithAnotherEncodingRendersNothingOnDemand)
{
    asset("fonts/symbol.ttf", bqtest::relabelCharMaps(fontBytes, 3, 0));
    ASSERT_NE(makeAtlas(30, 0, "fonts/symbol.ttf"), nullptr);
    // The character map is neither Unicode nor GB2312, so no letter is rendered and the call
    // reports nothing new.
    EXPECT_FALSE(atlas->prepareLetterDefinitions(U"Hello"));
    FontLetterDefinition d;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar('H', d));
}

// A font kind that fills its atlas itself.
class PlainFont : public engine::Font {
public:
    engine::FontAtlas* createFontAtlas() override { return new FontAtlas(*this); }
    int* getHorizontalKerningForTextUTF32(const std::u32string&, int&) const override { return nullptr; }
};

TEST_F(FontAtlasTest, AtlasOfAnotherFontKindHoldsWhatItIsGiven)
{
    auto* plain = new PlainFont();
    atlas = plain->createFontAtlas();
    EXPECT_EQ(plain->getReferenceCount(), 2u) << "the atlas retains its font";
    plain->release();
    // Without a TrueType font there is nothing to render from, so the atlas starts with no page
    // and refuses to prepare letters.
    EXPECT_TRUE(atlas->getTextures().empty());
    EXPECT_FALSE(atlas->prepareLetterDefinitions(U"abc"));
    EXPECT_EQ(atlas->getTexture(0), nullptr);

    auto* page = new engine::Texture2D();
    atlas->addTexture(page, 0);
    EXPECT_EQ(page->getReferenceCount(), 2u);
    EXPECT_EQ(atlas->getTexture(0), page);
    page->release();

    FontLetterDefinition a;
    a.U = 4;
    a.width = 8;
    a.xAdvance = 9;
    // Validity is set by hand here; b below keeps the default, and a look-up reports it as absent
    // although it is stored.
    a.validDefinition = true;
    atlas->addLetterDefinition('a', a);
    FontLetterDefinition invalid;
    atlas->addLetterDefinition('b', invalid);
    FontLetterDefinition out;
    EXPECT_TRUE(atlas->getLetterDefinitionForChar('a', out));
    EXPECT_EQ(out.U, 4);
    EXPECT_EQ(out.xAdvance, 9);
    EXPECT_FALSE(atlas->getLetterDefinitionForChar('b', out)) << "stored but not valid";
    atlas->setLineHeight(17);
    EXPECT_EQ(atlas->getLineHeight(), 17);
    atlas->purgeTexturesAtlas();
    EXPECT_EQ(atlas->getTexture(0), page) << "only TrueType atlases are purged";
}

} // namespace
