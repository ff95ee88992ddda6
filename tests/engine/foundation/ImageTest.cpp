/*
 * Checks how an image decoder recognises, unwraps, bounds and converts PNG, JPEG, WebP, TIFF and
 * raw pixel input. Most tests build a file in memory with the fixture encoders, sometimes damage
 * it, pass it to a fresh image and compare type, size, pixel format, premultiplied flag and bytes.
 * Detection is tested apart from decoding, since an image whose decode fails still reports the
 * type it recognised. A probe subclass opens up the alpha multiplication and the TIFF read and
 * seek callbacks, so their edge values can be tested without a file. The last tests load from disk
 * through the shared file utilities, which the fixture destroys after each test.
 */
#include "engine/foundation/Image.h"

#include "engine/foundation/FileUtils.h"
#include "tests/engine/foundation/ImageFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bqtest::Bytes;
using engine::Image;
using PF = engine::Texture2D::PixelFormat;
using Format = Image::Format;

// Reaches the decoder's internal steps.
class ImageProbe : public Image {
public:
    using Image::ImageSource;
    using Image::premultiplyAlpha;
    using Image::tiffReadProc;
    using Image::tiffSeekProc;
    // Sets the inherited field directly, leaving an image with a format but no pixels, which is
    // enough for testing a query that depends on the format alone.
    void setRenderFormat(PF format) { _renderFormat = format; }
};

// Gives an empty vector for an image without data, because the null pointer is then paired with
// length 0.
Bytes bytesOf(const Image& image)
{
    return Bytes(image.getData(), image.getData() + image.getDataLen());
}

// Several callers pass a temporary file and read the pixels afterwards, so the image must own its
// pixels and not point into the input.
bool decode(Image& image, const Bytes& file)
{
    return image.initWithImageData(file.data(), static_cast<int64_t>(file.size()));
}

// The size must be at least the prefix length, since the copy does not check it. The remaining
// bytes stay zero.
Bytes withPrefix(std::initializer_list<unsigned char> prefix, size_t size)
{
    Bytes bytes(size, 0);
    std::copy(prefix.begin(), prefix.end(), bytes.begin());
    return bytes;
}

// Builds a 16-byte ETC1 header with big-endian 16-bit fields: padded width at bytes 8 and 9, real
// width at 12 and 13, both heights fixed at 8. Just the low bytes are set, so widths must stay
// within 255.
Bytes pkmHeader(int paddedWidth, int width)
{
    Bytes header = {'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 0, 0, 8, 0, 0, 0, 8};
    header[9] = static_cast<unsigned char>(paddedWidth);
    header[13] = static_cast<unsigned char>(width);
    return header;
}

// Offset 44 is where a version 2 PVR header keeps its tag. The size must be at least 48 and the
// tag must have four readable characters.
Bytes at44(const char* tag, size_t size)
{
    Bytes bytes(size, 0);
    std::copy(tag, tag + 4, bytes.begin() + 44);
    return bytes;
}

// Gives neighbouring pixels different colours and a falling alpha, so shifted or swapped data
// shows. Pixel 0 is 0, 0, 0, 255 and pixel 1 is 7, 13, 29, 254. The casts wrap modulo 256, so
// pixel 37 has red 259 - 256 = 3.
bqtest::PngLayout rgbaPng(int width, int height)
{
    bqtest::PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int i = 0; i < width * height; ++i) {
        const unsigned char pixel[] = {static_cast<unsigned char>(i * 7), static_cast<unsigned char>(i * 13),
                                       static_cast<unsigned char>(i * 29), static_cast<unsigned char>(255 - i)};
        layout.rows.insert(layout.rows.end(), pixel, pixel + 4);
    }
    return layout;
}

TEST(ImageConstruction, StartsEmpty)
{
    const Image image;
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_EQ(image.getDataLen(), 0);
    EXPECT_EQ(image.getWidth(), 0);
    EXPECT_EQ(image.getHeight(), 0);
    EXPECT_FALSE(image.isUnpack());
    EXPECT_EQ(image.getFileType(), Format::UNKNOWN);
    // Pins the number itself, which the comparison by name above would not notice changing.
    EXPECT_EQ(static_cast<int>(image.getFileType()), 10);
    EXPECT_EQ(image.getRenderFormat(), PF::NONE);
    EXPECT_EQ(image.getNumberOfMipmaps(), 0);
    for (int i = 0; i < engine::MIPMAP_MAX; ++i) {
        EXPECT_EQ(image.getMipmaps()[i].address, nullptr);
        EXPECT_EQ(image.getMipmaps()[i].len, 0);
    }
    EXPECT_FALSE(image.hasPremultipliedAlpha());
    EXPECT_TRUE(image.getFilePath().empty());
}

// Every buffer here fails to decode (too short for its container), but the detected type stays with the
// image.
TEST(ImageDetection, RecognisesTypesAtTheirMinimumLengths)
{
    const Bytes png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes png9 = png;
    png9.push_back(0);
    Bytes pvr3 = withPrefix({'P', 'V', 'R', 3}, 52);
    // Carries both signatures, DDS at byte 0 and the PVR tag at byte 44, so the result shows which
    // test runs first.
    Bytes pvrBeforeDds = at44("PVR!", 52);
    pvrBeforeDds[0] = 'D', pvrBeforeDds[1] = 'D', pvrBeforeDds[2] = 'S';
    const Bytes pkm = pkmHeader(8, 8);
    Bytes riff13 = withPrefix({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, 13);
    // Lengths come in pairs around a threshold: 8 and 9 for PNG, 4 and 5 for JPEG, 12 and 13 for
    // WebP, 51 and 52 for PVR. For PKM the padded width may exceed the real one by 0 to 3, because
    // ETC1 blocks are four pixels wide: 8 - 5 = 3 passes, 8 - 4 = 4 does not, and 4 against 8 is
    // negative.
    const struct { const char* name; Bytes bytes; Format expected; } cases[] = {
        {"png signature alone", png, Format::UNKNOWN},
        {"png signature and one byte", png9, Format::PNG},
        {"jpeg in 4 bytes", {0xFF, 0xD8, 0, 0}, Format::UNKNOWN},
        {"jpeg in 5 bytes", {0xFF, 0xD8, 0, 0, 0}, Format::JPG},
        {"tiff little-endian in 4 bytes", {0x49, 0x49, 0x2A, 0x00}, Format::UNKNOWN},
        {"tiff little-endian in 5 bytes", {0x49, 0x49, 0x2A, 0x00, 0}, Format::TIFF},
        {"tiff big-endian in 5 bytes", {0x4D, 0x4D, 0x00, 0x2A, 0}, Format::TIFF},
        {"webp in 12 bytes", Bytes(riff13.begin(), riff13.end() - 1), Format::UNKNOWN},
        {"webp in 13 bytes", riff13, Format::WEBP},
        {"pvr2 tag in 51 bytes", at44("PVR!", 51), Format::UNKNOWN},
        {"pvr2 tag in 52 bytes", at44("PVR!", 52), Format::PVR},
        {"pvr3 word in 51 bytes", Bytes(pvr3.begin(), pvr3.end() - 1), Format::UNKNOWN},
        {"pvr3 word in 52 bytes", pvr3, Format::PVR},
        {"pvr is tested before dds", pvrBeforeDds, Format::PVR},
        {"pkm header", pkm, Format::ETC},
        {"pkm padded by 3", pkmHeader(8, 5), Format::ETC},
        {"pkm header in 15 bytes", Bytes(pkm.begin(), pkm.end() - 1), Format::UNKNOWN},
        {"pkm padded width below width", pkmHeader(4, 8), Format::UNKNOWN},
        {"pkm padded by 4", pkmHeader(8, 4), Format::UNKNOWN},
        {"dds in 3 bytes", {'D', 'D', 'S'}, Format::S3TC},
        {"ktx in 4 bytes", {0xAB, 'K', 'T', 'X'}, Format::ATITC},
        {"ktx in 3 bytes", {0xAB, 'K', 'T'}, Format::UNKNOWN},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, Format::UNKNOWN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new image per case keeps a type detected earlier from leaking into the next
        // expectation.
        Image image;
        EXPECT_FALSE(decode(image, c.bytes));
        EXPECT_EQ(image.getFileType(), c.expected);
        EXPECT_EQ(image.getData(), nullptr);
    }
}

TEST(ImageDetection, NullOrEmptyInputIsRefused)
{
    Image image;
    const unsigned char byte = 0x89;
    EXPECT_FALSE(image.initWithImageData(nullptr, 10));
    EXPECT_FALSE(image.initWithImageData(&byte, 0));
    // The length is passed as a signed value, so a negative one has to be refused before it is
    // used as a size, where it would turn into a huge unsigned number.
    EXPECT_FALSE(image.initWithImageData(&byte, -1));
    EXPECT_EQ(image.getFileType(), Format::UNKNOWN);
}

// One PNG to encode and what decoding must give. The expected pixels are tightly packed in the
// named format, after any alpha multiplication.
struct PngCase {
    const char* name;
    bqtest::PngLayout layout;
    PF format;
    Bytes pixels;
    bool premultiplied;
};

// Palette, transparency and interlacing keep their defaults. Cases that need them set the fields
// on the returned layout.
bqtest::PngLayout pngLayout(int width, int height, int colorType, int bitDepth, Bytes rows)
{
    bqtest::PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colorType = colorType;
    layout.bitDepth = bitDepth;
    layout.rows = std::move(rows);
    return layout;
}

std::vector<PngCase> pngCases()
{
    std::vector<PngCase> cases;
    // Each 16-bit sample is cut to its high byte, so the first pixel becomes 255, 128, 0 with
    // alpha 128. Multiplying by alpha + 1 and dividing by 256 gives 255 * 129 / 256 = 128 and 128
    // * 129 / 256 = 64. The second pixel has alpha 255, a factor of 256 / 256, and keeps its
    // colours.
    cases.push_back({"16-bit RGBA is stripped and premultiplied",
                     pngLayout(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16,
                             {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x80, 0x00,
                              0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF}),
                     PF::RGBA8888, {128, 64, 0, 128, 0x12, 0x56, 0x9A, 0xFF}, true});
    // Gray with alpha keeps its values unmultiplied and the flag stays false, unlike the RGBA
    // cases.
    cases.push_back({"8-bit gray-alpha", pngLayout(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 20, 30, 40}),
                     PF::AI88, {10, 20, 30, 40}, false});
    bqtest::PngLayout palette = pngLayout(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2});
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    cases.push_back({"palette without transparency", palette, PF::RGB888, {255, 0, 0, 0, 255, 0, 0, 0, 255}, false});
    // The case above holds its own copy of the layout, so this change does not reach it. Two
    // alphas cover three palette entries: red becomes 255 * 129 / 256 = 128, green vanishes at
    // alpha 0, and blue has no entry and counts as opaque.
    palette.transparency = {128, 0};
    cases.push_back({"palette with transparency", palette, PF::RGBA8888,
                     {128, 0, 0, 128, 0, 0, 0, 0, 0, 0, 255, 255}, true});
    // 0x1B is 00 01 10 11 in binary, so the four samples are 0 to 3, and scaling by 85 spreads
    // them over 0 to 255.
    cases.push_back({"2-bit gray", pngLayout(4, 1, PNG_COLOR_TYPE_GRAY, 2, {0x1B}), PF::I8, {0, 85, 170, 255}, false});
    bqtest::PngLayout grayKey = pngLayout(2, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 200});
    // The two bytes form the 16-bit gray value 0, which marks the first pixel as transparent. The
    // pixel with 200 does not match and gets alpha 255.
    grayKey.transparency = {0, 0};
    cases.push_back({"gray with a transparency chunk", grayKey, PF::AI88, {0, 0, 200, 255}, false});
    cases.push_back({"8-bit gray", pngLayout(3, 1, PNG_COLOR_TYPE_GRAY, 8, {1, 2, 3}), PF::I8, {1, 2, 3}, false});
    cases.push_back({"8-bit RGB over two rows", pngLayout(1, 2, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}),
                     PF::RGB888, {1, 2, 3, 4, 5, 6}, false});
    Bytes gradient;
    // The values run from 0 to 222 without wrapping, so all 75 bytes differ and a misplaced one
    // cannot go unseen.
    for (int i = 0; i < 5 * 5 * 3; ++i) gradient.push_back(static_cast<unsigned char>(i * 3));
    // 5 x 5 is the smallest size at which all seven Adam7 passes hold pixels, because the second
    // pass starts at column 4 and the third at row 4.
    bqtest::PngLayout interlaced = pngLayout(5, 5, PNG_COLOR_TYPE_RGB, 8, gradient);
    interlaced.interlaced = true;
    cases.push_back({"interlaced RGB", interlaced, PF::RGB888, gradient, false});
    return cases;
}

TEST(ImagePng, DecodesEachColourTypeToItsFormat)
{
    for (const PngCase& c : pngCases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = bqtest::encodePng(c.layout);
        ASSERT_FALSE(file.empty());
        Image image;
        ASSERT_TRUE(decode(image, file));
        EXPECT_EQ(image.getFileType(), Format::PNG);
        EXPECT_EQ(image.getWidth(), c.layout.width);
        EXPECT_EQ(image.getHeight(), c.layout.height);
        EXPECT_EQ(image.getRenderFormat(), c.format);
        EXPECT_EQ(image.hasPremultipliedAlpha(), c.premultiplied);
        EXPECT_EQ(bytesOf(image), c.pixels);
        EXPECT_FALSE(image.isCompressed());
    }
}

TEST(ImagePng, TruncatedFileFailsWithoutReadingPastTheEnd)
{
    const Bytes file = bqtest::encodePng(rgbaPng(16, 16));
    // 9 is the shortest length recognised as PNG, 20 ends inside the IHDR chunk, and 40 ends in
    // the header of the chunk after it. Removing 12 bytes drops exactly the IEND chunk, and
    // removing 1 cuts its checksum, so a file with complete pixel data but no proper end must fail
    // too.
    for (size_t length : {size_t{9}, size_t{20}, size_t{40}, file.size() / 2, file.size() - 12, file.size() - 1}) {
        SCOPED_TRACE(length);
        // An exact-size copy, so a read past the end is a heap overflow the sanitizer reports.
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        Image image;
        EXPECT_FALSE(decode(image, cut));
        EXPECT_EQ(image.getFileType(), Format::PNG);
    }
}

// Byte 20 belongs to the IHDR data that the chunk's checksum covers. The signature is untouched,
// so the type is still PNG although libpng rejects the header.
TEST(ImagePng, CorruptedHeaderFails)
{
    Bytes file = bqtest::encodePng(rgbaPng(4, 4));
    file[20] ^= 0x01;  // width changes, the header checksum no longer matches
    Image image;
    EXPECT_FALSE(decode(image, file));
    EXPECT_EQ(image.getFileType(), Format::PNG);
}

TEST(ImageUnwrapping, GzipAndEnzWrappedPngDecodeLikeThePlainFile)
{
    const Bytes plain = bqtest::encodePng(rgbaPng(6, 5));
    Image reference;
    ASSERT_TRUE(decode(reference, plain));
    for (const Bytes& wrapped : {bqtest::gzipBytes(plain), bqtest::enzBytes(plain)}) {
        // Unwrapping must work on its own buffer, and this copy shows whether the caller's bytes
        // were changed.
        const Bytes before = wrapped;
        Image image;
        ASSERT_TRUE(decode(image, wrapped));
        EXPECT_EQ(image.getFileType(), Format::PNG);
        EXPECT_EQ(image.getRenderFormat(), PF::RGBA8888);
        EXPECT_EQ(bytesOf(image), bytesOf(reference));
        EXPECT_EQ(wrapped, before);
    }
}

TEST(ImageUnwrapping, WrapperThatYieldsNothingFails)
{
    Bytes brokenGzip = bqtest::gzipBytes(bqtest::encodePng(rgbaPng(2, 2)));
    // The half that is left still starts with the gzip signature, so the data takes the unwrapping
    // path and fails there when the stream ends early.
    brokenGzip.resize(brokenGzip.size() / 2);
    Bytes brokenEnz = bqtest::enzBytes(bqtest::encodePng(rgbaPng(2, 2)));
    brokenEnz[12] = 0x7F;  // claims far more bytes than the payload can hold
    for (const Bytes& file : {brokenGzip, brokenEnz}) {
        Image image;
        EXPECT_FALSE(decode(image, file));
        EXPECT_EQ(image.getData(), nullptr);
    }
}

// Offsets of a baseline JPEG's frame height and width (big-endian) after its SOF0 marker.
void setJpegSize(Bytes& jpeg, uint16_t width, uint16_t height)
{
    // Starts after the two-byte start-of-image marker. The bound keeps i + 8, the last byte
    // written below, inside the buffer.
    for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
        // The marker is followed by a 2-byte segment length and 1 byte of precision, which puts
        // the height at i + 5 and the width at i + 7. The first match is taken.
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = height >> 8, jpeg[i + 6] = height & 0xFF;
            jpeg[i + 7] = width >> 8, jpeg[i + 8] = width & 0xFF;
            return;
        }
    }
    // This needs a function returning void, and it leaves this helper without stopping the test
    // that called it.
    FAIL() << "no frame header";
}

TEST(ImageSizeLimit, HeadersClaimingHugeSizesAreRefusedBeforeAllocating)
{
    Bytes hugePng = bqtest::encodePng(rgbaPng(2, 2));
    // At four bytes per pixel this would need 40,000,000,000 bytes, more than 32-bit arithmetic
    // can hold. The header checksum is renewed, since libpng would otherwise reject the header
    // before its size mattered.
    bqtest::setPngSize(hugePng, 100000, 100000);
    Bytes widePng = bqtest::encodePng(rgbaPng(2, 2));
    // One row of this width is small in total, so this case is about the limit on a single side
    // and not about the byte count.
    bqtest::setPngSize(widePng, Image::MAX_IMAGE_SIDE + 1, 1);
    Bytes hugeJpeg = bqtest::encodeJpeg(8, 8, 3, Bytes(8 * 8 * 3, 90));
    setJpegSize(hugeJpeg, 20000, 20000);
    Bytes hugeTiff = bqtest::encodeTiff(1, 1, 3, 8, {1, 2, 3});
    // Tags 256 and 257 are the TIFF width and height.
    ASSERT_TRUE(bqtest::setTiffTag(hugeTiff, 256, 20000));
    ASSERT_TRUE(bqtest::setTiffTag(hugeTiff, 257, 20000));
    const struct { const char* name; Bytes file; Format type; } cases[] = {
        {"png 100000 x 100000", hugePng, Format::PNG},
        {"png one pixel too wide", widePng, Format::PNG},
        {"jpeg 20000 x 20000", hugeJpeg, Format::JPG},
        {"tiff 20000 x 20000", hugeTiff, Format::TIFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        EXPECT_FALSE(decode(image, c.file));
        EXPECT_EQ(image.getFileType(), c.type);
        EXPECT_EQ(image.getData(), nullptr);
        EXPECT_EQ(image.getDataLen(), 0);
    }
}

// Together with the case one pixel wider, this shows that the limit is inclusive. Gray takes one
// byte per pixel, so the data length equals the width.
TEST(ImageSizeLimit, LargestAllowedSideStillDecodes)
{
    bqtest::PngLayout layout = pngLayout(Image::MAX_IMAGE_SIDE, 1, PNG_COLOR_TYPE_GRAY, 8, Bytes(Image::MAX_IMAGE_SIDE, 7));
    Image image;
    ASSERT_TRUE(decode(image, bqtest::encodePng(layout)));
    EXPECT_EQ(image.getWidth(), Image::MAX_IMAGE_SIDE);
    EXPECT_EQ(image.getDataLen(), Image::MAX_IMAGE_SIDE);
}

// The size assertion returns from this helper on a mismatch, which keeps the loop from indexing
// past the shorter vector. The calling test carries on.
void expectNear(const Bytes& actual, const Bytes& expected, int tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "byte " << i;
}

TEST(ImageJpeg, GrayAndColourDecodeToTheirFormats)
{
    const struct { const char* name; int components; Bytes pixel; PF format; } cases[] = {
        {"grayscale", 1, {77}, PF::I8},
        {"colour", 3, {200, 100, 50}, PF::RGB888},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes pixels;
        // A single flat colour leaves JPEG little to lose beyond rounding and colour conversion,
        // so a tolerance of 3 is enough even though the format is lossy.
        for (int i = 0; i < 16 * 8; ++i) pixels.insert(pixels.end(), c.pixel.begin(), c.pixel.end());
        Image image;
        ASSERT_TRUE(decode(image, bqtest::encodeJpeg(16, 8, c.components, pixels)));
        EXPECT_EQ(image.getFileType(), Format::JPG);
        EXPECT_EQ(image.getRenderFormat(), c.format);
        EXPECT_EQ(image.getWidth(), 16);
        EXPECT_EQ(image.getHeight(), 8);
        EXPECT_FALSE(image.hasPremultipliedAlpha());
        expectNear(bytesOf(image), pixels, 3);
    }
}

// Nine bytes with the right start pass detection, so the failure has to come from the JPEG
// decoding itself.
TEST(ImageJpeg, GarbageAfterTheMarkerFails)
{
    Image image;
    EXPECT_FALSE(decode(image, {0xFF, 0xD8, 0xFF, 0x12, 0x00, 0x03, 0x44, 0x55, 0x66}));
    EXPECT_EQ(image.getFileType(), Format::JPG);
}

TEST(ImageWebp, DecodesWithAndWithoutAlpha)
{
    const Bytes rgb = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    const Bytes rgba = {255, 128, 0, 128, 10, 20, 30, 255, 255, 255, 255, 0, 40, 80, 120, 64};
    // The last pixel has alpha 64, so its colours become 40 * 65 / 256 = 10, 80 * 65 / 256 = 20
    // and 120 * 65 / 256 = 30. The third has alpha 0 and must come out black, whatever colour the
    // encoder stored beneath it.
    const struct { const char* name; bool alpha; Bytes pixels; PF format; Bytes expected; } cases[] = {
        {"without alpha", false, rgb, PF::RGB888, rgb},
        {"with alpha", true, rgba, PF::RGBA8888, {128, 64, 0, 128, 10, 20, 30, 255, 0, 0, 0, 0, 10, 20, 30, 64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = bqtest::encodeWebp(2, 2, c.alpha, c.pixels);
        ASSERT_FALSE(file.empty());
        Image image;
        ASSERT_TRUE(decode(image, file));
        EXPECT_EQ(image.getFileType(), Format::WEBP);
        EXPECT_EQ(image.getRenderFormat(), c.format);
        EXPECT_EQ(image.hasPremultipliedAlpha(), c.alpha);
        EXPECT_EQ(image.getDataLen(), 2 * 2 * (c.alpha ? 4 : 3));
        expectNear(bytesOf(image), c.expected, 1);
    }
}

TEST(ImageWebp, TruncatedFileFailsAndKeepsNoPixels)
{
    Bytes pixels;
    for (int i = 0; i < 32 * 32 * 3; ++i) pixels.push_back(static_cast<unsigned char>(i * 37 % 251));
    Bytes file = bqtest::encodeWebp(32, 32, false, pixels);
    // Keeping two thirds leaves the container header readable, so the type is found and decoding
    // starts. No partly filled buffer may remain afterwards.
    file.resize(file.size() * 2 / 3);
    Image image;
    EXPECT_FALSE(decode(image, file));
    EXPECT_EQ(image.getFileType(), Format::WEBP);
    EXPECT_EQ(image.getData(), nullptr);
}

TEST(ImageTiff, DecodesToPremultipliedRgba)
{
    // Each layout ends up as RGBA: RGB gains alpha 255 and gray is repeated in the three colours.
    // The premultiplied flag is expected for opaque input too, where multiplying by full alpha
    // changes nothing.
    const struct { const char* name; int samples; Bytes pixels; Bytes expected; } cases[] = {
        {"RGB", 3, {10, 20, 30, 40, 50, 60}, {10, 20, 30, 255, 40, 50, 60, 255}},
        {"gray", 1, {7, 200}, {7, 7, 7, 255, 200, 200, 200, 255}},
        {"RGBA", 4, {255, 128, 0, 128, 10, 20, 30, 255}, {128, 64, 0, 128, 10, 20, 30, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_TRUE(decode(image, bqtest::encodeTiff(2, 1, c.samples, 8, c.pixels)));
        EXPECT_EQ(image.getFileType(), Format::TIFF);
        EXPECT_EQ(image.getRenderFormat(), PF::RGBA8888);
        EXPECT_EQ(image.getWidth(), 2);
        EXPECT_EQ(image.getHeight(), 1);
        EXPECT_TRUE(image.hasPremultipliedAlpha());
        expectNear(bytesOf(image), c.expected, 1);
    }
}

// libtiff's basic RGBA reader puts the bottom row first by default, so the decoder has to ask for
// or produce the other order. A flipped result would start with 4, 5, 6.
TEST(ImageTiff, RowsComeTopRowFirst)
{
    Image image;
    ASSERT_TRUE(decode(image, bqtest::encodeTiff(1, 2, 3, 8, {1, 2, 3, 4, 5, 6})));
    EXPECT_EQ(bytesOf(image), (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST(ImageTiff, FailsWhenTheRasterCannotBeRead)
{
    // 12-bit samples are beyond libtiff's RGBA reader; the strip offset past the end has no data.
    const Bytes twelveBit = bqtest::encodeTiff(2, 1, 3, 12, Bytes(9, 0x55));
    Bytes lostStrip = bqtest::encodeTiff(2, 2, 3, 8, Bytes(12, 9));
    // Tag 273 holds the strip offsets. The directory stays readable, so the size is known before
    // the pixel read fails.
    ASSERT_TRUE(bqtest::setTiffTag(lostStrip, 273, 100000));
    for (const Bytes& file : {twelveBit, lostStrip}) {
        Image image;
        EXPECT_FALSE(decode(image, file));
        EXPECT_EQ(image.getFileType(), Format::TIFF);
        EXPECT_FALSE(image.hasPremultipliedAlpha());
    }
}

TEST(ImageTiff, SeekStaysWithinTheData)
{
    const unsigned char bytes[100] = {};
    // All bits set is how a seek callback reports failure to libtiff.
    const uint64_t refused = static_cast<uint64_t>(-1);
    // The source is 100 bytes long and stands at 10, so from the current position 5 gives 15 and
    // -10 gives 0, while from the end -4 gives 96. Position 100, just past the last byte, is
    // allowed, but 101 and anything below 0 are not.
    const struct { int whence; int64_t offset; uint64_t expected; } cases[] = {
        {SEEK_SET, 0, 0},     {SEEK_SET, 100, 100},  {SEEK_SET, 101, refused}, {SEEK_SET, -1, refused},
        {SEEK_CUR, 5, 15},    {SEEK_CUR, -10, 0},    {SEEK_CUR, -11, refused}, {SEEK_CUR, 90, 100},
        {SEEK_CUR, 91, refused}, {SEEK_END, 0, 100}, {SEEK_END, -4, 96},       {SEEK_END, -100, 0},
        {SEEK_END, 1, refused}, {SEEK_END, -101, refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "whence " << c.whence << " offset " << c.offset);
        ImageProbe::ImageSource source{bytes, 100, 10};
        // The callback takes an unsigned offset, so a negative one arrives wrapped and must be
        // read as signed again.
        EXPECT_EQ(ImageProbe::tiffSeekProc(&source, static_cast<uint64_t>(c.offset), c.whence), c.expected);
        // A refused seek must leave the position at 10.
        EXPECT_EQ(source.offset, c.expected == refused ? 10 : static_cast<int64_t>(c.expected));
    }
}

TEST(ImageTiff, ReadNeverPassesTheEnd)
{
    const unsigned char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    unsigned char out[10] = {};
    ImageProbe::ImageSource source{bytes, 10, 6};
    EXPECT_EQ(ImageProbe::tiffReadProc(&source, out, 0), 0);
    // Four bytes remain after offset 6. A request for five gives nothing, not a short read of
    // four, and leaves the offset alone, so the next read can still get those four.
    EXPECT_EQ(ImageProbe::tiffReadProc(&source, out, 5), 0);
    EXPECT_EQ(source.offset, 6);
    EXPECT_EQ(ImageProbe::tiffReadProc(&source, out, 4), 4);
    EXPECT_EQ(source.offset, 10);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{6, 7, 8, 9}));
}

// Each colour becomes colour * (alpha + 1) / 256, rounded down, and alpha is kept. With alpha 200,
// 100 gives 20100 / 256 = 78, 3 gives 603 / 256 = 2 and 254 gives 51054 / 256 = 199. Adding one
// makes alpha 255 an exact identity.
TEST(ImagePremultiply, MultipliesColourByAlphaPlusOne)
{
    const struct { Bytes in; Bytes out; } cases[] = {
        {{255, 128, 0, 128}, {128, 64, 0, 128}},
        {{255, 255, 255, 1}, {1, 1, 1, 1}},
        {{200, 100, 50, 255}, {200, 100, 50, 255}},
        {{255, 255, 255, 0}, {0, 0, 0, 0}},
        {{100, 3, 254, 200}, {78, 2, 199, 200}},
    };
    Bytes in;
    Bytes expected;
    for (const auto& c : cases) {
        in.insert(in.end(), c.in.begin(), c.in.end());
        expected.insert(expected.end(), c.out.begin(), c.out.end());
    }
    ImageProbe image;
    ASSERT_TRUE(image.initWithRawData(in.data(), static_cast<int64_t>(in.size()), 5, 1, 8, false));
    EXPECT_FALSE(image.hasPremultipliedAlpha());
    image.premultiplyAlpha();
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    EXPECT_EQ(bytesOf(image), expected);
}

TEST(ImageRawData, CopiesWidthTimesHeightRgbaPixels)
{
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 99};
    Image image;
    // Two pixels need 8 bytes, so the ninth is ignored. The result is RGBA8888 although 16 is
    // passed for the bit depth, and the premultiplied flag is recorded without multiplying the
    // pixels.
    ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), 2, 1, 16, true));
    EXPECT_EQ(image.getRenderFormat(), PF::RGBA8888);
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    EXPECT_EQ(image.getFileType(), Format::UNKNOWN);
    EXPECT_EQ(bytesOf(image), Bytes(pixels.begin(), pixels.begin() + 8));
}

TEST(ImageRawData, EmptyMissingOrShortPixelsAreRefused)
{
    const Bytes pixels(16, 1);
    // Zero and negative sides need their own check: -1 x 2 x 4 is -8, which a comparison with the
    // length of 16 would let through. Of the short cases, 2 x 2 needs 16 bytes and gets 15, and 3
    // x 2 needs 24 and gets 16.
    const struct { const unsigned char* data; int64_t length; int width; int height; } cases[] = {
        {pixels.data(), 16, 2, 0}, {pixels.data(), 16, 0, 2}, {pixels.data(), 16, -1, 2}, {nullptr, 16, 2, 2},
        // Shorter than width x height x 4: copying would read past the caller's buffer.
        {pixels.data(), 15, 2, 2}, {pixels.data(), 16, 3, 2}, {pixels.data(), 0, 1, 1},
    };
    for (const auto& c : cases) {
        Image image;
        EXPECT_FALSE(image.initWithRawData(c.data, c.length, c.width, c.height, 8, false));
        EXPECT_EQ(image.getData(), nullptr);
        EXPECT_EQ(image.getDataLen(), 0);
    }
}

TEST(ImageCompressed, FollowsThePixelFormatTable)
{
    // The answer comes from the format table, so ETC, S3TC and ATC report false here although they
    // are block formats.
    const struct { PF format; bool compressed; } cases[] = {
        {PF::PVRTC4, true}, {PF::PVRTC2A, true}, {PF::RGBA8888, false}, {PF::A8, false},
        {PF::NONE, false},  {PF::ETC, false},    {PF::S3TC_DXT1, false}, {PF::ATC_RGB, false},
    };
    for (const auto& c : cases) {
        ImageProbe image;
        image.setRenderFormat(c.format);
        EXPECT_EQ(image.isCompressed(), c.compressed) << static_cast<int>(c.format);
    }
}

class ImageFileTest : public ::testing::Test {
protected:
    // The file utilities are a shared instance, so a search path added by one test would otherwise
    // still be there for the next. This runs before the temporary directory member is destroyed.
    void TearDown() override { engine::FileUtils::destroyInstance(); }
    bqtest::TempDir _dir;
};

TEST_F(ImageFileTest, ReadsThroughTheFileUtilities)
{
    const Bytes png = bqtest::encodePng(rgbaPng(3, 2));
    const std::string path = _dir.write("art/sprite.png", std::string(png.begin(), png.end()));
    // The bare name below can be found only through this path, and the image must then report the
    // resolved full path.
    engine::FileUtils::getInstance()->addSearchPath(_dir.path() + "art/");

    Image byName;
    ASSERT_TRUE(byName.initWithImageFile("sprite.png"));
    EXPECT_EQ(byName.getFilePath(), path);
    EXPECT_EQ(byName.getWidth(), 3);

    Image byFullPath;
    ASSERT_TRUE(byFullPath.initWithFullPath(path));
    EXPECT_EQ(byFullPath.getFilePath(), path);
    EXPECT_EQ(bytesOf(byFullPath), bytesOf(byName));
}

TEST_F(ImageFileTest, MissingOrEmptyFilesFail)
{
    const std::string empty = _dir.write("empty.png", "");
    Image missing;
    EXPECT_FALSE(missing.initWithImageFile("nowhere.png"));
    // A name that cannot be resolved leaves the path empty, while loading by full path records the
    // path even when the load fails.
    EXPECT_EQ(missing.getFilePath(), "");
    Image missingFull;
    EXPECT_FALSE(missingFull.initWithFullPath(_dir.path() + "nowhere.png"));
    EXPECT_EQ(missingFull.getFilePath(), _dir.path() + "nowhere.png");
    Image emptyFile;
    EXPECT_FALSE(emptyFile.initWithFullPath(empty));
    // The file exists but yields no bytes, so there is nothing to detect a type from, despite the
    // .png name.
    EXPECT_EQ(emptyFile.getFileType(), Format::UNKNOWN);
}

} // namespace
