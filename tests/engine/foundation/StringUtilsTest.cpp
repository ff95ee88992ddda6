/*
 * Checks text and number helpers, mostly with tables of input and expected output, and then the
 * embedded PNG that holds the statistics font. The text part covers formatting, strict UTF-8
 * decoding and character classes, with many rows sitting on both sides of a limit. The image part
 * does its own PNG reading: it splits the data into chunks, inflates the pixel data, undoes the
 * row filters and counts visible pixels per glyph cell. This ties the image to the layout of its
 * cells.
 */
#include "engine/foundation/ConvertUTF.h"
#include "engine/foundation/FpsImage.h"
#include "engine/foundation/StringUtils.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Takes numbers instead of escapes in a literal: a hex escape swallows any hex digits after it, so
// a byte followed by "b" would be misread. Zero bytes are kept as well.
std::string bytes(std::initializer_list<unsigned char> list)
{
    return std::string(list.begin(), list.end());
}

} // namespace

// ---- format ----

TEST(StringUtilsFormat, FormatsArguments)
{
    EXPECT_EQ(StringUtils::format("%d/%s/%.2f", 42, "abc", 1.5), "42/abc/1.50");
    EXPECT_EQ(StringUtils::format("%s", ""), "");
    EXPECT_EQ(StringUtils::format("GL calls:%6lu", 12ul), "GL calls:    12");
}

TEST(StringUtilsFormat, ResultLengthsAroundTheInitialBuffer)
{
    // Arguments after the long text catch a reused (not copied) argument list on the second pass.
    const struct {
        // The tail "|7|z" adds four characters, so the results are 513, 514, 515 and 100004 long.
        std::size_t padding;
    } cases[] = {{509}, {510}, {511}, {100000}};
    for (const auto& c : cases) {
        const std::string pad(c.padding, 'x');
        const std::string expected = pad + "|7|z";
        const std::string result = StringUtils::format("%s|%d|%s", pad.c_str(), 7, "z");
        EXPECT_EQ(result.size(), expected.size()) << c.padding;
        EXPECT_EQ(result, expected) << c.padding;
    }
}

TEST(StringUtilsFormat, Exactly512And513Characters)
{
    const std::string s512(512, 'a');
    // The last character differs from the rest, so losing or repeating it at the end is noticed.
    const std::string s513 = std::string(512, 'b') + "c";
    EXPECT_EQ(StringUtils::format("%s", s512.c_str()), s512);
    EXPECT_EQ(StringUtils::format("%s", s513.c_str()), s513);
}

TEST(StringUtilsFormat, PersistentFormattingErrorGivesEmptyString)
{
    // The euro sign cannot be encoded in the C locale, so every attempt fails.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(StringUtils::format("x%lsy", L"\u20AC"), "");
    // An earlier failure must not affect the next call.
    EXPECT_EQ(StringUtils::format("after %d", 1), "after 1");
}

// ---- UTF-8 to UTF-32 ----

TEST(StringUtilsUTF8ToUTF32, DecodesWellFormedText)
{
    // The rows take the smallest or largest code point of a sequence length and the neighbours of
    // the surrogate range. As an example, E2 82 AC carries the bits 2, 02 and 2C, which join to
    // 2000 + 80 + 2C = 20AC in hex.
    const struct {
        std::string utf8;
        std::u32string expected;
    } cases[] = {
        {"abc", U"abc"},
        {bytes({0xE2, 0x82, 0xAC}), U"\u20AC"},
        {bytes({0xC2, 0x80}), U"\u0080"},
        {bytes({0xDF, 0xBF}), U"\u07FF"},
        {bytes({0xE0, 0xA0, 0x80}), U"\u0800"},
        {bytes({0xED, 0x9F, 0xBF}), U"\uD7FF"},
        {bytes({0xEE, 0x80, 0x80}), U"\uE000"},
        {bytes({0xF0, 0x90, 0x80, 0x80}), U"\U00010000"},
        {bytes({0xF4, 0x8F, 0xBF, 0xBF}), U"\U0010FFFF"},
        {"a" + bytes({0xE4, 0xB8, 0xAD, 0xF0, 0x9F, 0x98, 0x80}) + "z", U"a\u4E2D\U0001F600z"},
        {std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
    };
    for (const auto& c : cases) {
        // Starts with old content to show that the result replaces it and is not appended.
        std::u32string out = U"old";
        EXPECT_TRUE(StringUtils::UTF8ToUTF32(c.utf8, out)) << c.utf8;
        EXPECT_EQ(out, c.expected) << c.utf8;
    }
}

TEST(StringUtilsUTF8ToUTF32, EmptyInputClearsOutput)
{
    std::u32string out = U"old";
    // Empty input counts as success, so the output is cleared; a failed conversion would leave it
    // as it was.
    EXPECT_TRUE(StringUtils::UTF8ToUTF32("", out));
    EXPECT_TRUE(out.empty());
}

TEST(StringUtilsUTF8ToUTF32, MalformedInputFailsAndLeavesOutput)
{
    const std::string cases[] = {
        bytes({0xC0, 0x80}),              // overlong
        bytes({0xC1, 0xBF}),              // overlong
        bytes({0xE0, 0x9F, 0xBF}),        // overlong
        bytes({0xF0, 0x8F, 0xBF, 0xBF}),  // overlong
        bytes({0xED, 0xA0, 0x80}),        // surrogate
        bytes({0xF4, 0x90, 0x80, 0x80}),  // above U+10FFFF
        bytes({0xF5, 0x80, 0x80, 0x80}),  // lead byte out of range
        bytes({0xF8, 0x88, 0x80, 0x80, 0x80}),  // five-byte form
        bytes({0x80}),                    // stray continuation byte
        "ab" + bytes({0xE2, 0x82}),       // cut inside a sequence
        bytes({0xE2, 0x28, 0xAC}),        // bad continuation byte
        "ok" + bytes({0xFF}),
    };
    for (const auto& input : cases) {
        // Some inputs begin with valid characters, such as "ab" or "ok". None of that may reach
        // the output when a later byte is bad.
        std::u32string out = U"keep";
        EXPECT_FALSE(StringUtils::UTF8ToUTF32(input, out));
        EXPECT_EQ(out, U"keep");
    }
}

TEST(ConvertUTFIsLegalUTF8, BoundariesOfWellFormedSequences)
{
    // Continuation bytes run from 80 to BF, but some lead bytes narrow the second one: E0 needs at
    // least A0 and F0 at least 90, while ED allows at most 9F and F4 at most 8F. The rows step
    // over each of these limits.
    const struct {
        std::string seq;
        bool legal;
    } cases[] = {
        {bytes({0x00}), true},
        {bytes({0x7F}), true},
        {bytes({0x80}), false},
        {bytes({0xC1, 0xBF}), false},
        {bytes({0xC2, 0x80}), true},
        {bytes({0xC2, 0xC0}), false},
        {bytes({0xC2, 0x7F}), false},
        {bytes({0xE0, 0x9F, 0x80}), false},
        {bytes({0xE0, 0xA0, 0x80}), true},
        {bytes({0xE1, 0x80, 0x80}), true},
        {bytes({0xE1, 0x80, 0xC0}), false},
        {bytes({0xED, 0x9F, 0xBF}), true},
        {bytes({0xED, 0xA0, 0x80}), false},
        {bytes({0xF0, 0x8F, 0x80, 0x80}), false},
        {bytes({0xF0, 0x90, 0x80, 0x80}), true},
        {bytes({0xF4, 0x8F, 0xBF, 0xBF}), true},
        {bytes({0xF4, 0x90, 0x80, 0x80}), false},
        {bytes({0xF5, 0x80, 0x80, 0x80}), false},
        {bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), false},
    };
    for (const auto& c : cases) {
        // The function takes the sequence and its length separately, and the length is given here
        // by the row, not derived from the lead byte.
        const auto* seq = reinterpret_cast<const UTF8*>(c.seq.data());
        EXPECT_EQ(isLegalUTF8(seq, static_cast<int>(c.seq.size())), c.legal)
            << std::hex << int(seq[0]) << " length " << c.seq.size();
    }
}

TEST(ConvertUTF8toUTF32, ReportsWhereAndWhyDecodingStopped)
{
    // The layout is "a" at offset 0, the euro sign at 1 to 3 and "b" at 4; the expected positions
    // below follow from it.
    const std::string text = "a" + bytes({0xE2, 0x82, 0xAC}) + "b";
    const auto* begin = reinterpret_cast<const UTF8*>(text.data());
    const auto* end = begin + text.size();

    // Room for two code points: stops before the third, at its first byte.
    UTF32 out[2] = {};
    // Both positions are passed by address and moved by the converter, so they have to be set
    // again before each call.
    const UTF8* source = begin;
    UTF32* target = out;
    EXPECT_EQ(ConvertUTF8toUTF32(&source, end, &target, out + 2, strictConversion), targetExhausted);
    EXPECT_EQ(source, begin + 4);
    EXPECT_EQ(target, out + 2);
    EXPECT_EQ(out[1], U'\u20AC');

    // Input cut inside the euro sign.
    UTF32 big[8] = {};
    source = begin;
    target = big;
    // The end lies after two of the three bytes. What is there is valid so far, so the result is
    // "exhausted" and not "illegal", which lets a caller go on once more bytes arrive.
    EXPECT_EQ(ConvertUTF8toUTF32(&source, begin + 3, &target, big + 8, strictConversion),
              sourceExhausted);
    // The position stays at the start of the cut character, and only "a" has been written.
    EXPECT_EQ(source, begin + 1);
    EXPECT_EQ(target, big + 1);

    // A malformed sequence leaves the position at its start.
    const std::string bad = "xy" + bytes({0xED, 0xA0, 0x80});
    const auto* badBegin = reinterpret_cast<const UTF8*>(bad.data());
    source = badBegin;
    target = big;
    EXPECT_EQ(ConvertUTF8toUTF32(&source, badBegin + bad.size(), &target, big + 8, strictConversion),
              sourceIllegal);
    // Past "xy", at the first byte of the encoded surrogate; the two good characters are already
    // in the output.
    EXPECT_EQ(source, badBegin + 2);
    EXPECT_EQ(target, big + 2);
}

// ---- character classes ----

TEST(StringUtilsCharacterClasses, TableOfCodePoints)
{
    // The classes are independent of each other: 3000 is both a space and CJK, 2007 is a space
    // that does not break, and 2060 does not break but is no space. Ranges are checked by their
    // ends and the code points next to them, such as 2E7F and 2E80.
    const struct {
        char32_t ch;
        bool space;
        bool cjk;
        bool nonBreaking;
    } cases[] = {
        {0x08, false, false, false},   {0x09, true, false, false},    {0x0D, true, false, false},
        {0x0E, false, false, false},   {0x20, true, false, false},    {0x41, false, false, false},
        {0x85, true, false, false},    {0xA0, true, false, true},     {0x1680, true, false, false},
        {0x1FFF, false, false, false}, {0x2000, true, false, false},  {0x2007, true, false, true},
        {0x200A, true, false, false},  {0x200B, false, false, false}, {0x2028, true, false, false},
        {0x2029, true, false, false},  {0x202F, true, false, true},   {0x205F, true, false, false},
        {0x2060, false, false, true},  {0x2E7F, false, false, false}, {0x2E80, false, true, false},
        {0x2FDF, false, true, false},  {0x2FE0, false, false, false}, {0x2FF0, false, true, false},
        {0x3000, true, true, false},   {0x4E2D, false, true, false},  {0x9FBF, false, true, false},
        {0x9FC0, false, false, false}, {0xABFF, false, false, false}, {0xAC00, false, true, false},
        {0xD7AF, false, true, false},  {0xD7B0, false, false, false}, {0xF8FF, false, false, false},
        {0xF900, false, true, false},  {0xFAFF, false, true, false},  {0xFE2F, false, false, false},
        {0xFE30, false, true, false},  {0xFE4F, false, true, false},  {0xFE50, false, false, false},
        {0x1F003, false, false, false}, {0x1F004, false, true, false}, {0x1F682, false, true, false},
        {0x1F683, false, false, false},
    };
    for (const auto& c : cases) {
        // The cast makes a failure print the code point as a hex number.
        EXPECT_EQ(StringUtils::isUnicodeSpace(c.ch), c.space) << std::hex << uint32_t(c.ch);
        EXPECT_EQ(StringUtils::isCJKUnicode(c.ch), c.cjk) << std::hex << uint32_t(c.ch);
        EXPECT_EQ(StringUtils::isUnicodeNonBreaking(c.ch), c.nonBreaking) << std::hex << uint32_t(c.ch);
    }
}

// ---- atof ----

TEST(UtilsAtof, KeepsSevenDecimals)
{
    // Digits after the seventh decimal are cut off, not rounded: 3.14159265 gives 3.1415926, where
    // rounding would give 3.1415927. The cut works on the text, so it drops a late exponent as
    // well: 1.23456789e5 becomes 1.2345678, while the short 1.5e3 keeps its exponent. With 247
    // zeros in front, the point and seven decimals just fit into 255 characters (247 + 1 + 7); one
    // more zero leaves room for six.
    const struct {
        std::string text;
        double expected;
    } cases[] = {
        {"3.14159265358979", 3.1415926},
        {"12", 12.0},
        {"0.123456789", 0.1234567},
        {"-2.75", -2.75},
        {"  1.5 , 2", 1.5},
        {"1.23456789e5", 1.2345678},
        {"1.5e3", 1500.0},
        {"abc", 0.0},
        {"", 0.0},
        {std::string(247, '0') + ".123456789", 0.1234567},  // last point position that is cut
        {std::string(248, '0') + ".123456789", 0.123456},   // the 255-character copy ends it
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(utils::atof(c.text.c_str()), c.expected) << c.text;
    }
    EXPECT_EQ(utils::atof(nullptr), 0.0);
}

TEST(UtilsAtof, LongTextIsCutAt255Characters)
{
    // Of 300 characters the first 255 count: a 1 and 254 zeros.
    const std::string digits = "1" + std::string(299, '0');
    EXPECT_DOUBLE_EQ(utils::atof(digits.c_str()), 1e254);

    // Both limits apply to this text, and the one for decimals takes effect first, leaving seven
    // fives.
    const std::string decimal = "0." + std::string(298, '5');
    EXPECT_DOUBLE_EQ(utils::atof(decimal.c_str()), 0.5555555);
}

// ---- nextPOT ----

TEST(UtilsNextPOT, RoundsUpToPowerOfTwo)
{
    // Powers of two map to themselves, and zero and negative values give 0. Above 2^30 the next
    // power, 2^31, does not fit into an int, and the expected value is its bit pattern, INT_MIN.
    const struct {
        int in;
        int out;
    } cases[] = {
        {0, 0},
        {1, 1},
        {2, 2},
        {3, 4},
        {5, 8},
        {257, 512},
        {1024, 1024},
        {1025, 2048},
        {1 << 30, 1 << 30},
        {(1 << 30) + 1, INT_MIN},
        {INT_MAX, INT_MIN},
        {-1, 0},
        {-1000, 0},
        {INT_MIN, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utils::nextPOT(c.in), c.out) << c.in;
    }
}

// ---- clocks ----

TEST(UtilsTime, MatchesSystemClock)
{
    using namespace std::chrono;
    // The calls under test are placed between two readings of the system clock, so their results
    // must lie between these. The check relies on the clock not being set back in the meantime.
    const double before = duration<double>(system_clock::now().time_since_epoch()).count();
    const double seconds = utils::gettime();
    const long long millis = utils::getTimeInMilliseconds();
    const double after = duration<double>(system_clock::now().time_since_epoch()).count();

    EXPECT_GE(seconds, before - 0.001);
    EXPECT_LE(seconds, after + 0.001);
    // The milliseconds are read after the seconds, so they can't be smaller except for the
    // fraction lost by cutting to whole numbers; that is the 1 on each side.
    EXPECT_GE(millis, static_cast<long long>(seconds * 1000.0) - 1);
    EXPECT_LE(millis, static_cast<long long>(after * 1000.0) + 1);
}

// ---- language codes ----

TEST(UtilsLanguage, MapsTwoLetterCodes)
{
    // Only the first two letters decide, so "pt_BR" gives 11 and both Chinese script variants give
    // 1. The match is case-sensitive, and anything unknown or too short falls back to 0, the same
    // value as English.
    const struct {
        const char* code;
        int expected;
    } cases[] = {
        {"zh", 1},      {"fr", 2},    {"it", 3},    {"de", 4},    {"es", 5},  {"nl", 6},
        {"ru", 7},      {"ko", 8},    {"ja", 9},    {"hu", 10},   {"pt", 11}, {"ar", 12},
        {"nb", 13},     {"pl", 14},   {"tr", 15},   {"uk", 16},   {"ro", 17}, {"bg", 18},
        {"be", 19},     {"en", 0},    {"zh-Hans", 1}, {"pt_BR", 11}, {"zh-Hant", 1},
        {"ZH", 0},      {"z", 0},     {"", 0},      {"no", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(utils::getLanguageTypeByISO2(c.code)), c.expected) << c.code;
    }
    EXPECT_EQ(utils::getLanguageTypeByISO2(nullptr), LanguageType::ENGLISH);
    // No code in the table yields these two values, so their numbers are fixed here directly.
    EXPECT_EQ(static_cast<int>(LanguageType::CHINESE_TRADITIONAL), 20);
    EXPECT_EQ(static_cast<int>(LanguageType::CHINESE_SIMPLIFIED), 21);
}

// ---- statistics font image ----

namespace {

// The four-letter type and the payload, without the length and checksum that surround them in the
// PNG.
struct PngChunk {
    std::string type;
    std::vector<unsigned char> data;
};

uint32_t readBigEndian(const unsigned char* p)
{
    // Each byte is widened before the shift, since a plain int could overflow when the top byte
    // moves up by 24.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Splits the PNG into chunks, checking each CRC; empty when the structure is broken.
std::vector<PngChunk> readChunks(const unsigned char* png, std::size_t size)
{
    std::vector<PngChunk> chunks;
    // Skips the eight signature bytes, which the caller checks for itself where it matters.
    std::size_t pos = 8;
    // A chunk has 12 bytes besides its payload: length, type and checksum, four each.
    while (pos + 12 <= size) {
        const uint32_t length = readBigEndian(png + pos);
        // Must come before the checksum is read, as the stored length decides where that lies.
        if (pos + 12 + length > size) return {};
        const unsigned char* typeAndData = png + pos + 4;
        const uint32_t crc = readBigEndian(typeAndData + 4 + length);
        // The PNG checksum covers type and payload but not the length field.
        if (crc32(0, typeAndData, 4 + length) != crc) return {};
        chunks.push_back({std::string(typeAndData, typeAndData + 4),
                          std::vector<unsigned char>(typeAndData + 4, typeAndData + 4 + length)});
        pos += 12 + length;
    }
    // Leftover bytes mean that the reported size doesn't end with a chunk.
    if (pos != size) return {};
    return chunks;
}

// Picks whichever of left (a), above (b) and upper left (c) is closest to a + b - c, preferring a
// and then b on a tie, the order PNG requires. For 10, 20 and 15 the estimate is 15, so c is
// chosen.
int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// Reverses the per-row filters of an 8-bit RGBA image.
std::vector<unsigned char> unfilter(const std::vector<unsigned char>& raw, int width, int height)
{
    const std::size_t stride = std::size_t(width) * 4;
    std::vector<unsigned char> pixels(stride * height);
    for (int y = 0; y < height; ++y) {
        // Each row in the raw data starts with one byte naming its filter, hence stride + 1 per
        // row there but only stride in the result.
        const unsigned char filter = raw[y * (stride + 1)];
        const unsigned char* in = &raw[y * (stride + 1) + 1];
        unsigned char* out = &pixels[y * stride];
        const unsigned char* up = y > 0 ? out - stride : nullptr;
        for (std::size_t x = 0; x < stride; ++x) {
            // Four bytes back is the same channel of the pixel to the left. It is read from the
            // output because the filters predict from decoded values, so rows and bytes must be
            // handled in this order. Neighbours outside the image count as 0.
            const int a = x >= 4 ? out[x - 4] : 0;
            const int b = up ? up[x] : 0;
            const int c = (up && x >= 4) ? up[x - 4] : 0;
            const int predictor = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2
                                : filter == 4 ? paeth(a, b, c) : 0;
            // The sum wraps at 256 by design of the format: 250 + 10 becomes 4.
            out[x] = static_cast<unsigned char>(in[x] + predictor);
        }
    }
    return pixels;
}

} // namespace

TEST(FpsImage, IsA999By54RgbaPng)
{
    const unsigned char* png = getFpsImagesData();
    const std::size_t size = getFpsImagesLength();
    ASSERT_NE(png, nullptr);
    // The signature and a complete IHDR chunk take 8 + 12 + 13 = 33 bytes, and more has to follow.
    ASSERT_GT(size, 33u);
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_EQ(std::memcmp(png, signature, 8), 0);

    // The reported length covers exactly the chunks up to and including IEND.
    const std::vector<PngChunk> chunks = readChunks(png, size);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    const std::vector<unsigned char>& ihdr = chunks.front().data;
    ASSERT_EQ(ihdr.size(), 13u);
    EXPECT_EQ(readBigEndian(&ihdr[0]), 999u);
    EXPECT_EQ(readBigEndian(&ihdr[4]), 54u);
    EXPECT_EQ(ihdr[8], 8);   // bit depth
    EXPECT_EQ(ihdr[9], 6);   // RGBA
    EXPECT_EQ(ihdr[12], 0);  // not interlaced
}

TEST(FpsImage, WhiteGlyphsInTwelveByThirtyTwoCellsFromDot)
{
    const std::vector<PngChunk> chunks = readChunks(getFpsImagesData(), getFpsImagesLength());
    ASSERT_FALSE(chunks.empty());
    // The compressed stream may be spread over several IDAT chunks and can only be inflated once
    // they are joined in order.
    std::vector<unsigned char> compressed;
    for (const PngChunk& chunk : chunks) {
        if (chunk.type == "IDAT") compressed.insert(compressed.end(), chunk.data.begin(), chunk.data.end());
    }
    const int width = 999, height = 54;
    // Each row has 999 * 4 bytes plus its filter byte, 3997 in all. The inflated size has to match
    // this exactly.
    std::vector<unsigned char> raw(std::size_t(width * 4 + 1) * height);
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, compressed.data(), compressed.size()), Z_OK);
    ASSERT_EQ(rawSize, raw.size());
    const std::vector<unsigned char> pixels = unfilter(raw, width, height);

    // One counter per cell, for the codes from '.' (46) to 128. The 83 cells of 12 pixels cover
    // 996 of the 999 columns, so the last three must be transparent.
    std::vector<int> coverage(83, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &pixels[(std::size_t(y) * width + x) * 4];
            // The colour of a fully transparent pixel is not visible, so it isn't checked.
            if (p[3] == 0) continue;
            ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << x << "," << y;
            ASSERT_LT(y, 32) << "glyph pixel below the cells at x " << x;
            // Also keeps the index below within the 83 counters.
            ASSERT_LT(x, 83 * 12);
            // The cell number is the code minus that of '.', so '0' is cell 2 and covers columns
            // 24 to 35.
            ++coverage[x / 12];
        }
    }
    for (char ch = '.'; ch <= '~'; ++ch) {
        EXPECT_GT(coverage[ch - '.'], 0) << "no glyph for " << ch;
    }
    // The last two cells belong to the codes after '~' and must be empty.
    EXPECT_EQ(coverage[127 - '.'], 0);
    EXPECT_EQ(coverage[128 - '.'], 0);
    // '1' is narrow and '0' is not: the cells really hold different glyphs.
    EXPECT_NE(coverage['0' - '.'], coverage['1' - '.']);
}
