// engine::Texture2D: one GL texture with its size, pixel format, filtering and default shader program.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/foundation/Ref.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

namespace engine {

// One level of a multi-level texture handed to an upload.
struct MipmapInfo {
    unsigned char* address = nullptr;
    int len = 0;
};

struct FontDefinition;
class GLProgram;
class Image;
class SpriteFrame;

class Texture2D : public Ref {
public:
    // Values are fixed: asset and sprite-sheet loaders map format names to them, image readers file codes.
    enum class PixelFormat : int32_t {
        NONE = -1,
        AUTO = 0,
        BGRA8888 = 1,
        RGBA8888 = 2,
        RGB888 = 3,
        RGB565 = 4,
        A8 = 5,
        I8 = 6,
        AI88 = 7,
        RGBA4444 = 8,
        RGB5A1 = 9,
        PVRTC4 = 10,
        PVRTC4A = 11,
        PVRTC2 = 12,
        PVRTC2A = 13,
        ETC = 14,
        S3TC_DXT1 = 15,
        S3TC_DXT3 = 16,
        S3TC_DXT5 = 17,
        ATC_RGB = 18,
        ATC_EXPLICIT_ALPHA = 19,
        ATC_INTERPOLATED_ALPHA = 20,
    };

    // GL parameters of a format a texture can be created in.
    struct PixelFormatInfo {
        GLenum internalFormat;
        GLenum format;
        GLenum type;
        int bpp;
        bool compressed;
        bool alpha;
    };

    using PixelFormatInfoMap = std::map<PixelFormat, PixelFormatInfo>;

    // The fixed table of the 13 formats textures can be made in; other formats have no row.
    static const PixelFormatInfoMap& getPixelFormatInfoMap();

    // Process-wide default format for new textures with alpha; AUTO until set.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();

    // Cap insets of the whole texture and of sprite frames (keyed by identity) cut from it.
    struct NinePatchInfo {
        NinePatchInfo() { capInsetMap.max_load_factor(1.0f); }
        Rect capInsetSize;
        std::unordered_map<SpriteFrame*, Rect> capInsetMap;
    };

    Texture2D();
    ~Texture2D() override;
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    // "<Texture2D | Name = .. | Dimensions = .. x .. | Coordinates = (.., ..)>".
    virtual std::string getDescription() const;

    // The core upload; every other initialiser ends here. Replaces an earlier GL texture.
    [[nodiscard]] bool initWithMipmaps(MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                                       int pixelsHigh);
    // One level from a raw buffer; the content size always equals the pixel size, so contentSize is unused.
    [[nodiscard]] bool initWithData(const void* data, int64_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                                    int pixelsHigh, const Size& contentSize);
    // From a decoded image in the default alpha pixel format.
    [[nodiscard]] bool initWithImage(Image* image);
    // From a decoded image, converted to pixelFormat when that is neither NONE nor AUTO.
    [[nodiscard]] bool initWithImage(Image* image, PixelFormat format);
    // A texture of the size and format with no pixels (an image read from its header only): for runs in which
    // nothing drawn is seen and no pixel is read.
    [[nodiscard]] bool initWithoutPixels(PixelFormat pixelFormat, int pixelsWide, int pixelsHigh);
    // The text rendered by the device's system-font service; false for an empty text or when nothing was
    // rendered.
    [[nodiscard]] bool initWithString(const char* text, const FontDefinition& definition);
    // The device's alignment code for a text box: vertical in the high nibble, horizontal in the low one;
    // 0 for a vertical alignment outside TOP, CENTER and BOTTOM.
    static int textAlignCode(int hAlignment, int vAlignment);

    // Replaces a rectangle of level 0 with pixels in the texture's own format.
    [[nodiscard]] bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    // Nearest-neighbour filtering; does nothing when already aliased.
    void setAliasTexParameters();
    // Linear filtering; does nothing when already antialiased.
    void setAntiAliasTexParameters();

    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    GLuint getName() const { return _name; }
    // The companion alpha texture's GL name; 0 without one.
    GLuint getAlphaTextureName() const { return _alphaTexture == nullptr ? 0 : _alphaTexture->getName(); }
    // In points: the pixel size divided by the director's content scale factor.
    Size getContentSize() const;
    const Size& getContentSizeInPixels() const { return _contentSize; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    // Retains the new program, then releases the old one.
    void setGLProgram(GLProgram* program);
    // Bits per pixel of the texture's own format; 0 for NONE, AUTO and formats without a row.
    int getBitsPerPixelForFormat() const;

    // A null frame sets the whole-texture insets; otherwise the frame's own (replacing an earlier value).
    void addSpriteFrameCapInset(SpriteFrame* spriteFrame, const Rect& capInsets);
    bool isContain9PatchInfo() const { return _ninePatchInfo != nullptr; }
    // The frame's insets, else the whole-texture insets; Rect::ZERO when no insets were ever added.
    const Rect& getSpriteFrameCapInset(SpriteFrame* spriteFrame) const;

    // Attaches (retained) the texture holding the alpha of a colour-only texture; marks this one premultiplied.
    void setAlphaTexture(Texture2D* alphaTexture);

    // Converts a pixel buffer between uncompressed formats. Returns the format of *outData: the input buffer
    // itself (not copied) when no conversion applies, else a malloc'd buffer the caller frees.
    // The format convertDataToFormat gives pixels of originFormat asked for format (short of running out of
    // memory).
    static PixelFormat convertedFormat(PixelFormat originFormat, PixelFormat format);
    static PixelFormat convertDataToFormat(const unsigned char* data, int64_t dataLen, PixelFormat originFormat,
                                           PixelFormat format, unsigned char** outData, int64_t* outDataLen);

protected:
    friend class Texture2DTestAccess;

    // Per-source dispatch of convertDataToFormat; a target without a rule returns the input unchanged.
    static PixelFormat convertI8ToFormat(const unsigned char* data, int64_t dataLen, PixelFormat format,
                                         unsigned char** outData, int64_t* outDataLen);
    static PixelFormat convertAI88ToFormat(const unsigned char* data, int64_t dataLen, PixelFormat format,
                                           unsigned char** outData, int64_t* outDataLen);
    static PixelFormat convertRGB888ToFormat(const unsigned char* data, int64_t dataLen, PixelFormat format,
                                             unsigned char** outData, int64_t* outDataLen);
    static PixelFormat convertRGBA8888ToFormat(const unsigned char* data, int64_t dataLen, PixelFormat format,
                                               unsigned char** outData, int64_t* outDataLen);

    // Single-purpose loops over whole source pixels; outData has room for the converted pixels.
    static void convertRGB888ToRGB565(const unsigned char* data, int64_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToRGB565(const unsigned char* data, int64_t dataLen, unsigned char* outData);
    static void convertRGB888ToA8(const unsigned char* data, int64_t dataLen, unsigned char* outData);
    static void convertRGB888ToI8(const unsigned char* data, int64_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToI8(const unsigned char* data, int64_t dataLen, unsigned char* outData);
    static void convertRGB888ToAI88(const unsigned char* data, int64_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToAI88(const unsigned char* data, int64_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGBA4444(const unsigned char* data, int64_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToRGBA4444(const unsigned char* data, int64_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGB5A1(const unsigned char* data, int64_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToRGB5A1(const unsigned char* data, int64_t dataLen, unsigned char* outData);

    // Rejects what GL would read past the end of: null or short uncompressed levels.
    static bool levelsAreComplete(const MipmapInfo* mipmaps, int mipmapsNum, const PixelFormatInfo& info, int width,
                                  int height);
    // Generates and binds a fresh GL name (deleting the old one) and sets filtering and wrapping.
    void createGLTexture(int mipmapsNum);
    // Uploads every level; false at the first GL error.
    bool uploadLevels(const MipmapInfo* mipmaps, int mipmapsNum, const PixelFormatInfo& info, int width, int height);
    // Binds the texture on unit 0 and sets both filters for the current antialias mode.
    void applyFilterParameters();

    PixelFormat _pixelFormat = PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    GLuint _name = 0;
    GLfloat _maxS = 0.0f;
    GLfloat _maxT = 0.0f;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    GLProgram* _shaderProgram = nullptr;
    bool _antialiasEnabled = true;
    NinePatchInfo* _ninePatchInfo = nullptr;
    std::string _filePath;
    Texture2D* _alphaTexture = nullptr;
};

} // namespace engine
