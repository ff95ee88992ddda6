/*
 * Checks fonts that cut one image into a grid of equal cells, giving each cell a character code
 * counted up from a first code. The tests write a 256 by 64 image or a property list to disk, make
 * a font from it, and compare the letter definitions of its atlas with cell positions worked out
 * by hand. Atlases carry a reference that the tests give back through a small holder, while fonts
 * are left to the autorelease pool, emptied at teardown before the base fixture.
 */
#include "engine/ui/FontCharMap.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Value.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/ui/FontAtlas.h"
#include "tests/engine/renderer/TextureCacheTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {

class FontCharMapTest : public bqtest::TextureCacheFixture {
protected:
    void SetUp() override
    {
        TextureCacheFixture::SetUp();
        director = Director::getInstance();
        // A fatal failure in SetUp makes gtest skip the test body, which relies on this cache.
        ASSERT_NE(director->getTextureCache(), nullptr);
        // 256 x 64 pixels: 16 x 32 cells give 16 columns and 2 rows.
        imagePath = asset("fonts/digits.png", bqtest::solidPng(256, 64));
    }

    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        TextureCacheFixture::TearDown();
    }

    void writeCharMap(const ValueMap& map)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(FileUtils::getInstance()->writeToFile(map, root() + "fonts/digits.plist"));
    }

    // The atlas of the font; the test owns its creation reference.
    struct Atlas {
        explicit Atlas(FontCharMap* font) : atlas(font->createFontAtlas()) {}
        ~Atlas()
        {
            // The atlas may be null here, because an ASSERT_NE that fails on it returns from the
            // test and still runs this destructor.
            if (atlas != nullptr) atlas->release();
        }
        FontAtlas* atlas;
    };

    Director* director = nullptr;
    std::string imagePath;
};

TEST_F(FontCharMapTest, PropertyListLoadsTheImageBesideIt)
{
    writeCharMap({{"textureFilename", Value("digits.png")},
                  {"itemWidth", Value(16)},
                  {"itemHeight", Value(32)},
                  {"firstChar", Value(48)}});
    FontCharMap* font = FontCharMap::create("fonts/digits.plist");
    ASSERT_NE(font, nullptr);
    Atlas made(font);
    ASSERT_NE(made.atlas, nullptr);
    // Equality would also hold if both sides were null, so the next line rules that out.
    EXPECT_EQ(made.atlas->getTexture(0), director->getTextureCache()->getTextureForKey(imagePath));
    EXPECT_NE(made.atlas->getTexture(0), nullptr);
    EXPECT_FLOAT_EQ(made.atlas->getLineHeight(), 32.0f);
}

TEST_F(FontCharMapTest, AtlasDefinesOneCodePerCellRowsTopFirst)
{
    FontCharMap* font = FontCharMap::create("fonts/digits.png", 16, 32, 48);
    ASSERT_NE(font, nullptr);
    Atlas made(font);
    ASSERT_NE(made.atlas, nullptr);
    FontLetterDefinition definition;
    // Codes 48 to 79: 16 columns, 2 rows.
    EXPECT_FALSE(made.atlas->getLetterDefinitionForChar(47, definition));
    EXPECT_FALSE(made.atlas->getLetterDefinitionForChar(80, definition));
    struct Case {
        char32_t code;
        float u, v;
    };
    // Code 63 is cell 15, the last column of the top row, so U is 15 * 16 = 240. Code 64 wraps to
    // the second row at V 32, and 79 is the last of the 32 cells.
    const Case cases[] = {{48, 0, 0}, {63, 240, 0}, {64, 0, 32}, {79, 240, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        ASSERT_TRUE(made.atlas->getLetterDefinitionForChar(c.code, definition));
        EXPECT_FLOAT_EQ(definition.U, c.u);
        EXPECT_FLOAT_EQ(definition.V, c.v);
        EXPECT_FLOAT_EQ(definition.width, 16.0f);
        EXPECT_FLOAT_EQ(definition.height, 32.0f);
        EXPECT_FLOAT_EQ(definition.offsetX, 0.0f);
        EXPECT_FLOAT_EQ(definition.offsetY, 0.0f);
        EXPECT_EQ(definition.textureID, 0);
        EXPECT_EQ(definition.xAdvance, 16);
    }
}

TEST_F(FontCharMapTest, PagePositionsAndSizesAreInPointsAdvanceInPixels)
{
    director->setContentScaleFactor(2.0f);
    FontCharMap* font = FontCharMap::create("fonts/digits.png", 16, 32, 48);
    ASSERT_NE(font, nullptr);
    Atlas made(font);
    ASSERT_NE(made.atlas, nullptr);
    FontLetterDefinition definition;
    // Code 65 is cell 17, at column 1 and row 1, or pixel (16, 32). Divided by the scale of 2 this
    // gives (8, 16), while the advance stays 16.
    ASSERT_TRUE(made.atlas->getLetterDefinitionForChar(65, definition));
    EXPECT_FLOAT_EQ(definition.U, 8.0f);
    EXPECT_FLOAT_EQ(definition.V, 16.0f);
    EXPECT_FLOAT_EQ(definition.width, 8.0f);
    EXPECT_FLOAT_EQ(definition.height, 16.0f);
    EXPECT_EQ(definition.xAdvance, 16);
}

TEST_F(FontCharMapTest, MissingImageOrCellSizeThatIsNotPositiveGivesNoFont)
{
    EXPECT_EQ(FontCharMap::create("fonts/none.png", 16, 32, 48), nullptr);
    // The cast picks the overload that takes a texture.
    EXPECT_EQ(FontCharMap::create(static_cast<Texture2D*>(nullptr), 16, 32, 48), nullptr);
    // A property list without a texture name, and one naming a missing image.
    writeCharMap({{"itemWidth", Value(16)}, {"itemHeight", Value(32)}});
    EXPECT_EQ(FontCharMap::create("fonts/digits.plist"), nullptr);
    writeCharMap({{"textureFilename", Value("gone.png")}, {"itemWidth", Value(16)}, {"itemHeight", Value(32)}});
    EXPECT_EQ(FontCharMap::create("fonts/digits.plist"), nullptr);

    // The image exists and the first code is the usual one, so the size alone causes each null.
    const int sizes[][2] = {{0, 32}, {16, 0}, {-16, 32}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        EXPECT_EQ(FontCharMap::create("fonts/digits.png", size[0], size[1], 48), nullptr);
    }
}

TEST_F(FontCharMapTest, HasNoKerningAndNoMaxHeight)
{
    FontCharMap* font = FontCharMap::create("fonts/digits.png", 16, 32, 48);
    ASSERT_NE(font, nullptr);
    int letters = -1;
    EXPECT_EQ(font->getHorizontalKerningForTextUTF32(U"0123", letters), nullptr);
    EXPECT_EQ(font->getFontMaxHeight(), 0);
}

} // namespace engine
