#include "engine/foundation/TextureDecoders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Rgba = std::array<int, 4>;
using Rgb = std::array<int, 3>;

Rgba rgbaAt(const Bytes& out, int index)
{
    return {out[index * 4], out[index * 4 + 1], out[index * 4 + 2], out[index * 4 + 3]};
}

Rgb rgbAt(const Bytes& out, int index)
{
    return {out[index * 3], out[index * 3 + 1], out[index * 3 + 2]};
}

void putLE16(Bytes& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void putLE32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A colour block: colour 0, colour 1, 2-bit indices lowest first.
Bytes colourBlock(uint16_t c0, uint16_t c1, uint32_t indices)
{
    Bytes block(8, 0);
    putLE16(block, 0, c0);
    putLE16(block, 2, c1);
    putLE32(block, 4, indices);
    return block;
}

Bytes withAlphaPart(uint64_t alphaBits, const Bytes& colour)
{
    Bytes block(8, 0);
    for (int i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>(alphaBits >> (8 * i));
    block.insert(block.end(), colour.begin(), colour.end());
    return block;
}

// ---- ETC1 ----
// Individual mode: byte 0-2 hold two 4-bit bases per channel; byte 3 holds the table codewords and flags.
// Modifier rows used here: table 0 = {+2, +8, -2, -8}, table 1 = {+5, +17, ...}, table 7 = {+47, +183, ...}.

TEST(TextureDecodersEtc1, SolidIndividualBlocksFollowTheModifierTable)
{
    struct Case {
        const char* name;
        Bytes block;
        Rgb expected;
    };
    const Case cases[] = {
        // base 0x8/0x4/0x2 expands to 136/68/34; index 00 adds +2.
        {"small positive", {0x88, 0x44, 0x22, 0x00, 0, 0, 0, 0}, {138, 70, 36}},
        // index 11 (both bits set) adds -8.
        {"large negative", {0x88, 0x44, 0x22, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, {128, 60, 26}},
        // index 10 adds -2 and clamps at 0.
        {"clamped low", {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}, {0, 0, 0}},
        // base 0xF = 255, table 7 index 01 adds +183 and clamps at 255.
        {"clamped high", {0xFF, 0xFF, 0xFF, 0xE4, 0x00, 0x00, 0xFF, 0xFF}, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        Bytes out(48, 0);
        engine::etc1DecodeBlock(c.block.data(), out.data());
        for (int i = 0; i < 16; ++i) EXPECT_EQ(rgbAt(out, i), c.expected) << c.name << " pixel " << i;
    }
}

TEST(TextureDecodersEtc1, DifferentialBlockSplitsBySideOrByFlipIntoTopAndBottom)
{
    // Red 5-bit base 31 with delta -4 (27); green and blue 0. Tables 7 and 1; all indices 01 (large positive).
    // First half: 255 + 183 -> 255, 0 + 183. Second half: 27 expands to 222, + 17 -> 239, 0 + 17.
    const Rgb first = {255, 183, 183};
    const Rgb second = {239, 17, 17};
    for (bool flip : {false, true}) {
        const Bytes block = {0xFC, 0x00, 0x00, static_cast<uint8_t>(0xE6 | (flip ? 1 : 0)), 0, 0, 0xFF, 0xFF};
        Bytes out(48, 0);
        engine::etc1DecodeBlock(block.data(), out.data());
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const bool inSecond = flip ? y >= 2 : x >= 2;
                EXPECT_EQ(rgbAt(out, y * 4 + x), inSecond ? second : first) << "flip " << flip << " at " << x << y;
            }
        }
    }
}

TEST(TextureDecodersEtc1, PixelIndicesRunDownTheColumns)
{
    // Only the low index bit of pixel x = 1, y = 0 (bit 4 of the big-endian word) is set: +8 there, +2 elsewhere.
    const Bytes block = {0x88, 0x44, 0x22, 0x00, 0x00, 0x00, 0x00, 0x10};
    Bytes out(48, 0);
    engine::etc1DecodeBlock(block.data(), out.data());
    EXPECT_EQ(rgbAt(out, 1), (Rgb{144, 76, 42}));
    EXPECT_EQ(rgbAt(out, 4), (Rgb{138, 70, 36}));
    EXPECT_EQ(rgbAt(out, 0), (Rgb{138, 70, 36}));
}

// Four solid blocks of distinct red levels for a 6 x 6 (padded 8 x 8) image.
Bytes fourEtc1Blocks()
{
    Bytes packed;
    for (uint8_t red : {0x00, 0x44, 0x88, 0xCC}) {
        const Bytes block = {red, 0x00, 0x00, 0x00, 0, 0, 0, 0};
        packed.insert(packed.end(), block.begin(), block.end());
    }
    return packed;
}

TEST(TextureDecodersEtc1, ImageCopiesOnlyThePixelsInsideTheSizeAtTheStride)
{
    const Bytes packed = fourEtc1Blocks();
    const int stride = 6 * 3;
    Bytes out(6 * stride + 16, 0xEE);
    ASSERT_EQ(engine::etc1DecodeImage(packed.data(), out.data(), 6, 6, 3, stride), 0);
    const int reds[4] = {2, 0x44 + 2, 0x88 + 2, 0xCC + 2};
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) EXPECT_EQ(out[y * stride + x * 3], reds[(y / 4) * 2 + x / 4]) << x << "," << y;
    }
    for (size_t i = 6 * stride; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "wrote past the image at " << i;
}

TEST(TextureDecodersEtc1, PacksRgb565AndRefusesOtherPixelSizes)
{
    const Bytes block = {0x88, 0x44, 0x22, 0x00, 0, 0, 0, 0};  // (138, 70, 36) everywhere
    Bytes out(4 * 4 * 2, 0);
    ASSERT_EQ(engine::etc1DecodeImage(block.data(), out.data(), 4, 4, 2, 8), 0);
    const int expected = (138 >> 3) << 11 | (70 >> 2) << 5 | (36 >> 3);
    EXPECT_EQ(out[0] | out[1] << 8, expected);
    EXPECT_EQ(out[30] | out[31] << 8, expected);

    Bytes untouched(4 * 4 * 4, 0x5A);
    EXPECT_EQ(engine::etc1DecodeImage(block.data(), untouched.data(), 4, 4, 4, 16), -1);
    EXPECT_EQ(untouched, Bytes(4 * 4 * 4, 0x5A));
}

// ---- S3TC ----

TEST(TextureDecodersS3tc, OpaqueBlockPalettesForBothColourOrders)
{
    // Pixel i uses index i % 4.
    const uint32_t indices = 0xE4E4E4E4;
    Bytes out(16 * 4, 0);
    const Bytes threeColour = colourBlock(0x0000, 0xFFFF, indices);
    engine::s3tcDecode(threeColour.data(), out.data(), 4, 4, engine::TEXTURE_DECODE_OPAQUE);
    EXPECT_EQ(rgbaAt(out, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(rgbaAt(out, 1), (Rgba{248, 255, 248, 255}));
    EXPECT_EQ(rgbaAt(out, 2), (Rgba{124, 127, 124, 255}));
    EXPECT_EQ(rgbaAt(out, 3), (Rgba{0, 0, 0, 0}));

    // Colour 0 above colour 1: four opaque colours, thirds as x 21 >> 6. Pure red 0xF800 expands to 248.
    const Bytes fourColour = colourBlock(0xF800, 0x001F, indices);
    engine::s3tcDecode(fourColour.data(), out.data(), 4, 4, engine::TEXTURE_DECODE_OPAQUE);
    EXPECT_EQ(rgbaAt(out, 0), (Rgba{248, 0, 0, 255}));
    EXPECT_EQ(rgbaAt(out, 1), (Rgba{0, 0, 248, 255}));
    EXPECT_EQ(rgbaAt(out, 2), (Rgba{162, 0, 81, 255}));
    EXPECT_EQ(rgbaAt(out, 3), (Rgba{81, 0, 162, 255}));
}

TEST(TextureDecodersS3tc, InterpolatedAlphaUsesBothAlphaPalettes)
{
    const Bytes colour = colourBlock(0xFFFF, 0xFFFF, 0xE4E4E4E4);
    // Codes per pixel 0..3: 0, 1, 2, 7.
    const uint64_t codes = (0ULL << 16) | (1ULL << 19) | (2ULL << 22) | (7ULL << 25);
    Bytes out(16 * 4, 0);
    const Bytes eightStep = withAlphaPart(codes | 255 | (0 << 8), colour);
    engine::s3tcDecode(eightStep.data(), out.data(), 4, 4, engine::TEXTURE_DECODE_INTERPOLATED_ALPHA);
    EXPECT_EQ(rgbaAt(out, 0), (Rgba{248, 255, 248, 255}));
    EXPECT_EQ(rgbaAt(out, 1), (Rgba{248, 255, 248, 0}));
    // Entries 2 and 3 of a colour block with equal ends are still the thirds: 244, 251, 244.
    EXPECT_EQ(rgbaAt(out, 2), (Rgba{244, 251, 244, 6 * 255 / 7}));
    EXPECT_EQ(rgbaAt(out, 3), (Rgba{244, 251, 244, 255 / 7}));

    const Bytes sixStep = withAlphaPart(codes | 0 | (255 << 8) | (6ULL << 16), colour);
    engine::s3tcDecode(sixStep.data(), out.data(), 4, 4, engine::TEXTURE_DECODE_INTERPOLATED_ALPHA);
    EXPECT_EQ(out[0 * 4 + 3], 0);     // code 6 of the six-step palette
    EXPECT_EQ(out[2 * 4 + 3], 51);    // (4 x 0 + 255) / 5
    EXPECT_EQ(out[3 * 4 + 3], 255);   // code 7
}

TEST(TextureDecodersS3tc, ExplicitAlphaNibblesTimesSeventeen)
{
    const Bytes block = withAlphaPart(0xA | (0xF << 4), colourBlock(0xF800, 0xF800, 0));
    Bytes out(16 * 4, 0);
    engine::s3tcDecode(block.data(), out.data(), 4, 4, engine::TEXTURE_DECODE_EXPLICIT_ALPHA);
    EXPECT_EQ(rgbaAt(out, 0), (Rgba{248, 0, 0, 170}));
    EXPECT_EQ(out[1 * 4 + 3], 255);
    EXPECT_EQ(out[2 * 4 + 3], 0);
}

TEST(TextureDecodersS3tc, SmallLevelsWriteNothingAndBlocksSitSideBySide)
{
    const Bytes red = colourBlock(0xF800, 0, 0);
    for (int size : {1, 2}) {
        Bytes out(size * size * 4, 0x77);
        engine::s3tcDecode(red.data(), out.data(), size, size, engine::TEXTURE_DECODE_OPAQUE);
        EXPECT_EQ(out, Bytes(size * size * 4, 0x77)) << size;
    }
    Bytes twoBlocks = red;
    const Bytes blue = colourBlock(0x001F, 0, 0);
    twoBlocks.insert(twoBlocks.end(), blue.begin(), blue.end());
    Bytes out(8 * 4 * 4, 0);
    engine::s3tcDecode(twoBlocks.data(), out.data(), 8, 4, engine::TEXTURE_DECODE_OPAQUE);
    EXPECT_EQ(rgbaAt(out, 3 * 8 + 3), (Rgba{248, 0, 0, 255}));
    EXPECT_EQ(rgbaAt(out, 3 * 8 + 4), (Rgba{0, 0, 248, 255}));
    EXPECT_EQ(engine::blockDecodeReadSize(8, 4, engine::TEXTURE_DECODE_OPAQUE), 16);
    EXPECT_EQ(engine::blockDecodeReadSize(2, 2, engine::TEXTURE_DECODE_INTERPOLATED_ALPHA), 0);
}

// ---- ATC ----

TEST(TextureDecodersAtitc, ColourExpansionAndThirdsWithTheModeFlagClear)
{
    // Colour 0 = 0x001F: byte 0 = 248, byte 1 = (bits 4-9 = 1) << 2 = 4. Colour 1 = 0xF800: byte 2 = 248.
    const Bytes block = colourBlock(0x001F, 0xF800, 0xE4E4E4E4);
    Bytes out(16 * 4, 0);
    engine::atitcDecode(block.data(), out.data(), 4, 4, engine::TEXTURE_DECODE_OPAQUE);
    EXPECT_EQ(rgbaAt(out, 0), (Rgba{248, 4, 0, 255}));
    EXPECT_EQ(rgbaAt(out, 1), (Rgba{162, 2, 81, 255}));
    EXPECT_EQ(rgbaAt(out, 2), (Rgba{81, 1, 162, 255}));
    EXPECT_EQ(rgbaAt(out, 3), (Rgba{0, 0, 248, 255}));
}

TEST(TextureDecodersAtitc, ModeFlagGivesTransparentBlackAndColourZeroMinusAQuarter)
{
    struct Case {
        const char* name;
        uint16_t c0;
        uint16_t c1;
        Rgba entry1;
    };
    const Case cases[] = {
        // P0 = 248, P1 = 64: (248 - 16) & 0xFE = 232; G: 4 x 256 - 4 x 64 = 768 -> 3.
        {"positive", 0x801F, 0x0028, {232, 3, 0, 255}},
        // G: 0 - 255 x 64 = -16320, bits 8-15 of its two's complement = 0xC0.
        {"negative green", 0x8000, 0x07E0, {0, 192, 0, 255}},
    };
    for (const Case& c : cases) {
        const Bytes block = colourBlock(c.c0, c.c1, 0xE4E4E4E4);
        Bytes out(16 * 4, 0xFF);
        engine::atitcDecode(block.data(), out.data(), 4, 4, engine::TEXTURE_DECODE_OPAQUE);
        EXPECT_EQ(rgbaAt(out, 0), (Rgba{0, 0, 0, 0})) << c.name;
        EXPECT_EQ(rgbaAt(out, 1), c.entry1) << c.name;
    }
}

TEST(TextureDecodersAtitc, ExplicitAlphaComesFromTheAlphaPart)
{
    const Bytes block = withAlphaPart(0x5, colourBlock(0x001F, 0x001F, 0));
    Bytes out(16 * 4, 0);
    engine::atitcDecode(block.data(), out.data(), 4, 4, engine::TEXTURE_DECODE_EXPLICIT_ALPHA);
    EXPECT_EQ(rgbaAt(out, 0), (Rgba{248, 4, 0, 85}));
    EXPECT_EQ(out[1 * 4 + 3], 0);
}

// ---- PVRTC ----
// Colour word: bit 31 opaque B with R5 G5 B5 in bits 16-30; bit 15 opaque A with R5 G5 B4 in bits 1-14; bit 0 mode.

constexpr uint32_t kRedABlueB = 0x801F0000u | 0xFC00u;

Bytes pvrtcBlocks(int count, uint32_t modulation, uint32_t colour)
{
    Bytes packed(static_cast<size_t>(count) * 8, 0);
    for (int i = 0; i < count; ++i) {
        putLE32(packed, i * 8, modulation);
        putLE32(packed, i * 8 + 4, colour);
    }
    return packed;
}

TEST(TextureDecodersPvrtc, TwiddleInterleavesRowsOnEvenBits)
{
    struct Case {
        uint32_t rows, columns, row, column, index;
    };
    const Case cases[] = {
        {2, 2, 0, 0, 0}, {2, 2, 1, 0, 1}, {2, 2, 0, 1, 2}, {2, 2, 1, 1, 3},
        {4, 4, 2, 1, 6}, {2, 4, 0, 2, 4}, {2, 4, 1, 3, 7}, {4, 2, 2, 0, 4}, {4, 2, 3, 1, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::pvrtcTwiddleIndex(c.rows, c.columns, c.row, c.column), c.index)
            << c.rows << "x" << c.columns << " at " << c.row << "," << c.column;
    }
}

TEST(TextureDecodersPvrtc, FourBitModulationBlendsColoursAAndB)
{
    struct Case {
        const char* name;
        uint32_t modulation;
        uint32_t colour;
        Rgba expected;
    };
    const Case cases[] = {
        {"weight 0", 0x00000000u, kRedABlueB, {255, 0, 0, 255}},
        {"weight 8", 0xFFFFFFFFu, kRedABlueB, {0, 0, 255, 255}},
        // 3/8 of B: red 31 x 16 x 5 / 8 = 310 -> 159; blue 186 -> 95.
        {"weight 3", 0x55555555u, kRedABlueB, {159, 0, 95, 255}},
        // Punch-through mode, code 2: half way, alpha 0.
        {"punch-through", 0xAAAAAAAAu, kRedABlueB | 1u, {127, 0, 127, 0}},
        // Translucent A: alpha 7 -> 14 of 15 -> 238, red 15 -> 31 -> 255.
        {"translucent A", 0x00000000u, 0x801F0000u | 0x7F00u, {255, 0, 0, 238}},
    };
    for (const Case& c : cases) {
        const Bytes packed = pvrtcBlocks(4, c.modulation, c.colour);
        ASSERT_EQ(engine::pvrtcLevelSize(4, 4, false), 32);
        Bytes out(16 * 4, 0);
        ASSERT_EQ(engine::pvrtcDecompress(packed.data(), 4, 4, out.data(), false), 0);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(rgbaAt(out, i), c.expected) << c.name << " pixel " << i;
    }
}

TEST(TextureDecodersPvrtc, ColoursInterpolateBetweenBlockCentresAndWrap)
{
    // 8 x 8, 2 x 2 blocks: only block 0 (top left) has red A; the rest are black.
    Bytes packed = pvrtcBlocks(4, 0, 0x80000000u | 0x8000u);
    putLE32(packed, 4, 0x80000000u | 0xFC00u);
    Bytes out(64 * 4, 0);
    ASSERT_EQ(engine::pvrtcDecompress(packed.data(), 8, 8, out.data(), false), 0);
    EXPECT_EQ(out[(2 * 8 + 2) * 4], 255);  // the block's centre
    EXPECT_EQ(out[(2 * 8 + 4) * 4], 127);  // half way to the next block
    EXPECT_EQ(out[(0 * 8 + 0) * 4], 63);   // a quarter, mixed with the wrapped-around blocks
    EXPECT_EQ(out[(6 * 8 + 6) * 4], 0);    // the opposite block's centre
}

TEST(TextureDecodersPvrtc, TwoBitDirectAndInterpolatedModes)
{
    ASSERT_EQ(engine::pvrtcLevelSize(8, 4, true), 32);
    Bytes out(32 * 4, 0);
    const Bytes direct = pvrtcBlocks(4, 0xFFFFFFFFu, kRedABlueB);
    engine::pvrtcDecompress(direct.data(), 8, 4, out.data(), true);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(rgbaAt(out, i), (Rgba{0, 0, 255, 255})) << "direct " << i;

    // Interpolated mode with every stored code 0: the unstored pixels average to 0 as well.
    const Bytes interpolated = pvrtcBlocks(4, 0x00000000u, kRedABlueB | 1u);
    engine::pvrtcDecompress(interpolated.data(), 8, 4, out.data(), true);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(rgbaAt(out, i), (Rgba{255, 0, 0, 255})) << "interpolated " << i;
}

TEST(TextureDecodersPvrtc, NonPowerOfTwoGridIsRefusedWithoutWriting)
{
    EXPECT_FALSE(engine::pvrtcGridIsValid(12, 4, false));
    const Bytes packed = pvrtcBlocks(6, 0, kRedABlueB);
    Bytes out(12 * 4 * 4, 0x33);
    EXPECT_EQ(engine::pvrtcDecompress(packed.data(), 12, 4, out.data(), false), -1);
    EXPECT_EQ(out, Bytes(12 * 4 * 4, 0x33));
}

} // namespace
