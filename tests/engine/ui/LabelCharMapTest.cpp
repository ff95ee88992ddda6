/*
 * Checks labels whose letters come from a character map, an image cut into equal cells that are
 * numbered from a first character code. The same image is reached by file name, by texture or by
 * property list; each way leads to its own atlas in FontAtlasCache, and labels with equal
 * arguments share it. The fixture writes the image and the list before each test. The tests then
 * set a map and a text on a label and read back its size, quads and letter positions, or draw it
 * and count lit pixels.
 */
#include "engine/ui/Label.h"

#include "engine/foundation/Value.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/ui/FontAtlasCache.h"
#include "tests/engine/renderer/TextureCacheTestSupport.h"
#include "tests/engine/ui/LabelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using engine::FontAtlas;
using engine::FontAtlasCache;
using engine::Label;
using engine::LabelTestAccess;
using engine::Size;
using engine::Value;

class LabelCharMapTest : public bqtest::LabelFixture {
protected:
    void SetUp() override
    {
        LabelFixture::SetUp();
        // 80 x 32 pixels: 8 x 16 cells give 10 columns and 2 rows, codes '0' (48) to 67.
        asset("fonts/digits.png", bqtest::solidPng(80, 32, 255, 255, 255, 255));
        // The image name is relative to the folder of the list, so it has no "fonts/" in front. 48
        // is the code of '0'.
        ASSERT_TRUE(engine::FileUtils::getInstance()->writeToFile(
            engine::ValueMap{{"textureFilename", Value("digits.png")},
                             {"itemWidth", Value(8)},
                             {"itemHeight", Value(16)},
                             {"firstChar", Value(48)}},
            base.path() + "root/fonts/digits.plist"));
    }

    engine::Texture2D* digitsTexture() { return director->getTextureCache()->addImage("fonts/digits.png"); }

    // Content size, quad count and letter positions of a char-map label of the text.
    void expectOneCellPerLetter(Label* label, const std::string& text)
    {
        // A failed assertion leaves only this helper, and the calling test goes on.
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getLabelType(), Label::LabelType::CHARMAP);
        label->setString(text);
        const Size size = label->getContentSize();
        EXPECT_FLOAT_EQ(size.width, 8.0f * float(text.size()));
        EXPECT_FLOAT_EQ(size.height, 16.0f);
        EXPECT_EQ(LabelTestAccess::quadCount(label), int(text.size()));
        for (size_t i = 0; i < text.size(); ++i) {
            SCOPED_TRACE(i);
            // Letter i starts at 8 * i: cells follow one another without kerning or gaps.
            EXPECT_FLOAT_EQ(LabelTestAccess::letterTopLeft(label, int(i)).x, 8.0f * float(i));
        }
    }
};

TEST_F(LabelCharMapTest, ShrinkNeverAppliesWhicheverIsSetFirst)
{
    // "0123456789" is 80 points wide in a 20 x 8 box: a shrinking label would try smaller sizes for ever.
    Label* overflowFirst = Label::create();
    // Shrinking could be switched on by either call, so both orders are tried.
    overflowFirst->setOverflow(Label::Overflow::SHRINK);
    ASSERT_TRUE(overflowFirst->setCharMap("fonts/digits.png", 8, 16, 48));
    Label* fontFirst = Label::create();
    ASSERT_TRUE(fontFirst->setCharMap("fonts/digits.png", 8, 16, 48));
    fontFirst->setOverflow(Label::Overflow::SHRINK);
    for (Label* label : {overflowFirst, fontFirst}) {
        label->setDimensions(20, 8);
        label->setString("0123456789");
        // The content size is that of the box, not the 80 points the text would need.
        EXPECT_TRUE(label->getContentSize().equals(Size(20, 8)));
        // A clean label shows that the layout came to an end.
        EXPECT_FALSE(LabelTestAccess::contentDirty(label));
        // Letters keep their cells: nothing was scaled down.
        EXPECT_FLOAT_EQ(LabelTestAccess::letterTopLeft(label, 1).x - LabelTestAccess::letterTopLeft(label, 0).x, 8.0f);
    }
}

TEST_F(LabelCharMapTest, SameKeyGivesTheSameAtlas)
{
    FontAtlas* file = FontAtlasCache::getFontAtlasCharMap("fonts/digits.png", 8, 16, 48);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap("fonts/digits.png", 8, 16, 48), file);
    // Another cell size or first character is another atlas.
    FontAtlas* wider = FontAtlasCache::getFontAtlasCharMap("fonts/digits.png", 16, 16, 48);
    ASSERT_NE(wider, nullptr);
    EXPECT_NE(wider, file);
    // The same image and cells, but counted from 'A' (65), so each code means another cell.
    FontAtlas* shifted = FontAtlasCache::getFontAtlasCharMap("fonts/digits.png", 8, 16, 65);
    ASSERT_NE(shifted, nullptr);
    EXPECT_NE(shifted, file);
    EXPECT_NE(shifted, wider);

    engine::Texture2D* texture = digitsTexture();
    ASSERT_NE(texture, nullptr);
    // The way in is part of the key: image and cells equal those of the file form, yet the atlas
    // is a separate one.
    FontAtlas* byTexture = FontAtlasCache::getFontAtlasCharMap(texture, 8, 16, 48);
    ASSERT_NE(byTexture, nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(texture, 8, 16, 48), byTexture);
    EXPECT_NE(byTexture, file);

    FontAtlas* byList = FontAtlasCache::getFontAtlasCharMap("fonts/digits.plist");
    ASSERT_NE(byList, nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap("fonts/digits.plist"), byList);
    EXPECT_NE(byList, file);
    EXPECT_NE(byList, byTexture);
}

TEST_F(LabelCharMapTest, EachFormLaysOutOneCellPerLetter)
{
    Label* file = Label::create();
    ASSERT_TRUE(file->setCharMap("fonts/digits.png", 8, 16, 48));
    expectOneCellPerLetter(file, "0123");

    Label* texture = Label::create();
    ASSERT_TRUE(texture->setCharMap(digitsTexture(), 8, 16, 48));
    expectOneCellPerLetter(texture, "98");

    Label* list = Label::create();
    // The list itself carries the cell size and the first character, so none are passed.
    ASSERT_TRUE(list->setCharMap("fonts/digits.plist"));
    expectOneCellPerLetter(list, "50505");
}

TEST_F(LabelCharMapTest, LabelsOfOneCharMapShareTheCachedAtlas)
{
    Label* first = Label::create();
    Label* second = Label::create();
    ASSERT_TRUE(first->setCharMap("fonts/digits.png", 8, 16, 48));
    ASSERT_TRUE(second->setCharMap("fonts/digits.png", 8, 16, 48));
    // Checked first, because two labels without an atlas would also compare equal.
    EXPECT_NE(first->getFontAtlas(), nullptr);
    EXPECT_EQ(first->getFontAtlas(), second->getFontAtlas());
    EXPECT_EQ(first->getFontAtlas(), FontAtlasCache::getFontAtlasCharMap("fonts/digits.png", 8, 16, 48));
}

TEST_F(LabelCharMapTest, MissingImageFailsAndResetsTheLabel)
{
    // The list itself can be read; what fails is the image it names.
    ASSERT_TRUE(engine::FileUtils::getInstance()->writeToFile(
        engine::ValueMap{{"textureFilename", Value("gone.png")}, {"itemWidth", Value(8)}, {"itemHeight", Value(16)}},
        base.path() + "root/fonts/gone.plist"));
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain pointer, so each case can call its own
        // overload of setCharMap.
        bool (*set)(Label*);
    };
    const Case cases[] = {
        {"image file", [](Label* l) { return l->setCharMap("fonts/none.png", 8, 16, 48); }},
        {"null texture", [](Label* l) { return l->setCharMap(static_cast<engine::Texture2D*>(nullptr), 8, 16, 48); }},
        {"property list", [](Label* l) { return l->setCharMap("fonts/gone.plist"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Label* label = Label::create();
        // Starts from a working map and text, so that the failed call has something to undo: type,
        // atlas and text must all go.
        ASSERT_TRUE(label->setCharMap("fonts/digits.png", 8, 16, 48));
        label->setString("01");
        ASSERT_EQ(label->getLabelType(), Label::LabelType::CHARMAP);
        ASSERT_NE(label->getFontAtlas(), nullptr);
        EXPECT_FALSE(c.set(label));
        EXPECT_EQ(label->getLabelType(), Label::LabelType::SYSTEM_FONT);
        EXPECT_EQ(label->getFontAtlas(), nullptr);
        EXPECT_EQ(label->getString(), "");
    }
    // A failed load gives null from the cache as well, not an empty atlas.
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap("fonts/none.png", 8, 16, 48), nullptr);
}

TEST_F(LabelCharMapTest, DrawsItsCellsInsideTheBoundingBox)
{
    Label* label = Label::create();
    ASSERT_TRUE(label->setCharMap("fonts/digits.png", 8, 16, 48));
    label->setString("012");
    label->setPosition(10, 20);
    draw(label);
    const engine::Rect box = label->getBoundingBox();
    EXPECT_FLOAT_EQ(box.size.width, 24.0f);
    EXPECT_FLOAT_EQ(box.size.height, 16.0f);
    // Rounding outwards takes in pixels the box covers only in part. The count below then allows
    // one unlit pixel along each side: a 24 x 16 box on whole pixels needs 22 * 14 = 308 of its
    // 384.
    const int x0 = int(std::floor(box.getMinX())), x1 = int(std::ceil(box.getMaxX()));
    const int y0 = int(std::floor(box.getMinY())), y1 = int(std::ceil(box.getMaxY()));
    // The image is opaque, so the three cells cover their whole box and nothing else.
    EXPECT_GE(inkIn(x0, y0, x1, y1), (x1 - x0 - 2) * (y1 - y0 - 2));
    // The whole window is counted against the box alone, so a single lit pixel elsewhere makes the
    // two differ.
    EXPECT_EQ(inkIn(0, 0, kWidth, kHeight), inkIn(x0, y0, x1, y1)) << "ink outside the box";
}

} // namespace
