/*
 * Builds small texture files byte by byte (PVR versions 2 and 3, PKM, DDS, KTX, TGA) and checks
 * what Image makes of them. The builders fill in the header fields these tests use, leave the
 * other header bytes zero and append a payload; decode passes the result to Image, and levelBytes
 * copies one recorded level out for comparison. Solid-colour blocks keep expected pixels easy to
 * work out by hand. Damaged files sit in tables whose names appear in failure messages. Two tests
 * change the static PVR premultiplied setting, and both end with it false so that later tests in
 * the process start from the same state.
 */
#include "engine/foundation/Image.h"

#include "engine/foundation/ImageTGA.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using engine::Image;
using PF = engine::Texture2D::PixelFormat;
using Format = Image::Format;

// Overwrites four existing bytes, lowest first: 0x1234 becomes 34 12 00 00. Indexing does not grow
// the vector, so at + 4 must not exceed its size.
void putLE32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

void putLE64(Bytes& bytes, size_t at, uint64_t value)
{
    // The cast keeps the low 32 bits, which go first so that the eight bytes together are
    // little-endian.
    putLE32(bytes, at, static_cast<uint32_t>(value));
    putLE32(bytes, at + 4, static_cast<uint32_t>(value >> 32));
}

// The two arguments must be different vectors, because insert may not take its range from the
// vector it grows.
void append(Bytes& bytes, const Bytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

Bytes repeated(const Bytes& unit, int times)
{
    Bytes bytes;
    for (int i = 0; i < times; ++i) append(bytes, unit);
    return bytes;
}

// Decodes through the image's own entry point, as a loaded file would be.
bool decode(Image& image, const Bytes& file)
{
    return image.initWithImageData(file.data(), static_cast<int64_t>(file.size()));
}

// Returns a copy, so the result can be compared as a vector and does not depend on the image
// afterwards. The level is not checked here; callers first assert the number of levels.
Bytes levelBytes(const Image& image, int level)
{
    const engine::MipmapInfo& info = image.getMipmaps()[level];
    return Bytes(info.address, info.address + info.len);
}

// A solid ETC1 block: individual mode, bases 0x8/0x4/0x2 (136, 68, 34), table 0, indices 00 -> +2.
const Bytes kEtc1Solid = {0x88, 0x44, 0x22, 0x00, 0, 0, 0, 0};
// A 4-bit base is widened by repeating its digit, so 0x8 gives 0x88 = 136, and the +2 from the
// table then makes 138. The same steps give 68 + 2 = 70 and 34 + 2 = 36.
const std::array<int, 3> kEtc1SolidRgb = {138, 70, 36};

// A PVRTC 4-bit block: opaque red colour A, opaque blue colour B, modulation 0 (all A).
const Bytes kPvrtcRedBlock = {0, 0, 0, 0, 0x00, 0xFC, 0x1F, 0x80};

// The low word spells the channel order in ASCII, lowest byte first, and the high word gives 8
// bits for each channel. The BGRA value below differs from this one just in that order.
constexpr uint64_t kPvr3Rgba8888 = 0x0808080861626772ULL;
constexpr uint64_t kPvr3Bgra8888 = 0x0808080861726762ULL;

// Lays out a 52-byte header, zeroed metadata and the payload, with height stored before width. The
// level count and the payload are not compared, which lets a test claim more levels than it
// supplies. Small format numbers such as 6 leave the high word of the format field zero.
Bytes pvr3(uint64_t format, uint32_t width, uint32_t height, uint32_t levels, const Bytes& payload,
           uint32_t flags = 0, uint32_t metadataLength = 0)
{
    Bytes file(52 + metadataLength, 0);
    putLE32(file, 0, 0x03525650);
    putLE32(file, 4, flags);
    putLE64(file, 8, format);
    putLE32(file, 24, height);
    putLE32(file, 28, width);
    putLE32(file, 44, levels);
    putLE32(file, 48, metadataLength);
    append(file, payload);
    return file;
}

// This header gets no level count from the builder, so the number of levels a test expects follows
// from the payload length stored at byte 20.
Bytes pvr2(int code, uint32_t width, uint32_t height, const Bytes& payload)
{
    Bytes file(52, 0);
    putLE32(file, 4, height);
    putLE32(file, 8, width);
    file[16] = static_cast<unsigned char>(code);
    putLE32(file, 20, static_cast<uint32_t>(payload.size()));
    std::copy_n("PVR!", 4, file.begin() + 44);
    append(file, payload);
    return file;
}

// Sizes are written high byte first, unlike the little-endian headers above, and the padded size
// precedes the true one. Rounding up to a multiple of 4 turns 6 x 5 into 8 x 8, while 0 stays 0.
Bytes pkm(int width, int height, const Bytes& blocks)
{
    const int paddedWidth = (width + 3) & ~3;
    const int paddedHeight = (height + 3) & ~3;
    Bytes file = {'P', 'K', 'M', ' ', '1', '0', 0, 0};
    for (int value : {paddedWidth, paddedHeight, width, height}) {
        file.push_back(static_cast<unsigned char>(value >> 8));
        file.push_back(static_cast<unsigned char>(value));
    }
    append(file, blocks);
    return file;
}

// Exactly four characters of fourCC are copied and no terminator is looked for, so a test can pass
// four zero bytes. As in the PVR headers, height comes before width.
Bytes dds(const char* fourCC, uint32_t width, uint32_t height, uint32_t levels, const Bytes& blocks)
{
    Bytes file(128, 0);
    std::copy_n("DDS ", 4, file.begin());
    putLE32(file, 12, height);
    putLE32(file, 16, width);
    putLE32(file, 28, levels);
    std::copy_n(fourCC, 4, file.begin() + 84);
    append(file, blocks);
    return file;
}

// KTX levels: each a length word then its blocks.
Bytes ktx(uint32_t internalFormat, uint32_t width, uint32_t height, const std::vector<Bytes>& levels,
          uint32_t keyValueLength = 8)
{
    // The key/value area is zeroed and 8 bytes long by default, so the first level starts at byte
    // 72 and a decoder has to skip the area to find it.
    Bytes file(64 + keyValueLength, 0);
    const unsigned char magic[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    std::copy_n(magic, 12, file.begin());
    putLE32(file, 28, internalFormat);
    putLE32(file, 36, width);
    putLE32(file, 40, height);
    putLE32(file, 56, static_cast<uint32_t>(levels.size()));
    putLE32(file, 60, keyValueLength);
    // Nothing pads a level, because the sizes used here (8, 16 and 32 bytes) are multiples of 4
    // and keep the next length word aligned.
    for (const Bytes& level : levels) {
        Bytes length(4, 0);
        putLE32(length, 0, static_cast<uint32_t>(level.size()));
        append(file, length);
        append(file, level);
    }
    return file;
}

// The identifier length and colour map fields stay zero, so the pixels follow the 18-byte header
// directly. Sizes keep their low 16 bits: a width of -2 is stored as FE FF, which the negative
// width case below relies on.
Bytes tga(int type, int width, int height, int depth, bool topLeft, const Bytes& pixels)
{
    Bytes file(18, 0);
    file[2] = static_cast<unsigned char>(type);
    file[12] = static_cast<unsigned char>(width);
    file[13] = static_cast<unsigned char>(width >> 8);
    file[14] = static_cast<unsigned char>(height);
    file[15] = static_cast<unsigned char>(height >> 8);
    file[16] = static_cast<unsigned char>(depth);
    // Bit 5 of the descriptor byte says that the top row is stored first.
    file[17] = topLeft ? 0x20 : 0x00;
    append(file, pixels);
    return file;
}

// ---- PVR version 3 ----

TEST(PvrV3, Rgba8888WithTwoLevelsRecordsThemInPlace)
{
    // Level 0 is 2 x 2 (16 bytes); level 1 is 1 x 1, whose 16-byte block rule is cut to the 4 bytes left.
    Bytes payload;
    // The values 1 to 20 are distinct and non-zero, so a wrong offset or an unfilled byte shows up
    // in the comparison.
    for (int i = 0; i < 20; ++i) payload.push_back(static_cast<unsigned char>(i + 1));
    auto image = std::make_unique<Image>();
    // With 8 bytes of metadata the pixels start at byte 60. Reading from byte 52 would put eight
    // zeros in front and fail the level comparisons.
    ASSERT_TRUE(decode(*image, pvr3(kPvr3Rgba8888, 2, 2, 2, payload, 0, 8)));
    EXPECT_EQ(image->getFileType(), Format::PVR);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_EQ(image->getWidth(), 2);
    EXPECT_EQ(image->getHeight(), 2);
    EXPECT_FALSE(image->isUnpack());
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    ASSERT_EQ(image->getNumberOfMipmaps(), 2);
    EXPECT_EQ(image->getDataLen(), 20);
    EXPECT_EQ(levelBytes(*image, 0), Bytes(payload.begin(), payload.begin() + 16));
    EXPECT_EQ(levelBytes(*image, 1), Bytes(payload.begin() + 16, payload.end()));
    // Pixels that need no decoding are not given a buffer per level: the first level has to start
    // exactly where the image's data does.
    EXPECT_EQ(image->getMipmaps()[0].address, image->getData());
}

TEST(PvrV3, PremultipliedOnlyWhenTheFlagSaysSo)
{
    // The process setting is turned on to prove that version 3 ignores it: with header flags 0 the
    // image must still report false.
    Image::setPVRImagesHavePremultipliedAlpha(true);
    for (uint32_t flags : {0u, 2u}) {
        Image image;
        ASSERT_TRUE(decode(image, pvr3(kPvr3Rgba8888, 1, 1, 1, Bytes(4, 9), flags)));
        EXPECT_EQ(image.hasPremultipliedAlpha(), flags == 2u) << flags;
    }
    // The setting is static and would otherwise stay on for the tests that follow.
    Image::setPVRImagesHavePremultipliedAlpha(false);
}

TEST(PvrV3, Etc1LevelsAreDecodedToRgb888)
{
    // 8 x 8 with 4 levels: each level takes at least 2 x 2 blocks (32 bytes).
    Image image;
    // Sixteen blocks of 8 bytes make 128 bytes, exactly four levels of 32.
    ASSERT_TRUE(decode(image, pvr3(6, 8, 8, 4, repeated(kEtc1Solid, 16))));
    EXPECT_TRUE(image.isUnpack());
    EXPECT_EQ(image.getRenderFormat(), PF::RGB888);
    ASSERT_EQ(image.getNumberOfMipmaps(), 4);
    // Width x height x 3 for sides 8, 4, 2 and 1: 192, 48, 12 and 3 bytes. Rows are tightly
    // packed, which is also why i % 3 picks the channel below.
    const int lengths[4] = {192, 48, 12, 3};
    for (int level = 0; level < 4; ++level) {
        const Bytes pixels = levelBytes(image, level);
        ASSERT_EQ(static_cast<int>(pixels.size()), lengths[level]);
        for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(pixels[i], kEtc1SolidRgb[i % 3]) << level << ":" << i;
    }
    // For levels decoded one by one, the data pointer and length describe level 0 alone, not the
    // 255 bytes of the whole chain.
    EXPECT_EQ(image.getData(), image.getMipmaps()[0].address);
    EXPECT_EQ(image.getDataLen(), 192);
}

TEST(PvrV3, Etc1LevelsBeyondTheDataStayBlank)
{
    // Small levels stored in their true size (8 bytes each) run out under the block rule: no read past the end.
    Image image;
    // Seven blocks are 56 bytes. Level 0 takes 32 and leaves 24, which is less than the 32 the
    // rule gives level 1 but still holds the one block its 4 x 4 pixels need. Nothing is left for
    // levels 2 and 3, so they must come out as zeros.
    ASSERT_TRUE(decode(image, pvr3(6, 8, 8, 4, repeated(kEtc1Solid, 7))));
    ASSERT_EQ(image.getNumberOfMipmaps(), 4);
    EXPECT_EQ(levelBytes(image, 1)[0], kEtc1SolidRgb[0]);
    EXPECT_EQ(levelBytes(image, 2), Bytes(12, 0));
    EXPECT_EQ(levelBytes(image, 3), Bytes(3, 0));
}

TEST(PvrV3, PvrtcWithoutGpuSupportIsDecodedToRgba8888)
{
    Image image;
    // The four blocks are identical, so blending between neighbours cannot change the colour and
    // all 16 pixels must be the same opaque red.
    ASSERT_TRUE(decode(image, pvr3(3, 4, 4, 1, repeated(kPvrtcRedBlock, 4))));
    EXPECT_TRUE(image.isUnpack());
    EXPECT_EQ(image.getRenderFormat(), PF::RGBA8888);
    ASSERT_EQ(image.getDataLen(), 64);
    for (int i = 0; i < 16; ++i) {
        const unsigned char* pixel = image.getData() + i * 4;
        EXPECT_EQ((std::array<int, 4>{pixel[0], pixel[1], pixel[2], pixel[3]}), (std::array<int, 4>{255, 0, 0, 255}));
    }
}

TEST(PvrV3, RefusedFormatsAndCorruptHeaders)
{
    struct Case {
        const char* name;
        Bytes file;
    };
    Bytes shortFile = pvr3(kPvr3Rgba8888, 1, 1, 1, Bytes(4, 0));
    // One byte less than the 52-byte header.
    shortFile.resize(51);
    Bytes metadataPastEnd = pvr3(kPvr3Rgba8888, 1, 1, 1, Bytes(4, 0));
    // Added to 52 in 32 bits, this length wraps round to 36 and would seem to fit in the 56-byte
    // file, so the bound has to be checked in a way that cannot overflow.
    putLE32(metadataPastEnd, 48, 0xFFFFFFF0u);
    // Where it can, a case breaks one thing and leaves the rest plausible. The 12 x 4 file holds
    // the 3 x 2 blocks its size calls for, so its width of three blocks is the reason to refuse
    // it. In the huge size case 0x10000 x 0x10000 is 2^32, which becomes 0 in 32-bit arithmetic.
    const Case cases[] = {
        {"bgra without support", pvr3(kPvr3Bgra8888, 1, 1, 1, Bytes(4, 0))},
        {"dxt1 without support", pvr3(7, 4, 4, 1, Bytes(8, 0))},
        {"unknown format", pvr3(0x1234, 1, 1, 1, Bytes(4, 0))},
        {"seventeen levels", pvr3(kPvr3Rgba8888, 1, 1, 17, Bytes(4 * 17, 0))},
        {"metadata past the end", metadataPastEnd},
        {"huge size", pvr3(kPvr3Rgba8888, 0x10000, 0x10000, 1, Bytes(16, 0))},
        {"zero width", pvr3(kPvr3Rgba8888, 0, 1, 1, Bytes(16, 0))},
        {"pvrtc grid not a power of two", pvr3(3, 12, 4, 1, repeated(kPvrtcRedBlock, 6))},
        {"shorter than the header", shortFile},
    };
    // EXPECT lets the loop go on after a failure, so one run reports each case that was wrongly
    // accepted. A fresh image keeps the cases independent.
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(decode(image, c.file)) << c.name;
    }
}

// A few bytes claiming a large compressed level must not allocate the decoded level: refused.
TEST(PvrDecodedLevels, FirstLevelMissingFromTheFileIsRefused)
{
    struct Case {
        const char* name;
        Bytes file;
    };
    // At 4096 x 4096 the first ETC1 level needs 1024 x 1024 blocks of 8 bytes, 8 MiB, and would
    // decode to 48 MiB, while the payload is 8 bytes.
    const Case cases[] = {
        {"v3 etc1", pvr3(6, 4096, 4096, 1, Bytes(8, 0))},
        {"v3 pvrtc4", pvr3(3, 4096, 4096, 1, Bytes(8, 0))},
        {"v3 pvrtc2", pvr3(1, 4096, 4096, 1, Bytes(8, 0))},
        {"v2 pvrtc4", pvr2(25, 4096, 4096, Bytes(8, 0))},
        {"v2 pvrtc2", pvr2(24, 4096, 4096, Bytes(8, 0))},
    };
    for (const Case& c : cases) {
        Image image;
        // Capturing has to start before decode, since the message is printed during it.
        bqtest::CaptureStdout capture;
        EXPECT_FALSE(decode(image, c.file)) << c.name;
        // The text ties the refusal to the length check; a file turned down for another reason
        // would fail here. The null address below shows that no decoded level was attached.
        EXPECT_NE(capture.finish().find("level 0 needs"), std::string::npos) << c.name;
        EXPECT_EQ(image.getMipmaps()[0].address, nullptr) << c.name;
    }
}

// ---- PVR version 2 ----

TEST(PvrV2, LevelsFollowTheBlockRuleCutToTheData)
{
    struct Case {
        const char* name;
        uint32_t size;
        int payload;
        std::vector<int> levels;
    };
    // A 2 x 2 level takes 16 bytes, so a payload of 20 leaves 4 for the 1 x 1 level. In the last
    // case 256 bytes give 16 levels of 16 bytes, the highest count these tests accept; seventeen
    // is refused further down.
    const Case cases[] = {
        {"1 x 1 takes 16 bytes, cut to 4", 1, 4, {4}},
        {"2 x 2 with a 1 x 1 level", 2, 20, {16, 4}},
        {"sixteen 1 x 1 levels", 1, 16 * 16, std::vector<int>(16, 16)},
    };
    for (const Case& c : cases) {
        Image image;
        ASSERT_TRUE(decode(image, pvr2(18, c.size, c.size, Bytes(c.payload, 7)))) << c.name;
        EXPECT_EQ(image.getRenderFormat(), PF::RGBA8888) << c.name;
        ASSERT_EQ(image.getNumberOfMipmaps(), static_cast<int>(c.levels.size())) << c.name;
        for (size_t i = 0; i < c.levels.size(); ++i) EXPECT_EQ(image.getMipmaps()[i].len, c.levels[i]) << c.name;
    }
}

TEST(PvrV2, PremultipliedFromTheProcessSetting)
{
    // Version 2 files take the answer from the process setting, not from the header. The order
    // matters: ending on false leaves the setting as other tests expect it.
    for (bool flag : {true, false}) {
        Image::setPVRImagesHavePremultipliedAlpha(flag);
        Image image;
        ASSERT_TRUE(decode(image, pvr2(18, 1, 1, Bytes(4, 0))));
        EXPECT_EQ(image.hasPremultipliedAlpha(), flag);
    }
}

TEST(PvrV2, PvrtcWithoutGpuSupportIsDecodedPerLevel)
{
    Image image;
    // The four blocks are 32 bytes and level 0 uses them up, so one level is expected, decoded to
    // 4 x 4 x 4 = 64 bytes.
    ASSERT_TRUE(decode(image, pvr2(25, 4, 4, repeated(kPvrtcRedBlock, 4))));
    EXPECT_TRUE(image.isUnpack());
    EXPECT_EQ(image.getRenderFormat(), PF::RGBA8888);
    ASSERT_EQ(image.getNumberOfMipmaps(), 1);
    EXPECT_EQ(image.getMipmaps()[0].len, 64);
    EXPECT_EQ(image.getData(), image.getMipmaps()[0].address);
    EXPECT_EQ(image.getData()[0], 255);
    EXPECT_EQ(image.getData()[3], 255);
}

TEST(PvrV2, RefusedFormatsAndCorruptHeaders)
{
    struct Case {
        const char* name;
        Bytes file;
    };
    Bytes lengthPastEnd = pvr2(18, 1, 1, Bytes(4, 0));
    // Just the length field is changed; the file still holds 4 bytes of pixels.
    putLE32(lengthPastEnd, 20, 0xFFFFFFFFu);
    // The 3 x 2 file has its full 24 bytes, so its size alone is the reason to refuse it. In the
    // huge size case the sides multiply to 2^62, and four bytes per pixel would wrap that to 0
    // even in 64 bits.
    const Case cases[] = {
        {"bgra without support", pvr2(26, 1, 1, Bytes(4, 0))},
        {"unknown pixel type", pvr2(20, 1, 1, Bytes(4, 0))},
        {"not a power of two without npot", pvr2(18, 3, 2, Bytes(24, 0))},
        {"data length past the end", lengthPastEnd},
        {"seventeen levels", pvr2(27, 1, 1, Bytes(17 * 4, 0))},
        {"huge size", pvr2(18, 0x80000000u, 0x80000000u, Bytes(16, 0))},
    };
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(decode(image, c.file)) << c.name;
        // The type is set although decoding failed, which shows that the file was recognised as
        // PVR and then refused, not passed over as unknown.
        EXPECT_EQ(image.getFileType(), Format::PVR) << c.name;
    }
}

// ---- PKM ----

TEST(Pkm, SolidEtc1BlockDecodesToItsColour)
{
    Image image;
    ASSERT_TRUE(decode(image, pkm(4, 4, kEtc1Solid)));
    EXPECT_EQ(image.getFileType(), Format::ETC);
    EXPECT_EQ(image.getRenderFormat(), PF::RGB888);
    // A PKM image records no mipmaps at all, whereas a DDS file with one level records one.
    EXPECT_EQ(image.getNumberOfMipmaps(), 0);
    EXPECT_FALSE(image.hasPremultipliedAlpha());
    ASSERT_EQ(image.getDataLen(), 48);
    for (int i = 0; i < 48; ++i) EXPECT_EQ(image.getData()[i], kEtc1SolidRgb[i % 3]) << i;
}

TEST(Pkm, PaddedSizeReadsWholeBlocksAndKeepsTheTrueSize)
{
    Image image;
    // The 6 x 5 image is stored as 8 x 8, which is four blocks, but the decoded rows must hold 6
    // pixels without padding: 6 x 5 x 3 = 90 bytes.
    ASSERT_TRUE(decode(image, pkm(6, 5, repeated(kEtc1Solid, 4))));
    EXPECT_EQ(image.getWidth(), 6);
    EXPECT_EQ(image.getHeight(), 5);
    EXPECT_EQ(image.getDataLen(), 6 * 5 * 3);
}

TEST(Pkm, TruncatedOrEmptyFilesFail)
{
    Image truncated;
    // An 8 x 8 image needs four blocks and gets three. The second file has a width of 0, which
    // padding leaves at 0.
    EXPECT_FALSE(decode(truncated, pkm(8, 8, repeated(kEtc1Solid, 3))));
    Image empty;
    EXPECT_FALSE(decode(empty, pkm(0, 4, {})));
}

// ---- DDS ----

TEST(Dds, Dxt1SolidBlockDecodesToItsColour)
{
    // Colour 0 pure red (0xF800 -> 248) above colour 1: opaque, index 0 everywhere.
    const Bytes block = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    // A header with a level count of 0 must load just like one that says 1.
    for (uint32_t levels : {0u, 1u}) {
        Image image;
        ASSERT_TRUE(decode(image, dds("DXT1", 4, 4, levels, block)));
        EXPECT_EQ(image.getFileType(), Format::S3TC);
        EXPECT_EQ(image.getRenderFormat(), PF::RGBA8888);
        EXPECT_EQ(image.getNumberOfMipmaps(), 1);
        ASSERT_EQ(image.getDataLen(), 64);
        // Red is 31 in five bits and is shifted left by three, 31 x 8 = 248, not stretched to 255.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(image.getData()[i * 4], 248) << i;
        EXPECT_EQ(image.getData()[3], 255);
    }
}

TEST(Dds, Dxt1MipChainBelowFourPixelsStaysZero)
{
    const Bytes block = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    Image image;
    // Each level has a red block in the file, yet the 2 x 2 and 1 x 1 levels are expected to stay
    // zero. Their space still counts: 64 + 16 + 4 = 84 bytes.
    ASSERT_TRUE(decode(image, dds("DXT1", 4, 4, 3, repeated(block, 3))));
    ASSERT_EQ(image.getNumberOfMipmaps(), 3);
    EXPECT_EQ(image.getDataLen(), 84);
    EXPECT_EQ(image.getMipmaps()[0].len, 64);
    EXPECT_EQ(levelBytes(image, 1), Bytes(16, 0));
    EXPECT_EQ(levelBytes(image, 2), Bytes(4, 0));
}

TEST(Dds, Dxt5AlphaBlock)
{
    // Alpha 0 = 200, alpha 1 = 100; 3-bit codes from bit 16: pixel 0 code 1, pixel 1 code 2 ((6 x 200 + 100) / 7
    // = 185), pixel 2 code 0. Colour 0xFFFF expands to (248, 255, 248).
    const Bytes block = {200, 100, 0x11, 0x00, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    Image image;
    ASSERT_TRUE(decode(image, dds("DXT5", 4, 4, 1, block)));
    // The byte 0x11 holds code 1 in its lowest three bits and code 2 in the next three. Alpha 0 is
    // larger than alpha 1, which selects the mode with six blended values, hence the sevenths.
    EXPECT_EQ(image.getData()[0 * 4 + 3], 100);
    EXPECT_EQ(image.getData()[1 * 4 + 3], 185);
    EXPECT_EQ(image.getData()[2 * 4 + 3], 200);
    EXPECT_EQ(image.getData()[2 * 4 + 0], 248);
    EXPECT_EQ(image.getData()[2 * 4 + 1], 255);
}

TEST(Dds, TruncatedOrCorruptHeadersFail)
{
    struct Case {
        const char* name;
        Bytes file;
    };
    Bytes shortHeader = dds("DXT1", 4, 4, 1, {});
    shortHeader.resize(127);
    // The DXT5 file needs four blocks of 16 bytes and has three. In the huge size case, rounding
    // 0xFFFFFFFF up to whole blocks in 32 bits wraps (adding 3 gives 2), and the level would seem
    // to need no data.
    const Case cases[] = {
        {"blocks missing", dds("DXT5", 8, 8, 1, Bytes(16 * 3, 0))},
        {"header cut", shortHeader},
        {"seventeen levels", dds("DXT1", 4, 4, 17, Bytes(8 * 17, 0))},
        {"huge size", dds("DXT1", 0xFFFFFFFFu, 0xFFFFFFFFu, 1, Bytes(8, 0))},
    };
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(decode(image, c.file)) << c.name;
    }
}

// ---- KTX ----

TEST(Ktx, AtcRgbaWithoutGpuSupportIsDecoded)
{
    // Explicit alpha 0xA for pixel 0 (170); ATC colour 0 = 0x001F -> (248, 4, 0).
    const Bytes block = {0x0A, 0, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};
    Image image;
    ASSERT_TRUE(decode(image, ktx(0x8C93, 4, 4, {block, Bytes(16, 0), Bytes(16, 0)})));
    EXPECT_EQ(image.getFileType(), Format::ATITC);
    EXPECT_EQ(image.getRenderFormat(), PF::RGBA8888);
    ASSERT_EQ(image.getNumberOfMipmaps(), 3);
    EXPECT_EQ(image.getDataLen(), 84);
    const unsigned char* pixel = image.getData();
    EXPECT_EQ((std::array<int, 4>{pixel[0], pixel[1], pixel[2], pixel[3]}), (std::array<int, 4>{248, 4, 0, 170}));
    // Byte 7 is the alpha of pixel 1, whose 4-bit value is 0; pixel 0 has 0xA, widened to 0xAA =
    // 170.
    EXPECT_EQ(image.getData()[7], 0);
}

TEST(Ktx, TruncatedOrCorruptHeadersFail)
{
    struct Case {
        const char* name;
        Bytes file;
    };
    Bytes blocksCut = ktx(0x8C92, 8, 8, {Bytes(32, 0)});
    // The level's length word still says 32, but one of those bytes is gone.
    blocksCut.resize(blocksCut.size() - 1);
    Bytes keyValuePastEnd = ktx(0x8C92, 4, 4, {Bytes(8, 0)});
    // Added to the 64-byte header in 32 bits this wraps to 48, a position inside the file.
    putLE32(keyValuePastEnd, 60, 0xFFFFFFF0u);
    Bytes headerCut = ktx(0x8C92, 4, 4, {});
    headerCut.resize(63);
    const Case cases[] = {
        {"blocks cut", blocksCut},
        {"key/value past the end", keyValuePastEnd},
        {"header cut", headerCut},
        {"seventeen levels", ktx(0x8C92, 1, 1, std::vector<Bytes>(17, Bytes(8, 0)))},
    };
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(decode(image, c.file)) << c.name;
    }
}

// ---- DDS and KTX headers that ask for more than the file holds ----

// Refused before any buffer is made: the image is left without data.
TEST(BlockContainers, DamagedHeadersAreRefusedBeforeAllocating)
{
    struct Case {
        const char* name;
        Bytes file;
    };
    // A side of 16384 is 2^14, so a full chain has 15 levels. One DXT1 level of this size needs
    // 128 MiB of blocks and decodes to 1 GiB, which makes an allocation ahead of the length check
    // costly.
    constexpr uint32_t kSide = 16384;
    const Case cases[] = {
        {"dds unknown format", dds("ABCD", 4, 4, 1, Bytes(16, 0))},
        {"dds no format", dds("\0\0\0\0", kSide, kSide, 15, Bytes(54, 0))},
        {"dds 16384 squared in 182 bytes", dds("DXT1", kSide, kSide, 1, Bytes(54, 0))},
        {"dds 16384 squared with 15 levels", dds("DXT5", kSide, kSide, 15, {})},
        {"dds one level short", dds("DXT1", 8, 8, 2, Bytes(8 * 4, 0))},
        {"ktx unknown format", ktx(0x1234, 4, 4, {Bytes(8, 0)})},
        {"ktx 16384 squared", ktx(0x8C92, kSide, kSide, {Bytes(8, 0)})},
        {"ktx 16384 by 4 with 15 levels", ktx(0x87EE, kSide, 4, std::vector<Bytes>(15, Bytes(16, 0)))},
    };
    for (const Case& c : cases) {
        bqtest::CaptureStdout out;
        Image image;
        EXPECT_FALSE(decode(image, c.file)) << c.name;
        EXPECT_EQ(image.getData(), nullptr) << c.name;
        // A refusal must also leave a trace in the log, so a silent false counts as a failure.
        EXPECT_NE(out.finish().find("Image: "), std::string::npos) << c.name << ": refused without a log line";
    }
}

TEST(BlockContainers, WholeChainsStillDecode)
{
    // The check walks the same chain as the decoder: a file holding exactly its levels passes.
    const Bytes block = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    Image chain;
    ASSERT_TRUE(decode(chain, dds("DXT1", 8, 8, 4, repeated(block, 6))));
    EXPECT_EQ(chain.getNumberOfMipmaps(), 4);
    EXPECT_EQ(chain.getDataLen(), 8 * 8 * 4 + 4 * 4 * 4 + 2 * 2 * 4 + 4);
    EXPECT_EQ(chain.getData()[0], 248);
}

// ---- TGA ----

TEST(Tga, UncompressedRowsComeBottomFirstWithRedAndBlueSwapped)
{
    // Stored B, G, R; file rows 0 and 1.
    const Bytes pixels = {1, 2, 3, 4, 5, 6, /* row 1 */ 7, 8, 9, 10, 11, 12};
    const Bytes asStored = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10};
    const Bytes reversed = {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4};
    // Rows flagged as top first come out reversed and the others keep their file order, so the
    // decoded image starts with its bottom row either way.
    for (bool topLeft : {false, true}) {
        Image image;
        ASSERT_TRUE(decode(image, tga(2, 2, 2, 24, topLeft, pixels))) << topLeft;
        EXPECT_EQ(image.getFileType(), Format::TGA);
        EXPECT_EQ(image.getRenderFormat(), PF::RGB888);
        EXPECT_FALSE(image.hasPremultipliedAlpha());
        EXPECT_EQ(Bytes(image.getData(), image.getData() + image.getDataLen()), topLeft ? reversed : asStored);
    }
}

TEST(Tga, FormatsByTypeAndDepth)
{
    struct Case {
        int type;
        int depth;
        PF format;
    };
    const Case cases[] = {{2, 32, PF::RGBA8888}, {2, 16, PF::RGB5A1}, {3, 8, PF::I8}, {10, 24, PF::RGB888}};
    for (const Case& c : cases) {
        const int bytes = c.depth / 8;
        // Type 10 is run-length coded, so its pixel needs a packet byte in front: 0x80 means
        // repeat, with a count of 0 + 1 = 1.
        Bytes pixels = c.type == 10 ? Bytes{0x80} : Bytes{};
        for (int i = 0; i < bytes; ++i) pixels.push_back(static_cast<unsigned char>(i + 1));
        Image image;
        ASSERT_TRUE(decode(image, tga(c.type, 1, 1, c.depth, false, pixels))) << c.type << "/" << c.depth;
        EXPECT_EQ(image.getRenderFormat(), c.format);
        EXPECT_EQ(image.getDataLen(), bytes);
    }
    Image grey16;
    // Sixteen bits are accepted for type 2 above but not for grey type 3.
    EXPECT_FALSE(decode(grey16, tga(3, 1, 1, 16, false, {1, 2})));
}

TEST(Tga, RunLengthPacketsRepeatAndCopy)
{
    // A repeat packet of 3 pixels, then a raw packet of 2; 32-bit B, G, R, A.
    const Bytes packets = {0x82, 1, 2, 3, 4, 0x01, 5, 6, 7, 8, 9, 10, 11, 12};
    // The top bit of a packet byte marks a repeat and the low seven bits hold the count less one:
    // 0x82 gives 3 pixels and 0x01 gives 2 raw ones, which fill the width of 5. Red and blue
    // change places while alpha stays last.
    Image image;
    ASSERT_TRUE(decode(image, tga(10, 5, 1, 32, false, packets)));
    const Bytes expected = {3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12};
    EXPECT_EQ(Bytes(image.getData(), image.getData() + image.getDataLen()), expected);
}

TEST(Tga, RunLengthCutShortStillLoadsWithBlankPixels)
{
    // A raw packet promising 4 pixels holds one and a half.
    const Bytes packets = {0x03, 1, 2, 3, 4, 5, 6};
    // The six bytes hold pixel 0 and half of pixel 1. The half is dropped and the remaining pixels
    // stay zero, but the load still succeeds.
    Image image;
    ASSERT_TRUE(decode(image, tga(10, 4, 1, 32, false, packets)));
    const Bytes expected = {3, 2, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(image.getData(), image.getData() + image.getDataLen()), expected);
}

TEST(Tga, StatusForUnusableFiles)
{
    struct Case {
        const char* name;
        Bytes file;
        int status;
    };
    // A run-length packet covers at most 128 pixels, in 5 bytes at 32 bits. So 256 pixels need at
    // least two packets, 10 bytes, and that case passes with exactly this much; 4096 x 4096 would
    // need 655360 bytes and has 5. The depth 255 case supplies 31 bytes per pixel, so that its
    // length is not what fails.
    const Case cases[] = {
        {"colour mapped", tga(1, 1, 1, 8, false, {0}), engine::TGA_ERROR_COLOUR_MAPPED},
        {"type 11", tga(11, 1, 1, 8, false, {0}), engine::TGA_ERROR_TYPE},
        {"pixels short", tga(2, 2, 2, 32, false, Bytes(15, 0)), engine::TGA_ERROR_SHORT_DATA},
        {"header short", Bytes(17, 0), engine::TGA_ERROR_MEMORY},
        {"negative width", tga(2, -2, 2, 32, false, Bytes(16, 0)), engine::TGA_ERROR_MEMORY},
        {"huge run-length", tga(10, 0x7FFF, 0x7FFF, 32, false, {0x80, 1, 2, 3, 4}), engine::TGA_ERROR_MEMORY},
        // Refused before the pixels are allocated: depth and length come first.
        {"depth 255", tga(2, 2, 2, 255, false, Bytes(4 * 31, 0)), engine::TGA_ERROR_TYPE},
        {"grey depth 16", tga(3, 1, 1, 16, false, {1, 2}), engine::TGA_ERROR_TYPE},
        {"run-length far too short", tga(10, 4096, 4096, 32, false, {0x80, 1, 2, 3, 4}), engine::TGA_ERROR_SHORT_DATA},
        {"run-length at best packing", tga(10, 256, 1, 8 * 4, false, {0xFF, 1, 2, 3, 4, 0xFF, 1, 2, 3, 4}),
         engine::TGA_OK},
        {"fits", tga(2, 2, 2, 32, false, Bytes(16, 0)), engine::TGA_OK},
    };
    for (const Case& c : cases) {
        // The caller owns the record. One is returned for unusable files too, with the reason in
        // its status, so a null result has to be ruled out before the status is read.
        const std::unique_ptr<engine::ImageTGA> record(
            engine::tgaLoadBuffer(c.file.data(), static_cast<int64_t>(c.file.size())));
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->status, c.status) << c.name;
        Image image;
        // Image must accept exactly those files whose record says TGA_OK.
        EXPECT_EQ(decode(image, c.file), c.status == engine::TGA_OK) << c.name;
    }
    // Without a buffer there is no record at all, unlike the short header above, which gives one
    // with an error status.
    EXPECT_EQ(engine::tgaLoadBuffer(nullptr, 0), nullptr);
}

// ---- device formats ----

TEST(ImageContainers, DeviceFormatFallsBackWithoutGpuSupport)
{
    // Compressed formats map to the layouts that the decoding tests above expect, RGBA8888 for
    // PVRTC and RGB888 for ETC; an uncompressed format is returned unchanged.
    EXPECT_EQ(Image::getDevicePixelFormat(PF::PVRTC4A), PF::RGBA8888);
    EXPECT_EQ(Image::getDevicePixelFormat(PF::PVRTC2), PF::RGBA8888);
    EXPECT_EQ(Image::getDevicePixelFormat(PF::ETC), PF::RGB888);
    EXPECT_EQ(Image::getDevicePixelFormat(PF::RGB565), PF::RGB565);
}

} // namespace
