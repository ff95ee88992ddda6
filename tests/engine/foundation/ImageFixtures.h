// Small image files made in memory with the codec libraries' own encoders, for the image decoder's tests.
#pragma once

#include <cstdint>
#include <vector>

namespace bqtest {

using Bytes = std::vector<unsigned char>;

// A PNG to encode: rows packed as libpng expects them (16-bit samples big-endian, sub-byte samples packed).
struct PngLayout {
    int width = 1;
    int height = 1;
    int colorType = 0;
    int bitDepth = 8;
    Bytes rows;
    Bytes palette;       // R, G, B per entry
    Bytes transparency;  // tRNS: alpha per palette entry, or for gray one 16-bit big-endian gray value
    bool interlaced = false;
};

Bytes encodePng(const PngLayout& layout);
// components 1 (gray) or 3 (RGB); quality 100.
Bytes encodeJpeg(int width, int height, int components, const Bytes& pixels);
// Chunky 8-bit or wider samples, uncompressed, RGB(A) or gray; a fourth sample is unassociated alpha.
Bytes encodeTiff(int width, int height, int samplesPerPixel, int bitsPerSample, const Bytes& pixels);
// Lossless WebP from RGB or RGBA pixels.
Bytes encodeWebp(int width, int height, bool alpha, const Bytes& pixels);
// gzip wrapping and the plain ENZ container.
Bytes gzipBytes(const Bytes& data);
Bytes enzBytes(const Bytes& data);

// Rewrites a PNG's header size, with a fresh header checksum.
void setPngSize(Bytes& png, uint32_t width, uint32_t height);
// Rewrites the value of one SHORT or LONG entry of a little-endian TIFF's first directory; false when absent.
bool setTiffTag(Bytes& tiff, uint16_t tag, uint32_t value);

} // namespace bqtest
