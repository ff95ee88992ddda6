#include "engine/ui/FreeTypeLibrary.h"

#include "engine/ui/FontFreeType.h"
#include "tests/engine/ui/FontTestSupport.h"
#include "tests/support/ProcessMaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

class FreeTypeLibraryTest : public bqtest::FontFixture {};

// Start-up must not pay for FreeType and the libraries behind it: the first font opens it. The suite runs in a
// process of its own (tests are registered per suite), in which no text has been drawn before.
TEST_F(FreeTypeLibraryTest, FreeTypeIsLoadedByTheFirstFontAndNotBeforeAndTheFontStillDrawsItsGlyphs)
{
    EXPECT_FALSE(bqtest::isMapped("libfreetype.so"));
    EXPECT_FALSE(bqtest::isMapped("libbrotlidec.so"));

    engine::FontFreeType* font =
        engine::FontFreeType::create(bqtest::kFontName, 24.0f, engine::GlyphCollection::DYNAMIC, nullptr, false, 0.0f);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(bqtest::isMapped("libfreetype.so"));
    EXPECT_NE(engine::freetype_library::handle(), nullptr);

    long width = 0;
    long height = 0;
    engine::Rect rect;
    int advance = 0;
    const unsigned char* const bitmap = font->getGlyphBitmap(U'W', width, height, rect, advance);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_GT(width, 10);
    ASSERT_GT(height, 10);
    EXPECT_GT(advance, 10);
    EXPECT_GT(std::count_if(bitmap, bitmap + width * height, [](unsigned char v) { return v > 128; }), width);
    EXPECT_LT(std::count_if(bitmap, bitmap + width * height, [](unsigned char v) { return v > 128; }), width * height);
    // The face's kerning goes through the opened library too: this pair is kerned in the font.
    EXPECT_LT(font->getHorizontalKerningForChars(U'A', U'V'), 0);
}

} // namespace
