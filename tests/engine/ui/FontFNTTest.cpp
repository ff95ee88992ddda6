/*
 * Covers bitmap fonts described by a .fnt file, from parsing its text or binary form, through the
 * font object, to the atlas and the caches for configurations and atlases. Tests write a
 * description beside a 64 by 32 page image, load it, and compare the result with one table of
 * expected letters, which holds both parsers to the same numbers. Bad input is judged by what the
 * parsed data still contains and often by the captured log too. The caches keep their entries
 * until purged, so teardown empties them and then the autorelease pool before the base fixture is
 * taken down.
 */
#include "engine/ui/FontFNT.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/ui/BMFontConfiguration.h"
#include "engine/ui/FontAtlas.h"
#include "engine/ui/FontAtlasCache.h"
#include "tests/engine/renderer/TextureCacheTestSupport.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

namespace {

// The four padding values differ so that a swapped side shows up in a test. The malformed-line
// tests also rely on size 32, line height 36 and left padding 4 as the values that must survive.
const char* const kHeader =
    "info face=\"Test\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
    "padding=1,2,3,4 spacing=1,1\n"
    "common lineHeight=36 base=29 scaleW=64 scaleH=32 pages=1 packed=0\n"
    "page id=0 file=\"letters.png\"\n"
    "chars count=3\n";

// The negative xoffset and the negative kerning amount check that signs are kept. The id 70000
// does not fit in 16 bits, so the parser keeps that letter but the atlas does not offer it.
const char* const kLetters =
    "char id=65    x=0   y=2  width=20 height=24 xoffset=1  yoffset=4 xadvance=21 page=0 chnl=15\n"
    "char id=86    x=20  y=3  width=19 height=25 xoffset=-1 yoffset=5 xadvance=18 page=0 chnl=15\n"
    "char id=70000 x=40  y=0  width=10 height=10 xoffset=0  yoffset=0 xadvance=10 page=0 chnl=15\n"
    "kernings count=1\n"
    "kerning first=65  second=86  amount=-2\n";

struct LetterCase {
    uint32_t id;
    float x, y, width, height;
    int xOffset, yOffset, xAdvance;
};

// These rows repeat the lines for ids 65 and 86 in kLetters, and the binary test spells out the
// same numbers, so all three must change together. The letter 70000 is left out because the binary
// file does not have it and the atlas does not hold it.
const LetterCase kLetterCases[] = {
    {65, 0, 2, 20, 24, 1, 4, 21},
    {86, 20, 3, 19, 25, -1, 5, 18},
};

// Gives the two low bytes, lowest first. A negative value comes out in two's complement: -2
// becomes 0xFE 0xFF.
std::string le16(int value)
{
    return {char(value & 0xFF), char((value >> 8) & 0xFF)};
}

// The low half goes first, so 0x110000 becomes the bytes 00 00 11 00.
std::string le32(uint32_t value)
{
    return le16(int(value & 0xFFFF)) + le16(int(value >> 16));
}

// A block is one type byte, a four-byte length and the data. The length counts the data alone, not
// the five bytes before it.
std::string binaryBlock(int type, const std::string& data)
{
    return std::string(1, char(type)) + le32(uint32_t(data.size())) + data;
}

// Makes a record of 20 bytes: 4 for the id, 14 for the seven 16-bit values, and one each for the
// page and the 15 that the text lines give as chnl. Records in a block follow each other with no
// separator, so this size must stay exact.
std::string binaryChar(uint32_t id, int x, int y, int width, int height, int xOffset, int yOffset, int xAdvance,
                       int page = 0)
{
    return le32(id) + le16(x) + le16(y) + le16(width) + le16(height) + le16(xOffset) + le16(yOffset) +
           le16(xAdvance) + std::string(1, char(page)) + std::string(1, char(15));
}

} // namespace

// Both suites below are aliases of this fixture, so they share the page image and the cleanup.
class FontFNTFixture : public bqtest::TextureCacheFixture {
protected:
    void SetUp() override
    {
        TextureCacheFixture::SetUp();
        director = Director::getInstance();
        ASSERT_NE(director->getTextureCache(), nullptr);
        imagePath = asset("fonts/letters.png", bqtest::solidPng(64, 32));
    }

    void TearDown() override
    {
        // The caches are reached through static calls and outlive the fixture object, so without
        // these purges an entry could still be there for the next test.
        FontAtlasCache::purgeCachedData();
        FontFNT::purgeCachedData();
        PoolManager::getInstance()->getCurrentPool()->clear();
        TextureCacheFixture::TearDown();
    }

    // Writes fonts/<name> beside the page image; answers its full path.
    std::string fnt(const std::string& contents, const std::string& name = "test.fnt") const
    {
        // Calls that give no name write the same test.fnt, so a second call within a test replaces
        // the first contents.
        return asset("fonts/" + name, contents);
    }

    static void expectLetters(const BMFontConfiguration& configuration)
    {
        const auto& letters = configuration.getFontDefDictionary();
        // Only the ids in the table are looked up, so extra letters pass. Tests that care about
        // extra ones check the character set themselves.
        for (const LetterCase& c : kLetterCases) {
            SCOPED_TRACE(c.id);
            const auto found = letters.find(int(c.id));
            // Stops before the end iterator is dereferenced, but returns only from this helper.
            ASSERT_NE(found, letters.end());
            const BMFontDef& letter = found->second;
            EXPECT_EQ(letter.charID, c.id);
            EXPECT_TRUE(letter.rect.equals(Rect(c.x, c.y, c.width, c.height)));
            EXPECT_EQ(letter.xOffset, c.xOffset);
            EXPECT_EQ(letter.yOffset, c.yOffset);
            EXPECT_EQ(letter.xAdvance, c.xAdvance);
        }
    }

    Director* director = nullptr;
    std::string imagePath;
};

using BMFontConfigurationTest = FontFNTFixture;
using FontFNTTest = FontFNTFixture;

TEST_F(BMFontConfigurationTest, TextFileGivesMetricsPageLettersAndKerning)
{
    BMFontConfiguration* configuration = BMFontConfiguration::create(fnt(std::string(kHeader) + kLetters));
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->getFontSize(), 32);
    EXPECT_EQ(configuration->getCommonHeight(), 36);
    EXPECT_EQ(configuration->getPadding().top, 1);
    EXPECT_EQ(configuration->getPadding().right, 2);
    EXPECT_EQ(configuration->getPadding().bottom, 3);
    EXPECT_EQ(configuration->getPadding().left, 4);
    // The file says just letters.png, and the configuration answers the full path beside the .fnt
    // file.
    EXPECT_EQ(configuration->getAtlasName(), imagePath);
    expectLetters(*configuration);
    // The letter beyond 16 bits is parsed all the same.
    EXPECT_EQ(configuration->getCharacterSet(), (std::set<uint32_t>{65, 86, 70000}));
    EXPECT_EQ(configuration->getFontDefDictionary().count(70000), 1u);
    // The kernings-count line is no pair.
    const auto& kerning = configuration->getKerningDictionary();
    ASSERT_EQ(kerning.size(), 1u);
    // The key holds the first letter in the high 32 bits and the second in the low 32, so the
    // order of a pair matters: 65 then 86 is 279172874326. The cast comes before the shift because
    // shifting a 32-bit value by 32 is undefined.
    EXPECT_EQ(kerning.at((uint64_t(65) << 32) | 86), -2);
}

TEST_F(BMFontConfigurationTest, FileOrderEdgeCases)
{
    const std::string contents = std::string(kHeader) +
                                 // A second page line replaces the first.
                                 "page id=1 file=\"other.png\"\n"
                                 // Counts are not trusted for anything.
                                 "chars count=4000000000\n"
                                 "kernings count=99999999999999999999\n" +
                                 kLetters +
                                 // Unterminated: never read.
                                 "kerning first=86  second=65  amount=-7";
    // Capture covers just the create call and ends before the assertions, so that gtest's own
    // messages are not caught in it.
    bqtest::CaptureStdout output;
    BMFontConfiguration* configuration = BMFontConfiguration::create(fnt(contents));
    const std::string log = output.finish();
    ASSERT_NE(configuration, nullptr);
    // No other.png is written, so the name is resolved against the directory of the .fnt file
    // without the image having to exist.
    EXPECT_EQ(configuration->getAtlasName(), root() + "fonts/other.png");
    expectLetters(*configuration);
    EXPECT_EQ(configuration->getKerningDictionary().size(), 1u);
    EXPECT_EQ(configuration->getKerningDictionary().count((uint64_t(86) << 32) | 65), 0u);
    EXPECT_NE(log.find("the last line has no line end"), std::string::npos) << log;
}

TEST_F(BMFontConfigurationTest, NegativeInfoSizeIsTakenAsItsMagnitude)
{
    // The file has neither a common nor a page line and must still give a configuration.
    BMFontConfiguration* configuration =
        BMFontConfiguration::create(fnt("info face=\"T\" size=-24 padding=0,0,0,0\n" + std::string(kLetters)));
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->getFontSize(), 24);
}

// One bad line and what must hold after it has been skipped. The line needs its own line end,
// since a good line is appended straight after it.
struct MalformedCase {
    const char* what;
    const char* line;
    std::function<void(const BMFontConfiguration&)> check;
};

TEST_F(BMFontConfigurationTest, MalformedLinesAreSkippedWithALogLine)
{
    // The id is captured by value because the returned check is run after this call has ended.
    auto noLetter = [](uint32_t id) {
        return [id](const BMFontConfiguration& c) { EXPECT_EQ(c.getCharacterSet().count(id), 0u); };
    };
    // The three letters of the file and the good one after the bad line.
    auto onlyGoodLetters = [](const BMFontConfiguration& c) { EXPECT_EQ(c.getCharacterSet().size(), 4u); };
    // The ids -66 and 99999999999999999999 have no uint32_t value to look up, so those rows count
    // letters instead, and an id that wrapped around would show as a fifth. 1114112 is 0x110000,
    // one past the last code point, and 40000 is above the signed 16-bit maximum of 32767.
    const MalformedCase cases[] = {
        {"char line lacking keys", "char id=66 x=0 y=0 width=5\n", noLetter(66)},
        {"char id beyond U+10FFFF", "char id=1114112 x=0 y=0 width=5 height=5 xoffset=0 yoffset=0 xadvance=5\n",
         noLetter(1114112)},
        {"negative char id", "char id=-66 x=0 y=0 width=5 height=5 xoffset=0 yoffset=0 xadvance=5\n",
         onlyGoodLetters},
        {"char id beyond 64 bits",
         "char id=99999999999999999999 x=0 y=0 width=5 height=5 xoffset=0 yoffset=0 xadvance=5\n",
         onlyGoodLetters},
        {"negative width", "char id=67 x=0 y=0 width=-5 height=5 xoffset=0 yoffset=0 xadvance=5\n", noLetter(67)},
        {"negative height", "char id=67 x=0 y=0 width=5 height=-1 xoffset=0 yoffset=0 xadvance=5\n", noLetter(67)},
        {"number that is no number", "char id=67 x=abc y=0 width=5 height=5 xoffset=0 yoffset=0 xadvance=5\n",
         noLetter(67)},
        {"offset beyond 16 bits", "char id=68 x=0 y=0 width=5 height=5 xoffset=40000 yoffset=0 xadvance=5\n",
         noLetter(68)},
        {"undeclared page", "char id=69 x=0 y=0 width=5 height=5 xoffset=0 yoffset=0 xadvance=5 page=3\n",
         noLetter(69)},
        {"kerning pair without a number", "kerning first=65 second=abc amount=1\n",
         [](const BMFontConfiguration& c) { EXPECT_EQ(c.getKerningDictionary().size(), 1u); }},
        {"kerning pair without an amount", "kerning first=86 second=65\n",
         [](const BMFontConfiguration& c) { EXPECT_EQ(c.getKerningDictionary().size(), 1u); }},
        {"negative line height", "common lineHeight=-4 base=2\n",
         [](const BMFontConfiguration& c) { EXPECT_EQ(c.getCommonHeight(), 36); }},
        {"page without a quoted name", "page id=1 file=other.png\n",
         [this](const BMFontConfiguration& c) { EXPECT_EQ(c.getAtlasName(), imagePath); }},
        {"page with a negative id", "page id=-1 file=\"other.png\"\n",
         [this](const BMFontConfiguration& c) { EXPECT_EQ(c.getAtlasName(), imagePath); }},
        {"info line with short padding", "info face=\"T\" size=12 padding=1,2\n",
         [](const BMFontConfiguration& c) {
             // The line is refused as a whole: its size of 12 is well formed but must not be taken
             // when the padding is short.
             EXPECT_EQ(c.getFontSize(), 32);
             EXPECT_EQ(c.getPadding().left, 4);
         }},
    };
    const std::string good = "char id=90 x=1 y=1 width=5 height=5 xoffset=0 yoffset=0 xadvance=6\n";
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The bad line follows the full header and letters, so there are already values it could
        // wrongly overwrite, such as the line height of 36.
        const std::string path = fnt(std::string(kHeader) + kLetters + c.line + good);
        bqtest::CaptureStdout output;
        BMFontConfiguration* configuration = BMFontConfiguration::create(path);
        const std::string log = output.finish();
        ASSERT_NE(configuration, nullptr);
        EXPECT_NE(log.find("BMFontConfiguration: skipping the line"), std::string::npos) << log;
        c.check(*configuration);
        // The lines around the bad one are still read.
        expectLetters(*configuration);
        EXPECT_EQ(configuration->getCharacterSet().count(90), 1u);
    }
}

TEST_F(BMFontConfigurationTest, MissingEmptyOrZeroLeadingFileGivesNoConfiguration)
{
    EXPECT_EQ(BMFontConfiguration::create(root() + "fonts/none.fnt"), nullptr);
    EXPECT_EQ(BMFontConfiguration::create(fnt("", "empty.fnt")), nullptr);
    // The length is given because a string built from the bare literal would end at the leading
    // zero and repeat the empty-file case. One zero and nine characters make 10.
    EXPECT_EQ(BMFontConfiguration::create(fnt(std::string("\0info face", 10), "zero.fnt")), nullptr);
    // Without letters the configuration exists but can make no atlas.
    BMFontConfiguration* configuration = BMFontConfiguration::create(fnt(kHeader, "bare.fnt"));
    ASSERT_NE(configuration, nullptr);
    EXPECT_TRUE(configuration->getCharacterSet().empty());
    // The font itself can be made, since its page image loads. Only the atlas is refused for want
    // of letters.
    FontFNT* font = FontFNT::create(root() + "fonts/bare.fnt");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->createFontAtlas(), nullptr);
}

TEST_F(BMFontConfigurationTest, BinaryFileReadsItsBlocks)
{
    // The size takes two bytes and five more are passed over, so the padding starts at offset 7 in
    // the order top, right, bottom, left. The face name follows and ends with the zero added on
    // the next line.
    std::string info = le16(32) + std::string(5, '\0') + std::string{char(1), char(2), char(3), char(4)} + "T";
    info += std::string(1, '\0');
    // The last two letter records must be dropped: one has the id 0x110000 and the other, id 70,
    // sits on page 2 while the file names a single page. Block 9 comes before the kerning block,
    // so the pair is found only if an unknown block is stepped over by its length.
    const std::string contents =
        std::string("BMF") + char(3) + binaryBlock(1, info) + binaryBlock(2, le16(36) + le16(29)) +
        binaryBlock(3, std::string("letters.png") + '\0') +
        binaryBlock(4, binaryChar(65, 0, 2, 20, 24, 1, 4, 21) + binaryChar(86, 20, 3, 19, 25, -1, 5, 18) +
                           binaryChar(0x110000, 0, 0, 1, 1, 0, 0, 1) + binaryChar(70, 0, 0, 1, 1, 0, 0, 1, 2)) +
        binaryBlock(9, "unknown block") + binaryBlock(5, le32(65) + le32(86) + le16(-2));
    BMFontConfiguration* configuration = BMFontConfiguration::create(fnt(contents, "binary.fnt"));
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->getFontSize(), 32);
    EXPECT_EQ(configuration->getCommonHeight(), 36);
    EXPECT_EQ(configuration->getPadding().top, 1);
    EXPECT_EQ(configuration->getPadding().left, 4);
    EXPECT_EQ(configuration->getAtlasName(), imagePath);
    expectLetters(*configuration);
    // Beyond U+10FFFF and on an undeclared page: skipped.
    EXPECT_EQ(configuration->getCharacterSet(), (std::set<uint32_t>{65, 86}));
    ASSERT_EQ(configuration->getKerningDictionary().size(), 1u);
    EXPECT_EQ(configuration->getKerningDictionary().at((uint64_t(65) << 32) | 86), -2);
}

TEST_F(BMFontConfigurationTest, BinaryBlockLongerThanTheFileStopsTheParse)
{
    const std::string good = binaryBlock(2, le16(36) + le16(29)) + binaryBlock(3, std::string("letters.png") + '\0') +
                             binaryBlock(4, binaryChar(65, 0, 2, 20, 24, 1, 4, 21));
    // The length claims 4294967280 bytes where 20 follow. Added to an offset of 16 or more in 32
    // bits it would wrap to a small number and seem to fit. Letter 86 lies inside this block and
    // must not appear, while the blocks before it keep their effect.
    const std::string liar = std::string(1, char(4)) + le32(0xFFFFFFF0u) + binaryChar(86, 0, 0, 1, 1, 0, 0, 1);
    bqtest::CaptureStdout output;
    BMFontConfiguration* configuration = BMFontConfiguration::create(fnt(std::string("BMF") + char(3) + good + liar));
    const std::string log = output.finish();
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->getCharacterSet(), (std::set<uint32_t>{65}));
    EXPECT_EQ(configuration->getCommonHeight(), 36);
    EXPECT_NE(log.find("claims 4294967280 bytes"), std::string::npos) << log;
}

TEST_F(BMFontConfigurationTest, CacheSharesTheConfigurationUntilPurged)
{
    const std::string path = fnt(std::string(kHeader) + kLetters);
    BMFontConfiguration* first = loadBMFontConfiguration(path);
    ASSERT_NE(first, nullptr);
    // Drops the pool's hold, so that the count below shows the cache's reference alone. From here
    // on the pointer is valid only while the cache keeps its entry.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(first->getReferenceCount(), 1u) << "the cache holds the configuration";
    // A changed file is not read again while cached.
    fnt("common lineHeight=50\n" + std::string(kLetters));
    // The same pointer and the old height of 36 show that the rewritten file was not parsed.
    EXPECT_EQ(loadBMFontConfiguration(path), first);
    EXPECT_EQ(first->getCommonHeight(), 36);

    // The purge gives up the last reference, so first must not be used after it. The reload is
    // recognised by its height of 50 and not by its address, which the allocator may hand out
    // again.
    FontFNT::purgeCachedData();
    BMFontConfiguration* second = loadBMFontConfiguration(path);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getCommonHeight(), 50);
    EXPECT_EQ(loadBMFontConfiguration(root() + "fonts/none.fnt"), nullptr);
}

struct AtlasCase {
    float scale;
    Vec2 offset;
};

TEST_F(FontFNTTest, AtlasHasTheLetterDefinitionsOfTheFile)
{
    const std::string path = fnt(std::string(kHeader) + kLetters);
    // The offset is in pixels and is divided by the scale like the letter position. In the second
    // row letter 65 at (0, 2) gets U = 0/2 + 4/2 = 2 and V = 2/2 + 6/2 = 4.
    const AtlasCase cases[] = {{1.0f, Vec2()}, {2.0f, Vec2(4.0f, 6.0f)}};
    for (const AtlasCase& c : cases) {
        SCOPED_TRACE(c.scale);
        // Set before the font and its atlas are made, so that both are built under this scale.
        director->setContentScaleFactor(c.scale);
        FontFNT* font = FontFNT::create(path, c.offset);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->getNominalFontSize(), 32);
        EXPECT_EQ(font->getFontMaxHeight(), 0);
        FontAtlas* atlas = font->createFontAtlas();
        ASSERT_NE(atlas, nullptr);
        // The line height stays 36 at both scales, as do the letter offsets and the advance below;
        // only positions and sizes are divided.
        EXPECT_FLOAT_EQ(atlas->getLineHeight(), 36.0f);
        EXPECT_EQ(atlas->getFont(), font);
        ASSERT_EQ(atlas->getTextures().size(), 1u);
        EXPECT_EQ(atlas->getTexture(0), director->getTextureCache()->getTextureForKey(imagePath));
        EXPECT_NE(atlas->getTexture(0), nullptr);
        FontLetterDefinition definition;
        for (const LetterCase& letter : kLetterCases) {
            SCOPED_TRACE(letter.id);
            ASSERT_TRUE(atlas->getLetterDefinitionForChar(letter.id, definition));
            EXPECT_FLOAT_EQ(definition.U, letter.x / c.scale + c.offset.x / c.scale);
            EXPECT_FLOAT_EQ(definition.V, letter.y / c.scale + c.offset.y / c.scale);
            EXPECT_FLOAT_EQ(definition.width, letter.width / c.scale);
            EXPECT_FLOAT_EQ(definition.height, letter.height / c.scale);
            EXPECT_FLOAT_EQ(definition.offsetX, float(letter.xOffset));
            EXPECT_FLOAT_EQ(definition.offsetY, float(letter.yOffset));
            EXPECT_EQ(definition.xAdvance, letter.xAdvance);
            EXPECT_EQ(definition.textureID, 0);
        }
        // Parsed, but beyond what an atlas holds.
        EXPECT_FALSE(atlas->getLetterDefinitionForChar(70000, definition));
        EXPECT_FALSE(atlas->getLetterDefinitionForChar(U'B', definition));
        // createFontAtlas hands its caller a reference, which each pass gives back.
        atlas->release();
    }
}

TEST_F(FontFNTTest, KerningComesFromTheFilePairs)
{
    FontFNT* font = FontFNT::create(fnt(std::string(kHeader) + kLetters));
    ASSERT_NE(font, nullptr);
    int count = -1;
    // The array belongs to the caller and has one entry per letter. Entry i holds the amount
    // between letter i - 1 and letter i, so the first is 0.
    int* kerning = font->getHorizontalKerningForTextUTF32(U"AVAV", count);
    ASSERT_NE(kerning, nullptr);
    ASSERT_EQ(count, 4);
    // Only the pair A then V is in the file.
    EXPECT_EQ(kerning[0], 0);
    // Entries 1 and 3 close an A-V pair and get -2, while entry 2 closes V-A, which the file does
    // not list.
    EXPECT_EQ(kerning[1], -2);
    EXPECT_EQ(kerning[2], 0);
    EXPECT_EQ(kerning[3], -2);
    delete[] kerning;

    count = -1;
    // Empty text gives no array to delete. Starting from -1 shows that the count is really set to
    // 0.
    EXPECT_EQ(font->getHorizontalKerningForTextUTF32(U"", count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(FontFNTTest, MissingPageImageFailsCleanly)
{
    const std::string gone = fnt("common lineHeight=36\npage id=0 file=\"gone.png\"\n" + std::string(kLetters),
                                 "gone.fnt");
    // With no page line at all there is no image name, and this must fail in the same way as a
    // name with no file behind it.
    const std::string pageless = fnt("common lineHeight=36\n", "pageless.fnt");
    for (const std::string& path : {gone, pageless}) {
        SCOPED_TRACE(path);
        bqtest::CaptureStdout output;
        EXPECT_EQ(FontFNT::create(path), nullptr);
        // The atlas cache must pass the failure on as null. Both calls run under one capture, so
        // the log check is met by a message from either.
        EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(path), nullptr);
        const std::string log = output.finish();
        EXPECT_NE(log.find("FontFNT: cannot load the page image"), std::string::npos) << log;
    }
    EXPECT_EQ(FontFNT::create(root() + "fonts/none.fnt"), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT("fonts/none.fnt"), nullptr);
}

TEST_F(FontFNTTest, AtlasCacheSharesTheAtlasPerFileAndOffset)
{
    const std::string path = fnt(std::string(kHeader) + kLetters);
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT("fonts/test.fnt");
    ASSERT_NE(atlas, nullptr);
    // A count of 1 means that the lookup adds no reference for its caller, so whoever keeps the
    // atlas must retain it.
    EXPECT_EQ(atlas->getReferenceCount(), 1u) << "the cache keeps the creation reference";
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT("fonts/test.fnt"), atlas);
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(path), atlas) << "keyed by the full path";
    // The offset is part of the key because it moves the U and V of the letters, so one atlas
    // cannot serve both.
    FontAtlas* shifted = FontAtlasCache::getFontAtlasFNT(path, Vec2(2.0f, 0.0f));
    ASSERT_NE(shifted, nullptr);
    EXPECT_NE(shifted, atlas);

    // A label's reference goes back through the cache; the entry stays while the cache holds its own.
    Font* font = atlas->getFont();
    // Keeps the font alive past its atlas, so that its count can still be read at the end.
    font->retain();
    atlas->retain();
    // Gives back the reference taken just above, leaving the count at 1, and the next lookup still
    // finds the atlas.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(path), atlas);
    // This one gives up the cache's own reference, so the atlas is destroyed and its pointer must
    // not be used again.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    // The pool may still hold the font from its creation. Once it is emptied, the test's own
    // reference is the one left, and the release below ends it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(font->getReferenceCount(), 1u) << "the atlas is gone and gave back its font";
    font->release();
}

} // namespace engine
