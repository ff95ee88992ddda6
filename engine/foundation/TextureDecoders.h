// Software decoders that turn one level of PVRTC, ETC1, S3TC or ATC blocks into plain pixels.
#pragma once

#include <cstdint>

namespace engine {

// Decoder kinds of S3TC and ATC: opaque colour blocks, 4-bit explicit alpha, interpolated alpha.
constexpr int TEXTURE_DECODE_OPAQUE = 1;
constexpr int TEXTURE_DECODE_EXPLICIT_ALPHA = 3;
constexpr int TEXTURE_DECODE_INTERPOLATED_ALPHA = 5;

// A PVRTC endpoint colour or an interpolation of them: 5-bit R, G, B and 4-bit alpha, possibly scaled.
struct PvrtcColour {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 0;
};

// Bytes of packed input a PVRTC level of this size takes: blocks across x blocks down x 8.
int64_t pvrtcLevelSize(int width, int height, bool twoBitMode);
// Whether the level's block grid has power-of-two sides, which the edge wrapping needs.
bool pvrtcGridIsValid(int width, int height, bool twoBitMode);
// Index of a block in the twiddled (bit-interleaved) block order.
uint32_t pvrtcTwiddleIndex(uint32_t blockRows, uint32_t blockColumns, uint32_t row, uint32_t column);
// Bilinear blend of four block colours at (u, v) from block p's centre; scaled by 16 (4-bit) or 32 (2-bit).
PvrtcColour pvrtcInterpolateColours(const PvrtcColour& p, const PvrtcColour& q, const PvrtcColour& r,
                                    const PvrtcColour& s, bool twoBitMode, int u, int v);
// Decodes width x height RGBA words from pvrtcLevelSize bytes; -1 (nothing written) for a non power-of-two grid.
int pvrtcDecompress(const uint8_t* packed, int width, int height, uint8_t* out, bool twoBitMode);

// Decodes one 8-byte block into 4 x 4 RGB pixels, rows top to bottom.
void etc1DecodeBlock(const uint8_t* block, uint8_t* out);
// Decodes one half of a block: the left/right 2 x 4 half, or with flip the top/bottom 4 x 2 half.
void etc1DecodeSubblock(uint8_t* out, int r, int g, int b, int tableIndex, uint32_t pixelIndices, bool flip,
                        bool second);
// Decodes ceil(w/4) x ceil(h/4) blocks into rows of stride bytes; 0, or -1 when pixelSize is not 2 or 3.
int etc1DecodeImage(const uint8_t* packed, uint8_t* out, int width, int height, int pixelSize, int stride);
// Bytes of ETC1 blocks a level of this size takes.
int64_t etc1EncodedDataSize(int width, int height);

// PKM header checks: magic, version, ETC1 type and padded sizes within one block of the sizes.
bool etc1PkmIsValid(const uint8_t* header);
int etc1PkmGetWidth(const uint8_t* header);
int etc1PkmGetHeight(const uint8_t* header);

// Decodes one block: the colour part at block, alpha bits from the alpha part, 4 x 4 RGBA pixels at out
// with a row stride of stride pixels.
void s3tcDecodeBlock(const uint8_t* block, uint8_t* out, int stride, uint64_t alphaBits, int kind);
// Decodes floor(h/4) x floor(w/4) consecutive blocks into width x height RGBA words.
void s3tcDecode(const uint8_t* packed, uint8_t* out, int width, int height, int kind);
// The same for ATC colour blocks.
void atitcDecodeBlock(const uint8_t* block, uint8_t* out, int stride, uint64_t alphaBits, int kind);
void atitcDecode(const uint8_t* packed, uint8_t* out, int width, int height, int kind);
// Bytes of blocks the S3TC and ATC walks read for a level of this size.
int64_t blockDecodeReadSize(int width, int height, int kind);

} // namespace engine
