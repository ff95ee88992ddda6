// Software decoding of PVRTC, ETC1, S3TC and ATC texture levels into plain pixels.
#include "engine/foundation/TextureDecoders.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

uint32_t readLE32(const uint8_t* p)
{
    // Assembling the word byte by byte works at any alignment and gives the same value on any host
    // byte order.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint64_t readLE64(const uint8_t* p)
{
    return static_cast<uint64_t>(readLE32(p)) | static_cast<uint64_t>(readLE32(p + 4)) << 32;
}

uint16_t readLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

int readBE16(const uint8_t* p)
{
    // High byte first, unlike the block readers above; the PKM header fields are stored this way.
    return p[0] << 8 | p[1];
}

uint8_t clampByte(int value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

bool isPowerOfTwo(int value)
{
    // Subtracting 1 flips the lowest set bit and those below it, so 8 & 7 is 0 but 12 & 11 is 8.
    // The sign test comes first because 0 would pass the mask test.
    return value > 0 && (value & (value - 1)) == 0;
}

// ---- PVRTC ----

int pvrtcBlockWidth(bool twoBitMode)
{
    return twoBitMode ? 8 : 4;
}

int pvrtcBlocksAcross(int width, bool twoBitMode)
{
    // The grid has at least two blocks a side, so a 4 x 4 level still takes 2 x 2 blocks.
    return std::max(width / pvrtcBlockWidth(twoBitMode), 2);
}

int pvrtcBlocksDown(int height)
{
    return std::max(height / 4, 2);
}

int expand4To5(int v)
{
    // Repeating the top bit at the bottom stretches the range fully: 15 becomes 31, 8 becomes 17
    // and 0 stays 0.
    return (v << 1) | (v >> 3);
}

int expand3To5(int v)
{
    // The same bit replication from three bits: 7 becomes 28 | 3 = 31, and 4 becomes 16 | 2 = 18.
    return (v << 2) | (v >> 1);
}

PvrtcColour pvrtcColourA(uint32_t word)
{
    // Bit 15 selects the opaque layout with wider channels. Blue starts at bit 1 in both layouts
    // because bit 0 of this word is the block's modulation mode flag, so colour A has one bit less
    // of blue than colour B.
    if (word & 0x8000u) {
        return {static_cast<int>((word >> 10) & 31), static_cast<int>((word >> 5) & 31),
                expand4To5(static_cast<int>((word >> 1) & 15)), 15};
    }
    // The three alpha bits are doubled, giving 0 to 14, so this layout stays below the opaque
    // value 15.
    return {expand4To5(static_cast<int>((word >> 8) & 15)), expand4To5(static_cast<int>((word >> 4) & 15)),
            expand3To5(static_cast<int>((word >> 1) & 7)), static_cast<int>((word >> 12) & 7) << 1};
}

PvrtcColour pvrtcColourB(uint32_t word)
{
    // Same choice as for colour A, made by bit 31 for the upper half-word. No flag bit is shared
    // here, so blue keeps its full five or four bits.
    if (word & 0x80000000u) {
        return {static_cast<int>((word >> 26) & 31), static_cast<int>((word >> 21) & 31),
                static_cast<int>((word >> 16) & 31), 15};
    }
    return {expand4To5(static_cast<int>((word >> 24) & 15)), expand4To5(static_cast<int>((word >> 20) & 15)),
            expand4To5(static_cast<int>((word >> 16) & 15)), static_cast<int>((word >> 28) & 7) << 1};
}

// The level being decoded: its packed blocks and grid.
struct PvrtcLevel {
    const uint8_t* packed;
    int blocksAcross;
    int blocksDown;
    bool twoBitMode;

    int blockWidth() const { return pvrtcBlockWidth(twoBitMode); }
    const uint8_t* block(int column, int row) const
    {
        // The masks wrap neighbours around the edges: with 8 blocks across, column -1 becomes 7
        // and column 8 becomes 0. This holds just for power-of-two grids, which pvrtcDecompress
        // checks before it builds a level.
        column &= blocksAcross - 1;
        row &= blocksDown - 1;
        const uint32_t index = pvrtcTwiddleIndex(static_cast<uint32_t>(blocksDown),
                                                 static_cast<uint32_t>(blocksAcross), static_cast<uint32_t>(row),
                                                 static_cast<uint32_t>(column));
        return packed + static_cast<size_t>(index) * 8;
    }
};

// Maps a 2-bit modulation code to its weight in eighths.
int pvrtcWeight(int code)
{
    static const int kWeights[4] = {0, 3, 5, 8};
    return kWeights[code & 3];
}

// Names the neighbours that a pixel without a stored code averages in pvrtcModulation: all four,
// left and right, or up and down.
enum class Interpolation { All, HorizontalOnly, VerticalOnly };

// The stored 2-bit codes of an interpolated 2-bit block, with the sub-mode its flag bits select.
uint32_t pvrtcStoredCodes(uint32_t modulation, Interpolation* mode)
{
    *mode = Interpolation::All;
    // Bit 0 set means a single direction, chosen by bit 20. With bit 0 clear, bit 20 is an
    // ordinary part of the centre code and must be left alone.
    if (modulation & 1u) {
        *mode = (modulation & (1u << 20)) ? Interpolation::VerticalOnly : Interpolation::HorizontalOnly;
        // The centre code lost its low bit to the flag: it is 0 or 3.
        modulation = (modulation & (1u << 21)) ? (modulation | (1u << 20)) : (modulation & ~(1u << 20));
    }
    // The first code gave its low bit to the flag in the same way, so its high bit is copied down
    // and it reads as 0 or 3.
    return (modulation & 2u) ? (modulation | 1u) : (modulation & ~1u);
}

// The 0-3 code at a pixel the 2-bit block of that pixel stores (or its 1-bit value doubled).
int pvrtcRawCode(const PvrtcLevel& level, int x, int y)
{
    const int gridWidth = level.blocksAcross * 8;
    const int gridHeight = level.blocksDown * 4;
    // Callers pass x - 1 and x + 1, which can leave the grid by one pixel; adding the size first
    // keeps the remainder non-negative. With a width of 64, x = -1 becomes 63.
    x = (x + gridWidth) % gridWidth;
    y = (y + gridHeight) % gridHeight;
    const uint8_t* block = level.block(x / 8, y / 4);
    const uint32_t modulation = readLE32(block);
    const int lx = x % 8;
    const int ly = y % 4;
    // A neighbour may lie in a block of the 1-bit mode, so its own flag is tested here. Codes 0
    // and 3 map to weights 0 and 8 in pvrtcWeight.
    if (!(readLE32(block + 4) & 1u)) return (modulation >> (ly * 8 + lx)) & 1u ? 3 : 0;
    Interpolation mode;
    const uint32_t codes = pvrtcStoredCodes(modulation, &mode);
    // Each row of eight pixels stores four codes, so a horizontal pair shares one slot. The slot
    // belongs to the pixel whose lx + ly is even, and callers must ask for such pixels when the
    // block is interpolated.
    return static_cast<int>((codes >> (2 * (ly * 4 + lx / 2))) & 3u);
}

// Weight in eighths of colour B at a pixel; punchThrough is set for the 4-bit mode's transparent code.
int pvrtcModulation(const PvrtcLevel& level, int x, int y, bool* punchThrough)
{
    *punchThrough = false;
    const uint8_t* block = level.block(x / level.blockWidth(), y / 4);
    const uint32_t modulation = readLE32(block);
    const bool modeBit = readLE32(block + 4) & 1u;
    const int lx = x % level.blockWidth();
    const int ly = y % 4;
    if (!level.twoBitMode) {
        // Two bits per pixel, row by row: lx = 1, ly = 2 reads from bit 18.
        const int code = static_cast<int>((modulation >> (2 * (ly * 4 + lx))) & 3u);
        if (!modeBit) return pvrtcWeight(code);
        *punchThrough = code == 2;
        // In punch-through mode codes 1 and 2 both mix the colours half and half; code 2 differs
        // in that its alpha is forced to 0 by the caller.
        static const int kPunchWeights[4] = {0, 4, 4, 8};
        return kPunchWeights[code];
    }
    if (!modeBit) return (modulation >> (ly * 8 + lx)) & 1u ? 8 : 0;
    // Stored codes form a checkerboard, so a pixel with even lx + ly reads its own. The others
    // have four neighbours of even parity, possibly in adjacent blocks, and take their average
    // below.
    if (((lx ^ ly) & 1) == 0) return pvrtcWeight(pvrtcRawCode(level, x, y));
    Interpolation mode;
    // Called for the mode alone; the returned codes are not needed because pvrtcRawCode extracts
    // the neighbours itself.
    pvrtcStoredCodes(modulation, &mode);
    const int left = pvrtcWeight(pvrtcRawCode(level, x - 1, y));
    const int right = pvrtcWeight(pvrtcRawCode(level, x + 1, y));
    const int up = pvrtcWeight(pvrtcRawCode(level, x, y - 1));
    const int down = pvrtcWeight(pvrtcRawCode(level, x, y + 1));
    switch (mode) {
    // The added 1 rounds halves up: weights 3 and 8 give 12 / 2 = 6. The four-way case adds 2 for
    // the same reason.
    case Interpolation::HorizontalOnly: return (left + right + 1) / 2;
    case Interpolation::VerticalOnly: return (up + down + 1) / 2;
    default: return (left + right + up + down + 2) / 4;
    }
}

// Colour and alpha of a blended, scaled channel reduced to 8 bits.
uint8_t pvrtcColourByte(int scaled, bool twoBitMode)
{
    // Removes the blend scale and widens 5 bits to 8 in one step. Full intensity in 4-bit mode is
    // 31 * 16 = 496, giving 7 + 248 = 255; in 2-bit mode it is 31 * 32 = 992, giving the same 7 +
    // 248.
    return clampByte(twoBitMode ? (scaled >> 7) + (scaled >> 2) : (scaled >> 6) + (scaled >> 1));
}

uint8_t pvrtcAlphaByte(int scaled, bool twoBitMode)
{
    // Alpha has 4 bits, so the shifts differ: 15 * 16 = 240 gives 15 + 240 = 255, and 15 * 32 =
    // 480 also gives 15 + 240.
    return clampByte(twoBitMode ? (scaled >> 5) + (scaled >> 1) : (scaled >> 4) + scaled);
}

void pvrtcDecodePixel(const PvrtcLevel& level, int x, int y, uint8_t* out)
{
    const int blockWidth = level.blockWidth();
    // Colours sit at block centres: find the four blocks around the pixel.
    const int px = x - blockWidth / 2 + blockWidth;
    // Adding a whole block keeps the dividend non-negative, and the - 1 below takes it back out.
    // For y = 0 this gives py = 2, row -1 and v = 2; for y = 2 it gives row 0 and v = 0.
    const int py = y - 2 + 4;
    const int column = px / blockWidth - 1;
    const int row = py / 4 - 1;
    const int u = px % blockWidth;
    const int v = py % 4;
    // The colour word is the second half of each block; the modulation word before it is read in
    // pvrtcModulation.
    const uint32_t p = readLE32(level.block(column, row) + 4);
    const uint32_t q = readLE32(level.block(column + 1, row) + 4);
    const uint32_t r = readLE32(level.block(column, row + 1) + 4);
    const uint32_t s = readLE32(level.block(column + 1, row + 1) + 4);
    const PvrtcColour a = pvrtcInterpolateColours(pvrtcColourA(p), pvrtcColourA(q), pvrtcColourA(r),
                                                  pvrtcColourA(s), level.twoBitMode, u, v);
    const PvrtcColour b = pvrtcInterpolateColours(pvrtcColourB(p), pvrtcColourB(q), pvrtcColourB(r),
                                                  pvrtcColourB(s), level.twoBitMode, u, v);
    bool punchThrough = false;
    // The weight comes from the block that contains the pixel, which need not be the block p used
    // for the colours.
    const int w = pvrtcModulation(level, x, y, &punchThrough);
    const bool two = level.twoBitMode;
    // Eight parts are shared between A and B. With a.r = 160, b.r = 320 and w = 3 this is (800 +
    // 960) / 8 = 220, which becomes 3 + 110 = 113 in 4-bit mode.
    out[0] = pvrtcColourByte((a.r * (8 - w) + b.r * w) / 8, two);
    out[1] = pvrtcColourByte((a.g * (8 - w) + b.g * w) / 8, two);
    out[2] = pvrtcColourByte((a.b * (8 - w) + b.b * w) / 8, two);
    out[3] = punchThrough ? 0 : pvrtcAlphaByte((a.a * (8 - w) + b.a * w) / 8, two);
}

// ---- ETC1 ----

const int kEtc1Modifiers[8][4] = {
    {2, 8, -2, -8},       {5, 17, -5, -17},     {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60},   {24, 80, -24, -80},   {33, 106, -33, -106}, {47, 183, -47, -183},
};

int expand4To8(int v)
{
    // Multiplies by 17, so 10 becomes 170 and 15 becomes 255.
    return (v << 4) | v;
}

int expand5To8(int v)
{
    return (v << 3) | (v >> 2);
}

// The second colour of a differential block: a 5-bit base plus a signed 3-bit delta.
int etc1Differential(int byte)
{
    const int base = byte >> 3;
    // Turns the low three bits into a two's complement value: 4 to 7 mean -4 to -1. Byte 0x87 has
    // base 16 and delta -1, so the result is 15 widened to 123.
    const int delta = (byte & 4) ? (byte & 7) - 8 : (byte & 7);
    return expand5To8((base + delta) & 31);
}

// Columns and rows below 4 clip the block at the right and bottom edges, so padding pixels are not
// written to the image.
void etc1CopyBlock(const uint8_t* block, uint8_t* out, int columns, int rows, int pixelSize, int stride)
{
    for (int r = 0; r < rows; ++r) {
        uint8_t* row = out + static_cast<int64_t>(r) * stride;
        for (int c = 0; c < columns; ++c) {
            const uint8_t* rgb = block + (r * 4 + c) * 3;
            if (pixelSize == 3) {
                std::memcpy(row + c * 3, rgb, 3);
            } else {
                // Packs 5-6-5 with the low byte first. Green is split: its low three bits go here
                // and its high three into the next byte. For 255, 128, 0 the bytes are 0x00 and
                // 0xFC.
                row[c * 2] = static_cast<uint8_t>(((rgb[1] >> 2) << 5) | (rgb[2] >> 3));
                row[c * 2 + 1] = static_cast<uint8_t>((rgb[0] & 0xF8) | (rgb[1] >> 5));
            }
        }
    }
}

// ---- S3TC and ATC ----

using Palette = uint8_t[4][4];

void setEntry(uint8_t* entry, int c0, int c1, int c2, int alpha)
{
    entry[0] = static_cast<uint8_t>(c0);
    entry[1] = static_cast<uint8_t>(c1);
    entry[2] = static_cast<uint8_t>(c2);
    entry[3] = static_cast<uint8_t>(alpha);
}

int alphaBase(int kind)
{
    // The alpha kinds start from 0 because decodeBlockWith replaces each pixel's alpha afterwards.
    return kind == TEXTURE_DECODE_OPAQUE ? 255 : 0;
}

// Entries 1/3 and 2/3 of the way from a to b, with 21/64 standing for one third.
void setThirds(Palette palette, const uint8_t* a, const uint8_t* b, int first, int second, int alpha)
{
    // Integer arithmetic without a division: for a = 248 and b = 0 the two results are 162 and 81.
    for (int c = 0; c < 3; ++c) {
        palette[first][c] = static_cast<uint8_t>(((2 * a[c] + b[c]) * 21) >> 6);
        palette[second][c] = static_cast<uint8_t>(((a[c] + 2 * b[c]) * 21) >> 6);
    }
    palette[first][3] = palette[second][3] = static_cast<uint8_t>(alpha);
}

void s3tcExpand(uint16_t colour, uint8_t* entry, int alpha)
{
    // Green is widened by replication, so 63 becomes 255, while red and blue are just shifted, so
    // 31 becomes 248.
    const int g = (colour >> 5) & 63;
    setEntry(entry, (colour >> 11) << 3, (g << 2) | (g >> 4), (colour & 31) << 3, alpha);
}

void s3tcPalette(uint16_t c0, uint16_t c1, int kind, Palette palette)
{
    const int base = alphaBase(kind);
    s3tcExpand(c0, palette[0], base);
    s3tcExpand(c1, palette[1], base);
    // The order of the raw endpoints selects the mode. When c0 <= c1, equal endpoints included,
    // entry 2 is the midpoint and entry 3 is transparent black. Blocks with an alpha part skip
    // this test and use four colours in either order.
    if (kind == TEXTURE_DECODE_OPAQUE && c0 <= c1) {
        for (int c = 0; c < 3; ++c) palette[2][c] = static_cast<uint8_t>((palette[0][c] + palette[1][c]) >> 1);
        palette[2][3] = 255;
        setEntry(palette[3], 0, 0, 0, 0);
    } else {
        setThirds(palette, palette[0], palette[1], 2, 3, base);
    }
}

void atitcPalette(uint16_t c0, uint16_t c1, int kind, Palette palette)
{
    const int base = alphaBase(kind);
    // The endpoints are kept apart from the palette because they land in different entries in the
    // two modes below.
    uint8_t colour0[4];
    uint8_t colour1[4];
    setEntry(colour0, (c0 & 31) << 3, (((c0 >> 4) & 63) << 2) | ((c0 >> 8) & 3), ((c0 >> 10) & 31) << 3, base);
    setEntry(colour1, (c1 & 31) << 3, (((c1 >> 5) & 63) << 2) | ((c1 >> 9) & 3), ((c1 >> 11) & 31) << 3, base);
    // With the top bit of c0 clear, the entries run in order from colour 0 to colour 1, unlike
    // S3TC, which puts the endpoints in entries 0 and 1.
    if (!(c0 & 0x8000)) {
        std::memcpy(palette[0], colour0, 4);
        setThirds(palette, colour0, colour1, 1, 2, base);
        std::memcpy(palette[3], colour1, 4);
        return;
    }
    setEntry(palette[0], 0, 0, 0, 0);
    // Two channels are packed 16 bits apart so that one subtraction computes colour 0 minus a
    // quarter of colour 1 for both: 200 and 80 give 200 - 20 = 180. The mask removes bits outside
    // the two channels.
    const uint32_t p0 = colour0[0] + colour0[2] * 65536u;
    const uint32_t p1 = colour1[0] + colour1[2] * 65536u;
    const uint32_t rb = (p0 - (p1 >> 2)) & 0x00FF00FEu;
    const uint32_t g = static_cast<uint32_t>(colour0[1] * 256 - colour1[1] * 64);
    setEntry(palette[1], static_cast<int>(rb & 0xFF), static_cast<int>((g >> 8) & 0xFF),
             static_cast<int>((rb >> 16) & 0xFF), base);
    std::memcpy(palette[2], colour0, 4);
    std::memcpy(palette[3], colour1, 4);
}

// The eight alphas of an interpolated-alpha block.
void interpolatedAlphas(uint64_t alphaBits, int* alphas)
{
    const int a0 = static_cast<int>(alphaBits & 0xFF);
    const int a1 = static_cast<int>((alphaBits >> 8) & 0xFF);
    alphas[0] = a0;
    alphas[1] = a1;
    // The order of the endpoints selects the mode. With 210 and 70 there are six steps between
    // them, the first being (6 * 210 + 70) / 7 = 190.
    if (a0 > a1) {
        for (int i = 1; i <= 6; ++i) alphas[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        // Otherwise there are four steps, which leaves two entries for exact 0 and 255: 50 and 100
        // give 60, 70, 80 and 90.
        for (int i = 1; i <= 4; ++i) alphas[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
}

using PaletteBuilder = void (*)(uint16_t, uint16_t, int, Palette);

// Shared by S3TC and ATC, which differ just in the palette builder. The block pointer must point
// at the colour part: two 16-bit endpoints, then sixteen 2-bit indices.
void decodeBlockWith(PaletteBuilder build, const uint8_t* block, uint8_t* out, int stride, uint64_t alphaBits,
                     int kind)
{
    Palette palette;
    build(readLE16(block), readLE16(block + 2), kind, palette);
    int alphas[8] = {};
    if (kind == TEXTURE_DECODE_INTERPOLATED_ALPHA) interpolatedAlphas(alphaBits, alphas);
    const uint32_t indices = readLE32(block + 4);
    for (int i = 0; i < 16; ++i) {
        // Stride counts pixels, hence the final factor of 4 bytes.
        uint8_t* pixel = out + (static_cast<int64_t>(i / 4) * stride + i % 4) * 4;
        std::memcpy(pixel, palette[(indices >> (2 * i)) & 3], 4);
        if (kind == TEXTURE_DECODE_EXPLICIT_ALPHA) {
            // One 4-bit alpha per pixel; 17 spreads 0 to 15 over 0 to 255, so 8 becomes 136.
            pixel[3] = static_cast<uint8_t>(((alphaBits >> (4 * i)) & 0xF) * 17);
        } else if (kind == TEXTURE_DECODE_INTERPOLATED_ALPHA) {
            // The first 16 bits hold the two alpha endpoints, so indices start at bit 16 and the
            // last pixel uses bits 61 to 63.
            pixel[3] = static_cast<uint8_t>(alphas[(alphaBits >> (16 + 3 * i)) & 7]);
        }
    }
}

bool hasAlphaPart(int kind)
{
    return kind == TEXTURE_DECODE_EXPLICIT_ALPHA || kind == TEXTURE_DECODE_INTERPOLATED_ALPHA;
}

// Whole 4 x 4 blocks only, each placed at its own position so rows stay aligned at any width.
void decodeBlocks(PaletteBuilder build, const uint8_t* packed, uint8_t* out, int width, int height, int kind)
{
    // An unknown kind returns before any read and leaves the output as it was.
    if (!hasAlphaPart(kind) && kind != TEXTURE_DECODE_OPAQUE) return;
    // Division rounds down: a 10 x 10 level decodes 2 x 2 blocks, and its last two rows and
    // columns are not written.
    for (int row = 0; row < height / 4; ++row) {
        for (int column = 0; column < width / 4; ++column) {
            uint64_t alphaBits = 0;
            // The alpha part precedes the colour part, so it must be consumed first for packed to
            // reach the endpoints.
            if (hasAlphaPart(kind)) {
                alphaBits = readLE64(packed);
                packed += 8;
            }
            uint8_t* target = out + (static_cast<int64_t>(row) * 4 * width + column * 4) * 4;
            decodeBlockWith(build, packed, target, width, alphaBits, kind);
            packed += 8;
        }
    }
}

} // namespace

// ---- PVRTC ----

int64_t pvrtcLevelSize(int width, int height, bool twoBitMode)
{
    return static_cast<int64_t>(pvrtcBlocksAcross(width, twoBitMode)) * pvrtcBlocksDown(height) * 8;
}

bool pvrtcGridIsValid(int width, int height, bool twoBitMode)
{
    // Tests the grid, not the pixel size: in 4-bit mode width 24 gives 6 blocks and fails, while
    // width 9 gives 2 and passes.
    return isPowerOfTwo(pvrtcBlocksAcross(width, twoBitMode)) && isPowerOfTwo(pvrtcBlocksDown(height));
}

uint32_t pvrtcTwiddleIndex(uint32_t blockRows, uint32_t blockColumns, uint32_t row, uint32_t column)
{
    const uint32_t smaller = std::min(blockRows, blockColumns);
    uint32_t index = 0;
    uint32_t bit = 0;
    // Interleaves as many bits as the shorter side needs, row bits at even positions and column
    // bits at odd ones. In a grid of 4 rows and 8 columns, row 2 and column 5 give 4 + 2 = 6 here.
    for (; (1u << bit) < smaller; ++bit) {
        index |= ((row >> bit) & 1u) << (2 * bit);
        index |= ((column >> bit) & 1u) << (2 * bit + 1);
    }
    // The longer side's leftover bits go on top, numbering consecutive square groups. In the same
    // example 5 >> 2 = 1 adds 16, so the index is 22.
    const uint32_t rest = blockRows > blockColumns ? row >> bit : column >> bit;
    return index | (rest << (2 * bit));
}

PvrtcColour pvrtcInterpolateColours(const PvrtcColour& p, const PvrtcColour& q, const PvrtcColour& r,
                                    const PvrtcColour& s, bool twoBitMode, int u, int v)
{
    const int scale = pvrtcBlockWidth(twoBitMode);
    auto blend = [&](int cp, int cq, int cr, int cs) {
        // Blends along x, then along y, without dividing, so no precision is lost before the final
        // byte conversion. With 10 and 20, scale 4 and u = 2, top is 60; an equal bottom gives
        // 240, which is 15 * 16.
        const int top = cp * scale + u * (cq - cp);
        const int bottom = cr * scale + u * (cs - cr);
        return top * 4 + v * (bottom - top);
    };
    return {blend(p.r, q.r, r.r, s.r), blend(p.g, q.g, r.g, s.g), blend(p.b, q.b, r.b, s.b),
            blend(p.a, q.a, r.a, s.a)};
}

int pvrtcDecompress(const uint8_t* packed, int width, int height, uint8_t* out, bool twoBitMode)
{
    // An empty level counts as success and is handled before packed is read.
    if (width <= 0 || height <= 0) return 0;
    if (!pvrtcGridIsValid(width, height, twoBitMode)) return -1;
    const PvrtcLevel level{packed, pvrtcBlocksAcross(width, twoBitMode), pvrtcBlocksDown(height), twoBitMode};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) pvrtcDecodePixel(level, x, y, out + (static_cast<int64_t>(y) * width + x) * 4);
    }
    return 0;
}

// ---- ETC1 ----

void etc1DecodeSubblock(uint8_t* out, int r, int g, int b, int tableIndex, uint32_t pixelIndices, bool flip,
                        bool second)
{
    const int* modifiers = kEtc1Modifiers[tableIndex & 7];
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Each call writes its own half and skips the other, so two calls with opposite second
            // values fill the block.
            if ((flip ? y >= 2 : x >= 2) != second) continue;
            // Pixels are numbered down the columns; the high half-word holds each index's high bit.
            const int bit = x * 4 + y;
            const int index = static_cast<int>(((pixelIndices >> (bit + 16)) & 1u) << 1 | ((pixelIndices >> bit) & 1u));
            uint8_t* pixel = out + (y * 4 + x) * 3;
            // The same modifier goes to all three channels, shifting brightness. Index bit 1
            // selects the negative values, and clamping stops sums such as 250 + 29 at 255.
            pixel[0] = clampByte(r + modifiers[index]);
            pixel[1] = clampByte(g + modifiers[index]);
            pixel[2] = clampByte(b + modifiers[index]);
        }
    }
}

void etc1DecodeBlock(const uint8_t* block, uint8_t* out)
{
    const bool differential = block[3] & 2;
    const bool flip = block[3] & 1;
    // The index word is stored high byte first, so block[4] and block[5] form the high half-word.
    const uint32_t indices = static_cast<uint32_t>(block[4]) << 24 | static_cast<uint32_t>(block[5]) << 16 |
                             static_cast<uint32_t>(block[6]) << 8 | block[7];
    int first[3];
    int second[3];
    for (int c = 0; c < 3; ++c) {
        if (differential) {
            first[c] = expand5To8(block[c] >> 3);
            second[c] = etc1Differential(block[c]);
        } else {
            first[c] = expand4To8(block[c] >> 4);
            second[c] = expand4To8(block[c] & 15);
        }
    }
    etc1DecodeSubblock(out, first[0], first[1], first[2], block[3] >> 5, indices, flip, false);
    etc1DecodeSubblock(out, second[0], second[1], second[2], (block[3] >> 2) & 7, indices, flip, true);
}

int etc1DecodeImage(const uint8_t* packed, uint8_t* out, int width, int height, int pixelSize, int stride)
{
    if (pixelSize != 2 && pixelSize != 3) return -1;
    // Rounds up to whole blocks, so width 5 walks 8 pixels; partial blocks are still stored in
    // full and must be consumed.
    const int paddedWidth = (width + 3) & ~3;
    const int paddedHeight = (height + 3) & ~3;
    uint8_t block[4 * 4 * 3];
    for (int y = 0; y < paddedHeight; y += 4) {
        for (int x = 0; x < paddedWidth; x += 4) {
            etc1DecodeBlock(packed, block);
            packed += 8;
            uint8_t* target = out + static_cast<int64_t>(y) * stride + static_cast<int64_t>(x) * pixelSize;
            etc1CopyBlock(block, target, std::min(4, width - x), std::min(4, height - y), pixelSize, stride);
        }
    }
    return 0;
}

int64_t etc1EncodedDataSize(int width, int height)
{
    // Partial blocks count as whole: 5 x 5 takes 2 x 2 blocks, or 32 bytes.
    return static_cast<int64_t>((width + 3) / 4) * ((height + 3) / 4) * 8;
}

// Needs 16 readable header bytes, since the height is read from offsets 14 and 15.
bool etc1PkmIsValid(const uint8_t* header)
{
    if (std::memcmp(header, "PKM ", 4) != 0 || header[4] != '1' || header[5] != '0') return false;
    if (readBE16(header + 6) != 0) return false;
    const int paddedWidth = readBE16(header + 8);
    const int paddedHeight = readBE16(header + 10);
    const int width = etc1PkmGetWidth(header);
    const int height = etc1PkmGetHeight(header);
    return paddedWidth >= width && paddedWidth - width < 4 && paddedHeight >= height && paddedHeight - height < 4;
}

int etc1PkmGetWidth(const uint8_t* header)
{
    return readBE16(header + 12);
}

int etc1PkmGetHeight(const uint8_t* header)
{
    return readBE16(header + 14);
}

// ---- S3TC and ATC ----

void s3tcDecodeBlock(const uint8_t* block, uint8_t* out, int stride, uint64_t alphaBits, int kind)
{
    decodeBlockWith(s3tcPalette, block, out, stride, alphaBits, kind);
}

void s3tcDecode(const uint8_t* packed, uint8_t* out, int width, int height, int kind)
{
    decodeBlocks(s3tcPalette, packed, out, width, height, kind);
}

void atitcDecodeBlock(const uint8_t* block, uint8_t* out, int stride, uint64_t alphaBits, int kind)
{
    decodeBlockWith(atitcPalette, block, out, stride, alphaBits, kind);
}

void atitcDecode(const uint8_t* packed, uint8_t* out, int width, int height, int kind)
{
    decodeBlocks(atitcPalette, packed, out, width, height, kind);
}

int64_t blockDecodeReadSize(int width, int height, int kind)
{
    if (width < 4 || height < 4) return 0;
    // Rounds down as decodeBlocks does: 10 x 10 with an alpha part reads 2 * 2 * 16 = 64 bytes.
    return static_cast<int64_t>(width / 4) * (height / 4) * (hasAlphaPart(kind) ? 16 : 8);
}

} // namespace engine
