/*
 * Pins Texture2D's pixel format enum, its table of GL upload parameters and its default alpha
 * format to literal values. The enum numbers come first, because the table tests build keys by
 * casting plain integers to the enum. The table is then checked twice, once for which formats have
 * a row and once for what the rows hold. No GL context is set up: the table and the default format
 * are static and are read without one.
 */
#include "engine/renderer/Texture2D.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

using engine::Texture2D;
using PF = Texture2D::PixelFormat;

TEST(PixelFormatEnum, NumericValuesAreFixed)
{
    const struct { PF format; int32_t value; } cases[] = {
        {PF::NONE, -1},    {PF::AUTO, 0},     {PF::BGRA8888, 1}, {PF::RGBA8888, 2},
        {PF::RGB888, 3},   {PF::RGB565, 4},   {PF::A8, 5},       {PF::I8, 6},
        {PF::AI88, 7},     {PF::RGBA4444, 8}, {PF::RGB5A1, 9},   {PF::PVRTC4, 10},
        {PF::PVRTC4A, 11}, {PF::PVRTC2, 12},  {PF::PVRTC2A, 13}, {PF::ETC, 14},
        {PF::S3TC_DXT1, 15}, {PF::S3TC_DXT3, 16}, {PF::S3TC_DXT5, 17}, {PF::ATC_RGB, 18},
        {PF::ATC_EXPLICIT_ALPHA, 19}, {PF::ATC_INTERPOLATED_ALPHA, 20},
    };
    for (const auto& c : cases) EXPECT_EQ(static_cast<int32_t>(c.format), c.value);
    // The enum is stored in exactly 4 bytes, so a change of its underlying type fails here even if
    // the values stay the same.
    EXPECT_EQ(sizeof(PF), 4u);
}

TEST(PixelFormatInfoMap, HoldsExactlyTheThirteenTextureFormats)
{
    const auto& table = Texture2D::getPixelFormatInfoMap();
    EXPECT_EQ(table.size(), 13u);
    for (int value = 1; value <= 13; ++value) EXPECT_EQ(table.count(static_cast<PF>(value)), 1u) << value;
    // NONE, AUTO, ETC and the S3TC and ATC formats have no row, so code that looks a format up
    // must cope with a miss.
    for (int value : {-1, 0, 14, 15, 16, 17, 18, 19, 20})
        EXPECT_EQ(table.count(static_cast<PF>(value)), 0u) << value;
}

TEST(PixelFormatInfoMap, RowsCarryTheirGLParameters)
{
    // Becomes the largest GLenum. Compressed rows carry it as format and type, since a compressed
    // upload takes an internal format alone.
    const GLenum none = static_cast<GLenum>(-1);
    // bpp counts bits, so RGB565 at 16 takes 2 bytes per pixel. The alpha flag doesn't follow from
    // the channels alone: A8 has it false, AI88 true.
    const struct {
        PF format;
        GLenum internalFormat, format2, type;
        int bpp;
        bool compressed, alpha;
    } rows[] = {
        {PF::BGRA8888, 0x80E1, 0x80E1, GL_UNSIGNED_BYTE, 32, false, true},
        {PF::RGBA8888, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true},
        {PF::RGBA4444, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true},
        {PF::RGB5A1, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true},
        {PF::RGB565, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false},
        {PF::RGB888, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false},
        {PF::A8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false},
        {PF::I8, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false},
        {PF::AI88, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true},
        {PF::PVRTC2, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, none, none, 2, true, false},
        {PF::PVRTC2A, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, none, none, 2, true, true},
        {PF::PVRTC4, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, none, none, 4, true, false},
        {PF::PVRTC4A, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, none, none, 4, true, true},
    };
    const auto& table = Texture2D::getPixelFormatInfoMap();
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.format));
        const auto found = table.find(row.format);
        // Must stop the test on a miss, as the next line dereferences the iterator.
        ASSERT_NE(found, table.end());
        const Texture2D::PixelFormatInfo& info = found->second;
        EXPECT_EQ(info.internalFormat, row.internalFormat);
        EXPECT_EQ(info.format, row.format2);
        EXPECT_EQ(info.type, row.type);
        EXPECT_EQ(info.bpp, row.bpp);
        EXPECT_EQ(info.compressed, row.compressed);
        EXPECT_EQ(info.alpha, row.alpha);
    }
}

TEST(PixelFormatDefaultAlpha, IsAutoUntilSet)
{
    // Holds while nothing else in the process has set the default, because the value is static and
    // outlives a test.
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PF::AUTO);
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PF::RGBA4444);
    Texture2D::setDefaultAlphaPixelFormat(PF::RGB565);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PF::RGB565);
}

} // namespace
