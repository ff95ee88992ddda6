/*
 * Prepares one BQLevelFonts object with four texts in turn and checks which letters its held label
 * has gathered after each. The steps share that object, so every expected string builds on the
 * calls before it. The fixture first copies a system font into the test's assets; at the end the
 * shared atlas for the same font and size is asked for the gathered letters.
 */
#include "game/app/BQLevelFonts.h"

#include "engine/ui/FontAtlas.h"
#include "engine/ui/FontAtlasCache.h"
#include "engine/ui/Label.h"
#include "tests/game/support/GameGLTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

const char* const kFont = "fonts/Plain.ttf";
constexpr float kSize = 12.0f;

class BQLevelFontsGLTest : public bqtest::GameGLTest {
protected:
    void SetUp() override
    {
        bqtest::GameGLTest::SetUp();
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        ASSERT_FALSE(bytes.str().empty()) << "the system's DejaVu Sans";
        writeAsset(kFont, bytes.str());
    }
};

// A font prepared again lays out only the letters new to it, each once (one of several bytes too), so that a
// long text (every achievement's description) costs its letters, not its length.
TEST_F(BQLevelFontsGLTest, TheHeldLabelLaysOutEachLetterOnce)
{
    // "banana" gives b, a and n; "bandana" then adds just d, so the label holds "band"; the empty
    // text adds nothing.
    const struct {
        const char* text;
        const char* held;
    } cases[] = {{"banana", "ban"},
                 {"bandana", "band"},
                 {"d\u00e9j\u00e0 vu", "band\u00e9j\u00e0 vu"},
                 {"", "band\u00e9j\u00e0 vu"}};
    BQLevelFonts fonts;
    for (const auto& step : cases) {
        fonts.prepare(kFont, kSize, 0, step.text);
        const engine::Label* held = fonts.find(kFont, kSize, 0);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->getString(), step.held) << "after \"" << step.text << "\"";
    }
    // Font, size and third argument are the same in all four calls, so they share one entry.
    EXPECT_EQ(fonts.count(), 1u);
    engine::FontAtlas* atlas = engine::FontAtlasCache::getFontAtlasTTF(engine::TTFConfig(kFont, kSize));
    ASSERT_NE(atlas, nullptr);
    engine::FontLetterDefinition letter;
    for (char32_t c : std::u32string(U"band\u00e9j\u00e0vu")) {
        EXPECT_TRUE(atlas->getLetterDefinitionForChar(c, letter)) << static_cast<unsigned>(c) << " was not drawn";
    }
}

} // namespace
