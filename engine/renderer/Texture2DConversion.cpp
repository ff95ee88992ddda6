// Software conversions of engine::Texture2D between uncompressed pixel formats.
#include "engine/renderer/Texture2D.h"

#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

using PF = Texture2D::PixelFormat;

// Counts whole pixels only: 10 bytes at 3 bytes per pixel give 3, and the odd byte is ignored. A
// zero or negative length gives 0, so the loops that use this count do not run.
int64_t pixelCount(int64_t dataLen, int bytesPerPixel)
{
    return dataLen > 0 ? dataLen / bytesPerPixel : 0;
}

// Room for exactly the whole source pixels, so no loop can write past the end; null when out of memory.
unsigned char* allocateOutput(int64_t pixels, PF format, int64_t* outDataLen)
{
    // The map's at() throws for a format without a row, so callers check hasConversion first. The
    // row's bits per pixel must agree with the bytes per pixel the loops write, because the buffer
    // has no slack.
    const int bytes = Texture2D::getPixelFormatInfoMap().at(format).bpp / 8;
    *outDataLen = pixels * bytes;
    // malloc(0) may return null, which the callers read as out of memory. Asking for at least one
    // byte lets an empty input still succeed, with length 0 and a buffer the caller has to free.
    return static_cast<unsigned char*>(std::malloc(*outDataLen > 0 ? static_cast<size_t>(*outDataLen) : 1));
}

// The way out when nothing is converted: no allocation, and the output aliases the input. The
// caller must not free that pointer as a converted buffer; a returned format equal to the source
// format tells the two cases apart.
PF keepInput(const unsigned char* data, int64_t dataLen, PF originFormat, unsigned char** outData,
             int64_t* outDataLen)
{
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    return originFormat;
}

// The one list of supported pairs, which the prediction, the dispatch and each per-source
// converter consult. A new pair also needs its own case in that converter: the default branches
// there write 16-bit RGB5A1 words, which would overrun a buffer sized for a one-byte format.
bool hasConversion(PF from, PF to)
{
    const bool to16 = to == PF::RGB565 || to == PF::RGBA4444 || to == PF::RGB5A1;
    switch (from) {
    // There is no rule from I8 to A8, so such a request hands the I8 data back.
    case PF::I8: return to16 || to == PF::RGBA8888 || to == PF::RGB888 || to == PF::AI88;
    case PF::AI88: return to16 || to == PF::RGBA8888 || to == PF::RGB888 || to == PF::A8 || to == PF::I8;
    case PF::RGB888: return to16 || to == PF::RGBA8888 || to == PF::A8 || to == PF::I8 || to == PF::AI88;
    case PF::RGBA8888: return to16 || to == PF::RGB888 || to == PF::A8 || to == PF::I8 || to == PF::AI88;
    // The remaining formats, such as BGRA8888, A8, the packed 16-bit ones and the compressed ones,
    // are targets at most and never sources.
    default: return false;
    }
}

// Native 16-bit word; malloc'd buffers are aligned, but memcpy keeps this independent of that.
inline void put16(unsigned char* out, int64_t index, unsigned int value)
{
    // The index counts pixels, not bytes. The packers' results fit in 16 bits as long as each
    // channel is 0 to 255, so the cast loses nothing.
    const uint16_t word = static_cast<uint16_t>(value);
    std::memcpy(out + index * 2, &word, 2);
}

// Keeps the top 5, 6 and 5 bits, truncating instead of rounding. For (255, 128, 64) the fields are
// 31, 32 and 8, giving 0xFC08. A channel above 255 would spill into its neighbour's bits.
inline unsigned int rgb565(unsigned int r, unsigned int g, unsigned int b)
{
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
}

// Keeps the top four bits of each channel, red highest and alpha lowest: (255, 128, 64, 255)
// becomes 0xF84F.
inline unsigned int rgba4444(unsigned int r, unsigned int g, unsigned int b, unsigned int a)
{
    return ((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4);
}

// Alpha shrinks to its top bit, so 127 becomes 0 and 128 becomes 1. (255, 128, 64, 255) packs to
// 0xFC11.
inline unsigned int rgb5a1(unsigned int r, unsigned int g, unsigned int b, unsigned int a)
{
    return ((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7);
}

// The weights add up to 1000, so a grey pixel keeps its value and the result cannot exceed 255.
// Adding 500 rounds to nearest: pure red gives (76245 + 500) / 1000 = 76.
inline unsigned char luminance(unsigned int r, unsigned int g, unsigned int b)
{
    return static_cast<unsigned char>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

} // namespace

// Applies the same test as convertDataToFormat without touching pixels. The two conditions must
// change together, or a caller would plan for a format it does not get.
PF Texture2D::convertedFormat(PixelFormat originFormat, PixelFormat format)
{
    if (format == originFormat || format == PF::AUTO || !hasConversion(originFormat, format)) return originFormat;
    return format;
}

PF Texture2D::convertDataToFormat(const unsigned char* data, int64_t dataLen, PixelFormat originFormat,
                                  PixelFormat format, unsigned char** outData, int64_t* outDataLen)
{
    // NONE is turned back here as well, since hasConversion lists it for no source.
    if (format == originFormat || format == PF::AUTO || !hasConversion(originFormat, format))
        return keepInput(data, dataLen, originFormat, outData, outDataLen);
    switch (originFormat) {
    case PF::I8: return convertI8ToFormat(data, dataLen, format, outData, outDataLen);
    case PF::AI88: return convertAI88ToFormat(data, dataLen, format, outData, outDataLen);
    case PF::RGB888: return convertRGB888ToFormat(data, dataLen, format, outData, outDataLen);
    case PF::RGBA8888: return convertRGBA8888ToFormat(data, dataLen, format, outData, outDataLen);
    default: return keepInput(data, dataLen, originFormat, outData, outDataLen);
    }
}

PF Texture2D::convertI8ToFormat(const unsigned char* data, int64_t dataLen, PixelFormat format,
                                unsigned char** outData, int64_t* outDataLen)
{
    // Checked again because this function can be called without the dispatcher, and both the
    // allocation and the default case below depend on a listed pair.
    if (!hasConversion(PF::I8, format)) return keepInput(data, dataLen, PF::I8, outData, outDataLen);
    const int64_t n = pixelCount(dataLen, 1);
    // The length goes into a local first, so the caller's outputs are set only once the outcome is
    // known.
    int64_t outLen = 0;
    unsigned char* out = allocateOutput(n, format, &outLen);
    // Running out of memory is not reported separately: the caller gets its input back as I8, so
    // it must use the returned format, not the one it asked for.
    if (out == nullptr) return keepInput(data, dataLen, PF::I8, outData, outDataLen);
    for (int64_t i = 0; i < n; ++i) {
        const unsigned int v = data[i];
        switch (format) {
        case PF::RGBA8888: out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = data[i], out[i * 4 + 3] = 255; break;
        case PF::RGB888: out[i * 3] = out[i * 3 + 1] = out[i * 3 + 2] = data[i]; break;
        case PF::RGB565: put16(out, i, rgb565(v, v, v)); break;
        case PF::AI88: out[i * 2] = data[i], out[i * 2 + 1] = 255; break;
        case PF::RGBA4444: put16(out, i, rgba4444(v, v, v, 255)); break;
        // Only RGB5A1 is left here. An intensity of 200 becomes 25 in each colour field with the
        // alpha bit set, 0xCE73.
        default: put16(out, i, rgb5a1(v, v, v, 255)); break;
        }
    }
    *outData = out;
    *outDataLen = outLen;
    return format;
}

// Source pixels are two bytes, intensity then alpha, the same order the converters to AI88 write.
// Targets without alpha drop it and leave the intensity unscaled.
PF Texture2D::convertAI88ToFormat(const unsigned char* data, int64_t dataLen, PixelFormat format,
                                  unsigned char** outData, int64_t* outDataLen)
{
    if (!hasConversion(PF::AI88, format)) return keepInput(data, dataLen, PF::AI88, outData, outDataLen);
    const int64_t n = pixelCount(dataLen, 2);
    int64_t outLen = 0;
    unsigned char* out = allocateOutput(n, format, &outLen);
    if (out == nullptr) return keepInput(data, dataLen, PF::AI88, outData, outDataLen);
    for (int64_t i = 0; i < n; ++i) {
        const unsigned char v = data[i * 2];
        const unsigned char a = data[i * 2 + 1];
        switch (format) {
        case PF::RGBA8888: out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = v, out[i * 4 + 3] = a; break;
        case PF::RGB888: out[i * 3] = out[i * 3 + 1] = out[i * 3 + 2] = v; break;
        case PF::RGB565: put16(out, i, rgb565(v, v, v)); break;
        case PF::A8: out[i] = a; break;
        case PF::I8: out[i] = v; break;
        case PF::RGBA4444: put16(out, i, rgba4444(v, v, v, a)); break;
        default: put16(out, i, rgb5a1(v, v, v, a)); break;
        }
    }
    *outData = out;
    *outDataLen = outLen;
    return format;
}

PF Texture2D::convertRGB888ToFormat(const unsigned char* data, int64_t dataLen, PixelFormat format,
                                    unsigned char** outData, int64_t* outDataLen)
{
    if (!hasConversion(PF::RGB888, format)) return keepInput(data, dataLen, PF::RGB888, outData, outDataLen);
    int64_t outLen = 0;
    // Sized with the same pixel count that the helpers below work out from dataLen, so they fill
    // the buffer exactly.
    unsigned char* out = allocateOutput(pixelCount(dataLen, 3), format, &outLen);
    if (out == nullptr) return keepInput(data, dataLen, PF::RGB888, outData, outDataLen);
    switch (format) {
    case PF::RGBA8888:
        for (int64_t i = 0, n = pixelCount(dataLen, 3); i < n; ++i) {
            std::memcpy(out + i * 4, data + i * 3, 3);
            out[i * 4 + 3] = 255;
        }
        break;
    case PF::RGB565: convertRGB888ToRGB565(data, dataLen, out); break;
    case PF::A8: convertRGB888ToA8(data, dataLen, out); break;
    case PF::I8: convertRGB888ToI8(data, dataLen, out); break;
    case PF::AI88: convertRGB888ToAI88(data, dataLen, out); break;
    case PF::RGBA4444: convertRGB888ToRGBA4444(data, dataLen, out); break;
    default: convertRGB888ToRGB5A1(data, dataLen, out); break;
    }
    *outData = out;
    *outDataLen = outLen;
    return format;
}

PF Texture2D::convertRGBA8888ToFormat(const unsigned char* data, int64_t dataLen, PixelFormat format,
                                      unsigned char** outData, int64_t* outDataLen)
{
    if (!hasConversion(PF::RGBA8888, format)) return keepInput(data, dataLen, PF::RGBA8888, outData, outDataLen);
    const int64_t n = pixelCount(dataLen, 4);
    int64_t outLen = 0;
    unsigned char* out = allocateOutput(n, format, &outLen);
    if (out == nullptr) return keepInput(data, dataLen, PF::RGBA8888, outData, outDataLen);
    switch (format) {
    case PF::RGB888:
        // Alpha is dropped, not blended in: a fully transparent pixel keeps its stored colour.
        for (int64_t i = 0; i < n; ++i) std::memcpy(out + i * 3, data + i * 4, 3);
        break;
    case PF::A8:
        // Takes the real alpha channel, whereas an RGB888 source has to use luminance.
        for (int64_t i = 0; i < n; ++i) out[i] = data[i * 4 + 3];
        break;
    case PF::RGB565: convertRGBA8888ToRGB565(data, dataLen, out); break;
    case PF::I8: convertRGBA8888ToI8(data, dataLen, out); break;
    case PF::AI88: convertRGBA8888ToAI88(data, dataLen, out); break;
    case PF::RGBA4444: convertRGBA8888ToRGBA4444(data, dataLen, out); break;
    default: convertRGBA8888ToRGB5A1(data, dataLen, out); break;
    }
    *outData = out;
    *outDataLen = outLen;
    return format;
}

void Texture2D::convertRGB888ToRGB565(const unsigned char* data, int64_t dataLen, unsigned char* outData)
{
    for (int64_t i = 0, n = pixelCount(dataLen, 3); i < n; ++i) {
        const unsigned char* p = data + i * 3;
        put16(outData, i, rgb565(p[0], p[1], p[2]));
    }
}

// The four-byte stride steps over alpha, which has no effect on the result.
void Texture2D::convertRGBA8888ToRGB565(const unsigned char* data, int64_t dataLen, unsigned char* outData)
{
    for (int64_t i = 0, n = pixelCount(dataLen, 4); i < n; ++i) {
        const unsigned char* p = data + i * 4;
        put16(outData, i, rgb565(p[0], p[1], p[2]));
    }
}

void Texture2D::convertRGB888ToA8(const unsigned char* data, int64_t dataLen, unsigned char* outData)
{
    // Without an alpha channel the luminance stands for it, as for intensity.
    convertRGB888ToI8(data, dataLen, outData);
}

void Texture2D::convertRGB888ToI8(const unsigned char* data, int64_t dataLen, unsigned char* outData)
{
    for (int64_t i = 0, n = pixelCount(dataLen, 3); i < n; ++i) {
        const unsigned char* p = data + i * 3;
        outData[i] = luminance(p[0], p[1], p[2]);
    }
}

void Texture2D::convertRGBA8888ToI8(const unsigned char* data, int64_t dataLen, unsigned char* outData)
{
    for (int64_t i = 0, n = pixelCount(dataLen, 4); i < n; ++i) {
        const unsigned char* p = data + i * 4;
        outData[i] = luminance(p[0], p[1], p[2]);
    }
}

// Colour collapses to luminance, and alpha is set opaque because the source has none.
void Texture2D::convertRGB888ToAI88(const unsigned char* data, int64_t dataLen, unsigned char* outData)
{
    for (int64_t i = 0, n = pixelCount(dataLen, 3); i < n; ++i) {
        const unsigned char* p = data + i * 3;
        outData[i * 2] = luminance(p[0], p[1], p[2]);
        outData[i * 2 + 1] = 255;
    }
}

void Texture2D::convertRGBA8888ToAI88(const unsigned char* data, int64_t dataLen, unsigned char* outData)
{
    for (int64_t i = 0, n = pixelCount(dataLen, 4); i < n; ++i) {
        const unsigned char* p = data + i * 4;
        outData[i * 2] = luminance(p[0], p[1], p[2]);
        outData[i * 2 + 1] = p[3];
    }
}

void Texture2D::convertRGB888ToRGBA4444(const unsigned char* data, int64_t dataLen, unsigned char* outData)
{
    for (int64_t i = 0, n = pixelCount(dataLen, 3); i < n; ++i) {
        const unsigned char* p = data + i * 3;
        put16(outData, i, rgba4444(p[0], p[1], p[2], 255));
    }
}

// Alpha keeps 16 levels here, so soft edges survive better than in RGB5A1.
void Texture2D::convertRGBA8888ToRGBA4444(const unsigned char* data, int64_t dataLen, unsigned char* outData)
{
    for (int64_t i = 0, n = pixelCount(dataLen, 4); i < n; ++i) {
        const unsigned char* p = data + i * 4;
        put16(outData, i, rgba4444(p[0], p[1], p[2], p[3]));
    }
}

void Texture2D::convertRGB888ToRGB5A1(const unsigned char* data, int64_t dataLen, unsigned char* outData)
{
    for (int64_t i = 0, n = pixelCount(dataLen, 3); i < n; ++i) {
        const unsigned char* p = data + i * 3;
        put16(outData, i, rgb5a1(p[0], p[1], p[2], 255));
    }
}

// Translucency becomes on or off: an alpha of 100 ends up fully transparent and 200 fully opaque,
// while the colour bits are kept either way.
void Texture2D::convertRGBA8888ToRGB5A1(const unsigned char* data, int64_t dataLen, unsigned char* outData)
{
    for (int64_t i = 0, n = pixelCount(dataLen, 4); i < n; ++i) {
        const unsigned char* p = data + i * 4;
        put16(outData, i, rgb5a1(p[0], p[1], p[2], p[3]));
    }
}

} // namespace engine
