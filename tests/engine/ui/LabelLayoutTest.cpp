/*
 * Checks how a label breaks lines, aligns them and handles text that overflows its box. Expected
 * positions come from font metrics measured apart from the label, or from the numbers in a small
 * bitmap font descriptor. Layout is lazy: a test sets its properties, calls getContentSize to make
 * the label lay itself out, and then reads lines, letter positions and quads through
 * LabelTestAccess. Values read before that call can be stale, so the order matters even where the
 * returned size is ignored.
 */
#include "engine/ui/Label.h"

#include "tests/engine/renderer/TextureCacheTestSupport.h"
#include "tests/engine/ui/LabelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Label;
using engine::LabelTestAccess;
using engine::Size;
using engine::TextHAlignment;
using engine::TextVAlignment;

class LabelLayoutTest : public bqtest::LabelFixture {
protected:
    // Returns the line number of each of the first count characters. Spaces and line breaks have
    // an index too, so count is the length of the text in characters, not the number of visible
    // letters.
    std::vector<int> lines(Label* label, int count)
    {
        label->getContentSize();
        std::vector<int> result;
        for (int i = 0; i < count; ++i) result.push_back(LabelTestAccess::lineOf(label, i));
        return result;
    }

    // Measured at 20 points, so it can only be compared with labels laid out at that size.
    const bqtest::FreeTypeMetrics metrics{BQ_TEST_FONT, 20.0f};
};

TEST_F(LabelLayoutTest, WordWrapBreaksAtTheWordBoundary)
{
    const float hello = float(metrics.width(U"hello "));
    const float whole = float(metrics.width(U"hello world"));
    // Halfway between the two widths, "hello " fits and "hello world" does not, whatever the exact
    // glyph sizes are.
    Label* text = makeLabel("hello world", 20.0f, Size((hello + whole) / 2, 0));
    EXPECT_EQ(text->getStringNumLines(), 2);
    EXPECT_EQ(lines(text, 11), (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}));
    // The space that ends the first line does not count towards its width.
    EXPECT_FLOAT_EQ(LabelTestAccess::linesWidth(text).at(0), float(metrics.width(U"hello")));
    EXPECT_FLOAT_EQ(text->getContentSize().height, 2.0f * float(metrics.lineHeight()));
    engine::FontLetterDefinition w;
    text->getFontAtlas()->getLetterDefinitionForChar(U'w', w);
    // A letter's left edge is the pen position plus the glyph's own offset, so equality with the
    // offset alone means the pen is back at 0.
    EXPECT_FLOAT_EQ(LabelTestAccess::letterTopLeft(text, 6).x, w.offsetX) << "the second line starts at the left";
}

TEST_F(LabelLayoutTest, LongWordIsCutWhereItCrossesTheWidth)
{
    // Room for three letters plus one point, so rounding cannot push the third one out.
    const float width = float(metrics.width(U"mmm")) + 1.0f;
    struct Case {
        bool byChar;
        std::string text;
    };
    // Covers a word too long for a line in word mode, the same word in character mode, and
    // character mode with spaces in the text.
    for (const Case& c : {Case{false, "mmmmmmm"}, Case{true, "mmmmmmm"}, Case{true, "mm mm mm"}}) {
        Label* text = makeLabel(c.text, 20.0f, Size(width, 0));
        text->setLineBreakWithoutSpace(c.byChar);
        const int count = int(c.text.size());
        const std::vector<int> got = lines(text, count);
        EXPECT_GT(text->getStringNumLines(), 1) << c.text;
        for (float lineWidth : LabelTestAccess::linesWidth(text)) EXPECT_LE(lineWidth, width) << c.text;
        for (int i = 1; i < count; ++i) {
            EXPECT_GE(got[i], got[i - 1]) << c.text;
            // A new line starts at the left edge again.
            if (got[i] != got[i - 1] && c.text[i] != ' ') {
                EXPECT_FLOAT_EQ(LabelTestAccess::letterTopLeft(text, i).x, LabelTestAccess::letterTopLeft(text, 0).x);
            }
        }
    }
    Label* words = makeLabel("mmmmmmm", 20.0f, Size(width, 0));
    // Seven letters at three per line give 3 + 3 + 1.
    EXPECT_EQ(lines(words, 7), (std::vector<int>{0, 0, 0, 1, 1, 1, 2}));
}

TEST_F(LabelLayoutTest, SpacesNeverStartALine)
{
    // The text has 32 characters, so the last 'm' is at index 31. The 30 spaces run far past a box
    // two letters wide, yet none of them may open a new line.
    const std::string spaced = "m" + std::string(30, ' ') + "m";
    const int last = int(spaced.size()) - 1;
    Label* text = makeLabel(spaced, 20.0f, Size(float(metrics.width(U"mm")), 0));
    const std::vector<int> got = lines(text, last + 1);
    for (int i = 0; i < last; ++i) EXPECT_EQ(got[i], 0) << i;
    EXPECT_EQ(got[last], 1);
    // The width of the first line is the advance of one 'm'; the spaces before the break are left
    // out.
    EXPECT_FLOAT_EQ(LabelTestAccess::linesWidth(text).at(0), float(metrics.advance(U'm')));
}

TEST_F(LabelLayoutTest, NewlineAndBackspaceRules)
{
    Label* ending = makeLabel("ab\n");
    // A line break at the very end still opens a second, empty line.
    EXPECT_EQ(ending->getStringNumLines(), 2);

    // The characters are 'a', backspace, 'b' and 'c', so 'b' has index 2 and 'c' has index 3.
    // Taking the glyph offset away from the left edge gives the pen position.
    Label* back = makeLabel("a\bbc");
    back->getContentSize();
    engine::FontLetterDefinition b, c;
    back->getFontAtlas()->getLetterDefinitionForChar(U'b', b);
    back->getFontAtlas()->getLetterDefinitionForChar(U'c', c);
    // The letter after the backspace does not move the pen, so the next one lands on the same pen position.
    EXPECT_FLOAT_EQ(LabelTestAccess::letterTopLeft(back, 3).x - c.offsetX,
                    LabelTestAccess::letterTopLeft(back, 2).x - b.offsetX);
}

TEST_F(LabelLayoutTest, CjkLettersWrapInsideARunWhereWordsMoveWhole)
{
    // U+4DC0.. are in a CJK block and the test font has them.
    const std::u32string cjk = U"x \U00004DC0\U00004DC1\U00004DC2\U00004DC3";
    // Wide enough for "x " and two CJK letters, so the run of four has to be split inside.
    const float width = float(metrics.width(U"x ") + 2 * metrics.advance(U'\U00004DC0')) + 1.0f;
    const std::string cjkUtf8 = "x \xE4\xB7\x80\xE4\xB7\x81\xE4\xB7\x82\xE4\xB7\x83";
    Label* cjkLabel = makeLabel(cjkUtf8, 20.0f, Size(width, 0));
    // Each CJK letter takes three bytes in UTF-8 but one index here, which makes six characters in
    // all.
    const std::vector<int> cjkLines = lines(cjkLabel, 6);
    EXPECT_EQ(cjkLines[2], 0) << "the first CJK letter fills the first line";
    EXPECT_EQ(cjkLines[5], 1);

    Label* latin = makeLabel("x mmmm", 20.0f, Size(width, 0));
    // Index 2 is the first 'm'. It could fit beside the 'x', but the run has no break inside it
    // and moves as one word.
    EXPECT_EQ(lines(latin, 6)[2], 1) << "a Latin word moves to the next line whole";
    EXPECT_EQ(cjk.size(), 6u);
}

TEST_F(LabelLayoutTest, AlignmentTable)
{
    const float boxW = 60.0f, boxH = 50.0f;
    const float w = float(metrics.width(U"Hi"));
    const float h = float(metrics.lineHeight());
    // Laid out with the default alignment. The cases below are offsets from this label, so the
    // glyph's own offset cancels; the first case checks that the default is left and top.
    Label* reference = makeLabel("Hi", 20.0f, Size(boxW, boxH));
    reference->getContentSize();
    const engine::Vec2 leftTop = LabelTestAccess::letterTopLeft(reference, 0);
    struct Case {
        TextHAlignment hAlign;
        TextVAlignment vAlign;
        float dx;
        float dy;
    };
    // Positions count upwards, so moving text down gives a negative dy. If h were 24, the centre
    // would give (50 + 24) / 2 - 50 = -13 and the bottom 24 - 50 = -26.
    const Case cases[] = {
        {TextHAlignment::LEFT, TextVAlignment::TOP, 0, 0},
        {TextHAlignment::CENTER, TextVAlignment::TOP, (boxW - w) / 2, 0},
        {TextHAlignment::RIGHT, TextVAlignment::TOP, boxW - w, 0},
        {TextHAlignment::LEFT, TextVAlignment::CENTER, 0, (boxH + h) / 2 - boxH},
        {TextHAlignment::CENTER, TextVAlignment::CENTER, (boxW - w) / 2, (boxH + h) / 2 - boxH},
        {TextHAlignment::RIGHT, TextVAlignment::BOTTOM, boxW - w, h - boxH},
        {TextHAlignment::LEFT, TextVAlignment::BOTTOM, 0, h - boxH},
    };
    for (const Case& c : cases) {
        Label* text = makeLabel("Hi", 20.0f, Size(boxW, boxH));
        text->setAlignment(c.hAlign, c.vAlign);
        text->getContentSize();
        const engine::Vec2 got = LabelTestAccess::letterTopLeft(text, 0);
        EXPECT_FLOAT_EQ(got.x, leftTop.x + c.dx) << int(c.hAlign) << "/" << int(c.vAlign);
        EXPECT_FLOAT_EQ(got.y, leftTop.y + c.dy) << int(c.hAlign) << "/" << int(c.vAlign);
        // Alignment moves the text inside the box and must not change the box.
        EXPECT_TRUE(text->getContentSize().equals(Size(boxW, boxH)));
    }
}

TEST_F(LabelLayoutTest, LinesAlignEachOnTheirOwn)
{
    Label* text = makeLabel("i\nmmm");
    text->setAlignment(TextHAlignment::RIGHT, TextVAlignment::TOP);
    text->getContentSize();
    const float right = text->getContentSize().width;
    // With no box set, the widest line decides the width, and the shorter line is aligned against
    // it.
    EXPECT_FLOAT_EQ(right, float(metrics.width(U"mmm")));
    engine::FontLetterDefinition i;
    text->getFontAtlas()->getLetterDefinitionForChar(U'i', i);
    // The pen of the "i" line starts one advance left of the right edge, and the glyph offset is
    // added to that.
    EXPECT_FLOAT_EQ(LabelTestAccess::letterTopLeft(text, 0).x, right - float(metrics.advance(U'i')) + i.offsetX);
}

TEST_F(LabelLayoutTest, ShrinkReducesTheFontUntilTheTextFits)
{
    Label* text = makeLabel("one two three four five six", 20.0f, Size(64, 30));
    text->setOverflow(Label::Overflow::SHRINK);
    const Size size = text->getContentSize();
    EXPECT_TRUE(size.equals(Size(64, 30)));
    const float shrunk = text->getTTFConfig().fontSize;
    EXPECT_LT(shrunk, 20.0f);
    EXPECT_EQ(shrunk, float(int(shrunk))) << "whole points";
    EXPECT_LE(LabelTestAccess::textDesiredHeight(text), 30.0f);
    // The words have 3 + 3 + 5 + 4 + 4 + 3 = 22 letters. Spaces get no quad, so this shows that
    // nothing was clipped after shrinking.
    EXPECT_EQ(LabelTestAccess::quadCount(text), 22);

    // One point more would not fit: the search stops at the first size that does.
    Label* bigger = makeLabel("one two three four five six", shrunk + 1.0f, Size(64, 30));
    bigger->getContentSize();
    EXPECT_GT(LabelTestAccess::textDesiredHeight(bigger), 30.0f);

    text->setOverflow(Label::Overflow::NONE);
    // The size set at creation is kept beside the shrunk one, and leaving SHRINK brings it back at
    // once, before any new layout.
    EXPECT_FLOAT_EQ(text->getTTFConfig().fontSize, 20.0f);
}

TEST_F(LabelLayoutTest, ShrinkThatCannotFitStillDrawsAndSettles)
{
    // Far too tall for any size: the search runs down past 0 and stops at one point, and settles there.
    Label* text = makeLabel("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl", 4.0f, Size(30, 2));
    text->setOverflow(Label::Overflow::SHRINK);
    text->getContentSize();
    EXPECT_EQ(text->getLabelType(), Label::LabelType::TTF);
    EXPECT_FLOAT_EQ(text->getTTFConfig().fontSize, 1.0f);
    // A label that stayed dirty would have to repeat the search although no better size exists.
    EXPECT_FALSE(LabelTestAccess::contentDirty(text));
    EXPECT_EQ(text->getStringNumLines(), 12);
}

TEST_F(LabelLayoutTest, ShrinkThatNoSmallerSizeHelpsClampsInsteadOfStayingDirty)
{
    // Right-aligned, the trailing spaces push the line a little past the box: the first letter's centre lies
    // left of the box while no letter lies right of it, so shrinking cannot help.
    const float line = float(metrics.width(U"i   "));
    // Right-aligned, the pen starts at (line - 5.9) - line = -5.9, since the trailing spaces of
    // this last line count towards its width.
    Label* text = makeLabel("i   ", 20.0f, Size(line - 5.9f, 0));
    text->setAlignment(TextHAlignment::RIGHT);
    text->setOverflow(Label::Overflow::SHRINK);
    text->getContentSize();
    EXPECT_FALSE(LabelTestAccess::contentDirty(text));
    EXPECT_FLOAT_EQ(text->getTTFConfig().fontSize, 20.0f);
    // The letter is clipped as under CLAMP, and the font keeps its full size.
    EXPECT_FALSE(LabelTestAccess::hasQuad(text, 0));
}

TEST_F(LabelLayoutTest, ClampHidesLettersOutsideTheBox)
{
    const float h = float(metrics.lineHeight());
    struct Case {
        Label::Overflow overflow;
        std::string text;
        Size box;
        // One entry for each character, line breaks included; those never have a quad and are
        // expected as false.
        std::vector<bool> drawn;
    };
    const Case cases[] = {
        // A height clips vertically in every mode: the third line lies wholly below the box.
        {Label::Overflow::NONE, "a\nb\nc", Size(60, h * 1.5f), {true, false, true, false, false}},
        {Label::Overflow::CLAMP, "a\nb\nc", Size(60, h * 1.5f), {true, false, true, false, false}},
        {Label::Overflow::NONE, "W", Size(3, 0), {true}},
        {Label::Overflow::CLAMP, "W", Size(3, 0), {false}},
    };
    for (const Case& c : cases) {
        Label* text = makeLabel(c.text, 20.0f, c.box);
        text->setOverflow(c.overflow);
        text->getContentSize();
        for (size_t i = 0; i < c.drawn.size(); ++i) {
            EXPECT_EQ(LabelTestAccess::hasQuad(text, int(i)), c.drawn[i]) << c.text << " letter " << i;
        }
    }
}

TEST_F(LabelLayoutTest, ResizeHeightKeepsWidthAndFollowsTheText)
{
    Label* text = makeLabel("one two three four", 20.0f, Size(60, 10));
    text->setOverflow(Label::Overflow::RESIZE_HEIGHT);
    const Size size = text->getContentSize();
    EXPECT_FLOAT_EQ(size.width, 60.0f);
    EXPECT_GT(text->getStringNumLines(), 1);
    // The given height of 10 is only a starting value and is replaced by the number of lines times
    // the line height.
    EXPECT_FLOAT_EQ(size.height, float(text->getStringNumLines() * metrics.lineHeight()));
}

TEST_F(LabelLayoutTest, LineSpacingAndKerningWiden)
{
    Label* text = makeLabel("ab\ncd");
    const float plain = text->getContentSize().height;
    text->setLineSpacing(5);
    // Two lines have one gap between them, so the spacing is added once.
    EXPECT_FLOAT_EQ(text->getContentSize().height, plain + 5.0f);
    const float width = text->getContentSize().width;
    text->setAdditionalKerning(3);
    // The kerning is added after both letters of a line, the last one included: 2 * 3 = 6.
    EXPECT_FLOAT_EQ(text->getContentSize().width, width + 6.0f);
}

} // namespace

namespace {

// A bitmap font of nominal size 32: 'A' is 20 points wide with an advance of 21, lines are 36 high.
const char* const kBMFont =
    "info face=\"Test\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
    "padding=0,0,0,0 spacing=1,1\n"
    "common lineHeight=36 base=29 scaleW=64 scaleH=32 pages=1 packed=0\n"
    "page id=0 file=\"letters.png\"\n"
    "chars count=2\n"
    "char id=65 x=0  y=0 width=20 height=30 xoffset=0 yoffset=0 xadvance=21 page=0 chnl=15\n"
    "char id=32 x=30 y=0 width=0  height=0  xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n";

class LabelBMFontShrinkTest : public bqtest::LabelFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to be ready before assets are written. The descriptor names
        // letters.png as its page, so both files go into the same folder.
        LabelFixture::SetUp();
        asset("fonts/letters.png", bqtest::solidPng(64, 32, 255, 255, 255, 255));
        asset("fonts/test.fnt", kBMFont);
    }

    Label* bmLabel(const std::string& text)
    {
        Label* label = Label::create();
        // EXPECT_TRUE is used because ASSERT_TRUE returns without a value and does not compile in
        // a function that returns a pointer.
        EXPECT_TRUE(label->setBMFontFilePath("fonts/test.fnt"));
        label->setString(text);
        return label;
    }
};

TEST_F(LabelBMFontShrinkTest, TooWideTextShrinksToFitAndReturnsWhenTheBoxGrows)
{
    // At 32 points "AAAA" needs two lines (72 high) in a 60 x 40 box: the font must shrink to fit one line.
    Label* label = bmLabel("AAAA");
    label->setDimensions(60, 40);
    label->setOverflow(Label::Overflow::SHRINK);
    // Choosing SHRINK does not change the size yet; the search runs in the layout that
    // getContentSize starts below.
    EXPECT_FLOAT_EQ(label->getRenderingFontSize(), 32.0f);

    EXPECT_TRUE(label->getContentSize().equals(Size(60, 40)));
    const float shrunk = label->getRenderingFontSize();
    EXPECT_LT(shrunk, 32.0f);
    EXPECT_GE(shrunk, 1.0f);
    EXPECT_EQ(shrunk, float(int(shrunk))) << "whole points";
    // Four advances are 84 wide at 32 points. At 22 points they take 84 * 22 / 32 = 57.75 and fit
    // on one line, while two lines would fit the height only at 17 points (72 * 17 / 32 = 38.25).
    // The larger size must win.
    EXPECT_EQ(label->getStringNumLines(), 1);
    EXPECT_LE(LabelTestAccess::textDesiredHeight(label), 40.0f);
    EXPECT_EQ(LabelTestAccess::quadCount(label), 4);
    EXPECT_FALSE(LabelTestAccess::contentDirty(label));

    // A box wide enough again brings the font back to its own size.
    label->setDimensions(200, 40);
    label->getContentSize();
    // 84 fits into 200 and one line of 36 into 40, so the new search has to begin at the original
    // size and not at the shrunk one.
    EXPECT_FLOAT_EQ(label->getRenderingFontSize(), 32.0f);
    EXPECT_EQ(label->getStringNumLines(), 1);
    EXPECT_EQ(LabelTestAccess::quadCount(label), 4);
}

TEST_F(LabelBMFontShrinkTest, TextThatNeverFitsStopsAtOnePoint)
{
    Label* label = bmLabel("A\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA");
    label->setDimensions(60, 2);
    label->setOverflow(Label::Overflow::SHRINK);
    label->getContentSize();
    // Even at one point the 20 lines need 20 * 36 / 32 = 22.5 in a box 2 high, so the search ends
    // at its lower limit without a fit.
    EXPECT_FLOAT_EQ(label->getRenderingFontSize(), 1.0f);
    EXPECT_FALSE(LabelTestAccess::contentDirty(label));
    EXPECT_EQ(label->getStringNumLines(), 20);
}

} // namespace
