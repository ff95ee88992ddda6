/*
 * Drives labels through their public calls and checks the layout numbers, the drawn pixels and the
 * ownership of font atlases. A setter that changes a value marks the content dirty, and
 * getContentSize runs the pending layout, so the tests ask for the size before they read the flag
 * or the quads through LabelTestAccess. Pixel tests place the label, draw it and count ink on the
 * rendered surface. Atlases are shared through FontAtlasCache, so the last tests compare reference
 * counts, which are meaningful after the autorelease pool has been cleared.
 */
#include "engine/ui/Label.h"

#include "engine/renderer/TextureCache.h"
#include "engine/ui/FontAtlasCache.h"
#include "tests/engine/renderer/TextureCacheTestSupport.h"
#include "tests/engine/ui/LabelTestSupport.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using engine::Label;
using engine::LabelTestAccess;
using engine::Size;

class LabelTest : public bqtest::LabelFixture {};

TEST_F(LabelTest, MissingFontFileGivesNoLabel)
{
    EXPECT_EQ(Label::createWithTTF("Hi", "fonts/missing.ttf", 20.0f), nullptr);
}

TEST_F(LabelTest, UnreadableFontGivesNoLabelAndNamesTheFont)
{
    // The file exists, so the failure comes from reading it as a font and not from looking it up
    // as in the missing-font test.
    asset("fonts/broken.ttf", "not a font at all");
    bqtest::CaptureStdout captured;
    EXPECT_EQ(Label::createWithTTF("Hi", "fonts/broken.ttf", 20.0f), nullptr);
    const std::string logged = captured.finish();
    EXPECT_NE(logged.find("no label in the font \"fonts/broken.ttf\""), std::string::npos) << logged;

    // initWithTTF answers the failure too; the label is left blank.
    Label* label = Label::create();
    // This goes through an existing label, where a failure cannot be told by a null pointer. The
    // type and the atlas are checked to show that no half-made font state stays behind.
    EXPECT_FALSE(label->initWithTTF("Hi", "fonts/broken.ttf", 20.0f, Size::ZERO));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::SYSTEM_FONT);
    EXPECT_EQ(label->getFontAtlas(), nullptr);
}

TEST_F(LabelTest, ContentSizeIsAdvancesWithKerningByLineHeight)
{
    // The size has to equal the default size of makeLabel, or the two sides would measure
    // different glyphs.
    const bqtest::FreeTypeMetrics metrics(BQ_TEST_FONT, 20.0f);
    for (const std::u32string& text : {std::u32string(U"Hello"), std::u32string(U"AVAWAY"), std::u32string(U"To.")}) {
        // Copying each char32_t into one char gives valid UTF-8 only because the texts are plain
        // ASCII.
        std::string utf8(text.begin(), text.end());
        Label* text8 = makeLabel(utf8);
        ASSERT_NE(text8, nullptr);
        const Size size = text8->getContentSize();
        EXPECT_FLOAT_EQ(size.width, float(metrics.width(text))) << utf8;
        EXPECT_FLOAT_EQ(size.height, float(metrics.lineHeight())) << utf8;
        EXPECT_EQ(text8->getStringNumLines(), 1);
        // One quad per character holds here because none of the texts has a space, which takes
        // room but gets no quad.
        EXPECT_EQ(LabelTestAccess::quadCount(text8), int(text.size())) << utf8;
    }
    // Kerning matters for these pairs, or the check above would not tell it apart from plain advances.
    EXPECT_NE(metrics.width(U"AVAWAY"), metrics.advance(U'A') * 3 + metrics.advance(U'V') + metrics.advance(U'W') +
                                            metrics.advance(U'Y'));
}

TEST_F(LabelTest, EmptyTextHasZeroSizeAndDropsEarlierLetters)
{
    Label* empty = makeLabel("");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->getContentSize().equals(Size::ZERO));

    Label* text = makeLabel("Hi");
    // Asking for a letter creates a sprite that becomes a child of the label. Emptying the text
    // must therefore remove that child as well as the quads.
    ASSERT_NE(text->getLetter(0), nullptr);
    EXPECT_EQ(text->getChildrenCount(), 1);
    text->setString("");
    EXPECT_TRUE(text->getContentSize().equals(Size::ZERO));
    EXPECT_EQ(LabelTestAccess::quadCount(text), 0);
    EXPECT_EQ(text->getChildrenCount(), 0);
    EXPECT_EQ(text->getLetter(0), nullptr);
}

TEST_F(LabelTest, InvalidUtf8KeepsThePreviousLettersWithALogLine)
{
    Label* text = makeLabel("Hi");
    const Size before = text->getContentSize();
    bqtest::CaptureStdout capture;
    // The byte C3 opens a two-byte sequence, but 28 is an open bracket and not a continuation
    // byte, so decoding fails after the A. The raw string is stored all the same, while size and
    // quads still belong to "Hi".
    text->setString("A\xC3\x28");
    const std::string logged = capture.finish();
    EXPECT_NE(logged.find("Label::setString: the text is not valid UTF-8"), std::string::npos) << logged;
    EXPECT_EQ(text->getString(), "A\xC3\x28");
    EXPECT_TRUE(text->getContentSize().equals(before));
    EXPECT_EQ(LabelTestAccess::quadCount(text), 2);

    // FF cannot occur in UTF-8, and this label has no earlier letters to fall back on, so its size
    // is zero.
    Label* fresh = makeLabel("\xFF");
    EXPECT_TRUE(fresh->getContentSize().equals(Size::ZERO));
}

TEST_F(LabelTest, DimensionSettersFollowTheirRules)
{
    // The box already fixes the line width at 100, so the later request for 10 is ignored. The
    // next label has no box width and accepts the 10.
    Label* text = makeLabel("Hi", 20.0f, Size(100, 0));
    text->setMaxLineWidth(10);
    EXPECT_FLOAT_EQ(text->getMaxLineWidth(), 100.0f);

    Label* free = makeLabel("Hi");
    free->setMaxLineWidth(10);
    EXPECT_FLOAT_EQ(free->getMaxLineWidth(), 10.0f);

    free->setOverflow(Label::Overflow::RESIZE_HEIGHT);
    // With RESIZE_HEIGHT the height results from the layout, so the given 40 is stored as 0 while
    // the width of 50 is kept.
    free->setDimensions(50, 40);
    EXPECT_TRUE(free->getDimensions().equals(Size(50, 0)));
}

TEST_F(LabelTest, SettersMarkTheContentOnlyWhenTheValueChanges)
{
    // Each row pairs a call that repeats the value a fresh "Hi" label already has with one that
    // changes it. If a default of the label changes, the matching "same" call has to change too.
    struct Case {
        const char* name;
        std::function<void(Label*)> same;
        std::function<void(Label*)> changed;
    };
    const Case cases[] = {
        {"string", [](Label* l) { l->setString("Hi"); }, [](Label* l) { l->setString("Ho"); }},
        {"alignment", [](Label* l) { l->setAlignment(engine::TextHAlignment::LEFT, engine::TextVAlignment::TOP); },
         [](Label* l) { l->setAlignment(engine::TextHAlignment::RIGHT, engine::TextVAlignment::TOP); }},
        {"line spacing", [](Label* l) { l->setLineSpacing(0); }, [](Label* l) { l->setLineSpacing(2); }},
        {"dimensions", [](Label* l) { l->setDimensions(0, 0); }, [](Label* l) { l->setDimensions(40, 0); }},
        {"char wrap", [](Label* l) { l->setLineBreakWithoutSpace(false); },
         [](Label* l) { l->setLineBreakWithoutSpace(true); }},
    };
    for (const Case& c : cases) {
        Label* text = makeLabel("Hi");
        // Runs the first layout, which clears the flag. Without it the label would still be dirty
        // from its creation and the "same" check could not pass.
        text->getContentSize();
        ASSERT_FALSE(LabelTestAccess::contentDirty(text));
        // The unchanged call has to run first, since the changing one leaves the flag set.
        c.same(text);
        EXPECT_FALSE(LabelTestAccess::contentDirty(text)) << c.name;
        c.changed(text);
        EXPECT_TRUE(LabelTestAccess::contentDirty(text)) << c.name;
    }
}

TEST_F(LabelTest, DescriptionCarriesTagAndText)
{
    Label* text = makeLabel("Hi");
    text->setTag(5);
    EXPECT_EQ(text->getDescription(), "<Label | Tag = 5, Label = >Hi");
}

TEST_F(LabelTest, GetLetterServesOnlyDrawnLetters)
{
    // This label has text but no font atlas, so even an index inside the text gives no sprite.
    Label* blank = Label::create();
    blank->setString("Hi");
    EXPECT_EQ(blank->getLetter(0), nullptr);

    Label* text = makeLabel("H i");
    // The text has three characters, so 2 is the last valid index and 3 is the first one past the
    // end.
    EXPECT_EQ(text->getLetter(3), nullptr);
    EXPECT_EQ(text->getLetter(-1), nullptr);
    EXPECT_EQ(text->getLetter(1), nullptr) << "a space has no quad";
    engine::Sprite* first = text->getLetter(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(text->getLetter(0), first);
    EXPECT_EQ(first->getParent(), text);

    engine::FontLetterDefinition definition;
    ASSERT_TRUE(text->getFontAtlas()->getLetterDefinitionForChar(U'H', definition));
    const engine::Vec2 topLeft = LabelTestAccess::letterTopLeft(text, 0);
    // The sprite is placed by its centre while the layout gives the top-left of the cell, and y
    // grows upwards. Half the width is therefore added to x and half the height taken from y.
    EXPECT_FLOAT_EQ(first->getPositionX(), topLeft.x + definition.width / 2);
    EXPECT_FLOAT_EQ(first->getPositionY(), topLeft.y - definition.height / 2);
}

TEST_F(LabelTest, DrawsInkInsideItsBoundingBox)
{
    Label* text = makeLabel("Hi", 24.0f);
    text->setPosition(32, 32);
    draw(text);
    const engine::Rect box = text->getBoundingBox();
    // The box is rounded outwards and widened by one pixel for soft glyph edges. Edges at 20.4 and
    // 43.6 give the range 19 to 45, whose end is exclusive.
    const int x0 = int(std::floor(box.getMinX())) - 1, x1 = int(std::ceil(box.getMaxX())) + 1;
    const int y0 = int(std::floor(box.getMinY())) - 1, y1 = int(std::ceil(box.getMaxY())) + 1;
    // This check has to hold for the next one to mean anything, since an empty surface would also
    // give equal counts.
    EXPECT_GT(inkIn(x0, y0, x1, y1), 20);
    EXPECT_EQ(inkIn(0, 0, kWidth, kHeight), inkIn(x0, y0, x1, y1)) << "ink outside the box";
}

TEST_F(LabelTest, TextColourTintsTheGlyphs)
{
    Label* text = makeLabel("H", 40.0f);
    text->setTextColor(engine::RGBAByteColor(255, 0, 0, 255));
    text->setPosition(32, 32);
    draw(text);
    int red = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Red is in the top byte and alpha in the lowest. An opaque red pixel reads
            // 0xFF0000FF: it has alpha, its green byte is 0, and its red byte is above 0x80, so it
            // counts.
            const uint32_t p = pixel(x, y);
            if ((p & 0xFF) == 0) continue;
            EXPECT_EQ((p >> 16) & 0xFF, 0u) << x << "," << y;
            red += (p >> 24) > 0x80 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 20);
}

TEST_F(LabelTest, HiddenLetterStopsDrawing)
{
    Label* text = makeLabel("H", 40.0f);
    text->setPosition(32, 32);
    // The text has a single letter, so hiding its sprite must leave the surface without ink.
    text->getLetter(0)->setVisible(false);
    draw(text);
    EXPECT_EQ(inkIn(0, 0, kWidth, kHeight), 0);
}

TEST_F(LabelTest, FontAtlasPurgeRebuildsAndKeepsLineHeight)
{
    Label* text = makeLabel("Hi\nHi", 24.0f);
    // Set by hand before the purge, so that a rebuild which took the line height from the font
    // again would show up. Two lines of 30 give the height of 60 checked below.
    text->setLineHeight(30);
    ASSERT_EQ(text->getStringNumLines(), 2);
    engine::FontAtlas* before = text->getFontAtlas();
    ASSERT_NE(before, nullptr);
    engine::FontAtlasCache::purgeCachedData();
    EXPECT_NE(text->getFontAtlas(), nullptr);
    EXPECT_FLOAT_EQ(text->getLineHeight(), 30.0f);
    EXPECT_FLOAT_EQ(text->getContentSize().height, 60.0f);
    text->setPosition(32, 32);
    draw(text);
    EXPECT_GT(inkIn(0, 0, kWidth, kHeight), 20);
}

TEST_F(LabelTest, ShrinkingLabelsLeaveEveryAtlasTheyPassedToTheCacheAlone)
{
    // Each shrink step takes the atlas of a smaller size and gives the previous one back.
    const float base = 15.0f;
    struct ShrinkCase {
        const char* text;
        Size box;
    };
    // The rows overflow in different ways: words that wrap in a small box, eight forced lines in a
    // box 2 high, and one long word without a break.
    const ShrinkCase cases[] = {
        {"one two three four five six", Size(40, 20)},
        {"a\nb\nc\nd\ne\nf\ng\nh", Size(30, 2)},
        {"wwwwwwww", Size(25, 12)},
    };
    for (const ShrinkCase& c : cases) {
        Label* label = makeLabel(c.text, base, c.box);
        label->setOverflow(Label::Overflow::SHRINK);
        label->getContentSize();
        EXPECT_LT(label->getTTFConfig().fontSize, base) << c.text;
        EXPECT_EQ(label->getFontAtlas()->getReferenceCount(), 2u) << c.text << ": the cache's and the label's";
    }
    // Destroys the pooled labels, which give their atlases back. Before this, the atlas of the
    // final size would still have a second holder.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    // Walks the whole point sizes from 1 to 15. A count above 1 would point to a shrink step that
    // took an atlas without returning it.
    for (int size = 1; size <= int(base); ++size) {
        const engine::TTFConfig config(bqtest::kFontName, float(size));
        engine::FontAtlas* atlas = engine::FontAtlasCache::getFontAtlasTTF(config);
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->getReferenceCount(), 1u) << size << " points: only the cache holds it";
    }
}

struct OutlivingCase {
    const char* name;
    bool charMap;
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const OutlivingCase& c, std::ostream* out)
{
    *out << c.name;
}

class LabelOutlivingPurgeTest : public bqtest::LabelFixture, public ::testing::WithParamInterface<OutlivingCase> {};

// A purge drops every atlas from the cache; a label that did not rebuild its atlas (a char map, or no purge
// event reached it) still frees the one it holds when it goes.
TEST_P(LabelOutlivingPurgeTest, LabelStillFreesItsAtlasWhenDestroyed)
{
    Label* label = nullptr;
    if (GetParam().charMap) {
        // An 80 by 32 image cut into cells of 8 by 16 gives ten columns and two rows. Counting
        // starts at '0', so the text "0123" uses the first four cells.
        asset("fonts/digits.png", bqtest::solidPng(80, 32, 255, 255, 255, 255));
        label = Label::create();
        ASSERT_TRUE(label->setCharMap(director->getTextureCache()->addImage("fonts/digits.png"), 8, 16, '0'));
    } else {
        label = makeLabel("Hi", 20.0f);
        ASSERT_NE(label, nullptr);
        // Keeps the purge event from reaching the label, which would otherwise rebuild its atlas.
        // The dispatcher belongs to the shared director, so it is switched on again after the
        // purge.
        director->getEventDispatcher()->setEnabled(false);
    }
    label->retain();
    label->setString("0123");
    label->getContentSize();
    engine::Font* font = label->getFontAtlas()->getFont();
    // The extra reference keeps the font readable after the atlas that holds it has gone.
    font->retain();
    // Drops the pool's references first, so that the count taken next has no temporary holders in
    // it. The label survives because it was retained above.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    const unsigned int holders = font->getReferenceCount();

    engine::FontAtlasCache::purgeCachedData();
    director->getEventDispatcher()->setEnabled(true);
    // Gives up the last reference to the label, so its destructor runs here and has to free the
    // atlas.
    label->release();
    EXPECT_EQ(font->getReferenceCount(), holders - 1) << "the atlas, holding the font, is gone";
    font->release();
}

INSTANTIATE_TEST_SUITE_P(Kinds, LabelOutlivingPurgeTest,
                         ::testing::Values(OutlivingCase{"CharMap", true},
                                           OutlivingCase{"TTFWithoutPurgeEvents", false}),
                         [](const ::testing::TestParamInfo<OutlivingCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
