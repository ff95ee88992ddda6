// The pixel-format table and the default alpha pixel format of engine::Texture2D.
#include "engine/renderer/Texture2D.h"

#include <GLES2/gl2ext.h>

namespace engine {

namespace {

// Compressed formats take no separate format and type.
constexpr GLenum kNoGLEnum = static_cast<GLenum>(-1);

// The last flag marks formats that carry alpha beside colour or luminance, which is why A8 has it
// clear.
Texture2D::PixelFormatInfoMap buildPixelFormatInfoMap()
{
    using PF = Texture2D::PixelFormat;
    // Sizes are in bits per pixel, not bytes: 64 x 64 pixels take 64 * 64 * 16 / 8 = 8192 bytes in
    // RGB565 and 1024 in PVRTC2.
    return {
        {PF::BGRA8888, {GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 32, false, true}},
        {PF::RGBA8888, {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true}},
        {PF::RGBA4444, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true}},
        {PF::RGB5A1, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true}},
        {PF::RGB565, {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false}},
        {PF::RGB888, {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false}},
        {PF::A8, {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false}},
        {PF::I8, {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false}},
        {PF::AI88, {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true}},
        {PF::PVRTC2, {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kNoGLEnum, kNoGLEnum, 2, true, false}},
        {PF::PVRTC2A, {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kNoGLEnum, kNoGLEnum, 2, true, true}},
        {PF::PVRTC4, {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kNoGLEnum, kNoGLEnum, 4, true, false}},
        {PF::PVRTC4A, {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kNoGLEnum, kNoGLEnum, 4, true, true}},
    };
}

// One setting for the whole process, AUTO until it is changed. It has no lock, so threads must not
// set it while others read it.
Texture2D::PixelFormat g_defaultAlphaPixelFormat = Texture2D::PixelFormat::AUTO;

} // namespace

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap()
{
    // Built on the first call; the language runs this initialisation once even if several threads
    // arrive together. Callers share the one table by reference.
    static const PixelFormatInfoMap table = buildPixelFormatInfoMap();
    return table;
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format)
{
    // Stored unchecked, AUTO included; the table is not consulted.
    g_defaultAlphaPixelFormat = format;
}

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat()
{
    return g_defaultAlphaPixelFormat;
}

} // namespace engine
