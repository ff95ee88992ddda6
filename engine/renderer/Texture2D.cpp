// engine::Texture2D: uploads, parameters, nine-patch insets and the alpha companion.
#include "engine/renderer/Texture2D.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Image.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/RenderBackend.h"
#include "engine/platform/Device.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/TextureRegistry.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {

// Null for a format the table does not list, which the init and update methods answer with false.
const Texture2D::PixelFormatInfo* findFormatInfo(Texture2D::PixelFormat format)
{
    const auto& table = Texture2D::getPixelFormatInfoMap();
    const auto found = table.find(format);
    return found == table.end() ? nullptr : &found->second;
}

// A coarse gate: support for one compression family lets every compressed format through. One that
// the driver does not take then shows up as a GL error in uploadLevels.
bool compressedTexturesSupported()
{
    const Configuration* config = Configuration::getInstance();
    return config->supportsPVRTC() || config->supportsETC() || config->supportsS3TC() || config->supportsATITC();
}

// Row bytes in 64 bits: bpp x width overflows 32 bits for very wide textures.
int64_t rowBytes(const Texture2D::PixelFormatInfo& info, int width)
{
    return static_cast<int64_t>(info.bpp) * width / 8;
}

// GL rounds each row up to the alignment, so it has to divide the packed row size. At 24 bits and
// 10 pixels a row is 30 bytes, which gives 2; an alignment of 4 would make GL step 32 bytes and
// skew the picture. Several levels share one setting while their row sizes differ, so they take 1,
// which suits any row.
GLint unpackAlignment(const Texture2D::PixelFormatInfo& info, int mipmapsNum, int width)
{
    if (info.compressed || mipmapsNum > 1) return 1;
    const int64_t bytes = rowBytes(info, width);
    if (bytes % 8 == 0) return 8;
    if (bytes % 4 == 0) return 4;
    if (bytes % 2 == 0) return 2;
    return 1;
}

} // namespace

Texture2D::Texture2D() = default;

Texture2D::~Texture2D()
{
    // The companion and the program were retained when set, so each reference is given back here.
    if (_alphaTexture != nullptr) _alphaTexture->release();
    _alphaTexture = nullptr;
    if (_shaderProgram != nullptr) _shaderProgram->release();
    delete _ninePatchInfo;
    if (_name != 0) glDeleteTextures(1, &_name);
    // Also reached by a texture whose init failed and which was therefore not announced through
    // textureCreated.
    BQTextureDebug::getInstance()->textureDeleted(this);
}

std::string Texture2D::getDescription() const
{
    char text[160];
    std::snprintf(text, sizeof(text), "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>",
                  _name, static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh), _maxS, _maxT);
    return text;
}

// Pixel uploads from initWithData and initWithImage end here. The checks run before the first GL
// call, so rejected input leaves an earlier texture as it was; once createGLTexture has run, the
// earlier GL texture is gone even if the upload then fails.
bool Texture2D::initWithMipmaps(MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                                int pixelsHigh)
{
    if (mipmaps == nullptr || mipmapsNum < 1 || pixelsWide <= 0 || pixelsHigh <= 0) return false;
    const PixelFormatInfo* info = findFormatInfo(pixelFormat);
    if (info == nullptr) return false;
    if (info->compressed && !compressedTexturesSupported()) return false;
    if (!levelsAreComplete(mipmaps, mipmapsNum, *info, pixelsWide, pixelsHigh)) return false;

    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment(*info, mipmapsNum, pixelsWide));
    createGLTexture(mipmapsNum);
    // Reading an error also clears it. Without this, an error raised by earlier GL calls would
    // make the first level's check in uploadLevels fail.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        log("OpenGL error 0x%04X in %s %s %d\n", error, "engine/renderer/Texture2D", "initWithMipmaps", 669);
    if (!uploadLevels(mipmaps, mipmapsNum, *info, pixelsWide, pixelsHigh)) return false;

    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    _maxS = 1.0f;
    _maxT = 1.0f;
    // Raw levels do not say whether alpha is premultiplied, so the flag is reset; initWithImage
    // and initWithString set it after this returns, and setting it earlier would be lost.
    _hasPremultipliedAlpha = false;
    // Kept for applyFilterParameters, which later has no level count to choose the minifying
    // filter by.
    _hasMipmaps = mipmapsNum > 1;
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    BQTextureDebug::getInstance()->textureCreated(this);
    return true;
}

// Serves an uncompressed image that has a size but no pixels. GL rejects the glTexSubImage2D of
// updateWithData until a level has been stored.
bool Texture2D::initWithoutPixels(PixelFormat pixelFormat, int pixelsWide, int pixelsHigh)
{
    if (pixelsWide <= 0 || pixelsHigh <= 0 || findFormatInfo(pixelFormat) == nullptr) return false;
    // The name exists and binds; with no level stored it samples as GL's incomplete texture. The rest is what
    // an upload of one level leaves.
    createGLTexture(1);
    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    _maxS = 1.0f;
    _maxT = 1.0f;
    _hasPremultipliedAlpha = false;
    _hasMipmaps = false;
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    BQTextureDebug::getInstance()->textureCreated(this);
    return true;
}

// glTexImage2D is given no buffer length, so a short buffer would be read past its end; this check
// is what prevents that. Compressed levels are only tested for being present, because GL receives
// their length and checks it itself.
bool Texture2D::levelsAreComplete(const MipmapInfo* mipmaps, int mipmapsNum, const PixelFormatInfo& info, int width,
                                  int height)
{
    for (int i = 0; i < mipmapsNum; ++i) {
        if (mipmaps[i].address == nullptr || mipmaps[i].len <= 0) return false;
        // Rows are packed: the alignment chosen always divides the row size.
        if (!info.compressed && mipmaps[i].len < rowBytes(info, width) * height) return false;
        // Each side halves, rounding down, and stops at 1: 100 x 30 goes to 50 x 15, 25 x 7, 12 x
        // 3, 6 x 1, 3 x 1 and 1 x 1. uploadLevels must step in the same way, or the sizes checked
        // here would not be the sizes uploaded.
        width = std::max(width >> 1, 1);
        height = std::max(height >> 1, 1);
    }
    return true;
}

void Texture2D::createGLTexture(int mipmapsNum)
{
    // A second init on the same object would otherwise leak the earlier GL texture.
    if (_name != 0) {
        glDeleteTextures(1, &_name);
        _name = 0;
    }
    RenderBackend::generate(glGenTextures, 1, &_name);
    glActiveTexture(GL_TEXTURE0);
    // The name stays bound to unit 0 on return; uploadLevels binds nothing itself and depends on
    // this.
    glBindTexture(GL_TEXTURE_2D, _name);
    // A mipmap filter on a texture with a single level makes it incomplete in GL, and it would not
    // show its pixels. The level count is passed in because _hasMipmaps is set only after the
    // upload.
    if (mipmapsNum == 1)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    else
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        _antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    // GLES 2 treats a texture whose sides are not powers of two as incomplete unless it clamps on
    // both axes.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

bool Texture2D::uploadLevels(const MipmapInfo* mipmaps, int mipmapsNum, const PixelFormatInfo& info, int width,
                             int height)
{
    for (int i = 0; i < mipmapsNum; ++i) {
        if (info.compressed)
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info.internalFormat, width, height, 0, mipmaps[i].len,
                                   mipmaps[i].address);
        else
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info.internalFormat), width, height, 0, info.format,
                         info.type, mipmaps[i].address);
        // Stops at the first level GL refuses; the levels before it remain stored in the texture.
        if (glGetError() != GL_NO_ERROR) return false;
        width = std::max(width >> 1, 1);
        height = std::max(height >> 1, 1);
    }
    return true;
}

bool Texture2D::initWithData(const void* data, int64_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& /*contentSize*/)
{
    // A level records its length as int; a longer buffer cannot be described.
    if (dataLen > INT_MAX) return false;
    MipmapInfo mipmap;
    // The cast only fits the field's type: the levels are read, not written. A null or empty
    // buffer is turned away by levelsAreComplete.
    mipmap.address = static_cast<unsigned char*>(const_cast<void*>(data));
    mipmap.len = static_cast<int>(dataLen);
    return initWithMipmaps(&mipmap, 1, pixelFormat, pixelsWide, pixelsHigh);
}

bool Texture2D::initWithImage(Image* image)
{
    return initWithImage(image, getDefaultAlphaPixelFormat());
}

bool Texture2D::initWithImage(Image* image, PixelFormat format)
{
    if (image == nullptr) return false;
    const int width = image->getWidth();
    const int height = image->getHeight();
    _filePath = image->getFilePath();
    const int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    // Fails before any GL call, so an oversized image does not cost the object the texture it
    // already has.
    if (width > maxTextureSize || height > maxTextureSize) return false;

    const PixelFormat renderFormat = image->getRenderFormat();
    // NONE and AUTO both mean keeping the format the image was decoded to.
    const PixelFormat requested = (format == PixelFormat::NONE || format == PixelFormat::AUTO) ? renderFormat : format;
    bool uploaded = false;
    if (image->getNumberOfMipmaps() > 1) {
        // The image's own levels are uploaded as they are; the requested format does not apply.
        MipmapInfo levels[MIPMAP_MAX];
        std::copy(image->getMipmaps(), image->getMipmaps() + image->getNumberOfMipmaps(), levels);
        uploaded = initWithMipmaps(levels, image->getNumberOfMipmaps(), renderFormat, width, height);
    } else if (image->getData() == nullptr && !image->isCompressed()) {
        // This case has to come before the conversion branch, which reads the pixels.
        uploaded = initWithoutPixels(convertedFormat(renderFormat, requested), width, height);
    } else if (image->isCompressed()) {
        // Compressed blocks go up in their own format; the requested one is ignored, as it is for
        // images with several levels.
        uploaded = initWithData(image->getData(), image->getDataLen(), renderFormat, width, height, Size());
    } else {
        unsigned char* converted = nullptr;
        int64_t convertedLen = 0;
        const PixelFormat result = convertDataToFormat(image->getData(), image->getDataLen(), renderFormat, requested,
                                                       &converted, &convertedLen);
        uploaded = initWithData(converted, convertedLen, result, width, height, Size());
        // The conversion may hand back the image's own buffer, which is not ours to free. Freeing
        // a new one here is possible because GL has copied the pixels by the time the upload
        // returns.
        if (converted != image->getData()) std::free(converted);
    }
    _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    // A failed upload is a failure: a texture without pixels must not be cached as loaded.
    return uploaded;
}

// Puts the vertical code in the high four bits and the horizontal one in the low four: horizontal
// 1 with vertical 2 gives 0x20 | 0x3 = 0x23. An unknown vertical value yields 0, which
// initWithString takes as failure, while an unknown horizontal value falls back to 0x2.
int Texture2D::textAlignCode(int hAlignment, int vAlignment)
{
    int vertical = 0;
    switch (vAlignment) {
    case 0: vertical = 0x10; break;
    case 1: vertical = 0x30; break;
    case 2: vertical = 0x20; break;
    default: return 0;
    }
    const int horizontal = hAlignment == 0 ? 0x1 : (hAlignment == 1 ? 0x3 : 0x2);
    return vertical | horizontal;
}

bool Texture2D::initWithString(const char* text, const FontDefinition& definition)
{
    if (text == nullptr || text[0] == '\0') return false;
    const int code =
        textAlignCode(static_cast<int>(definition._alignment), static_cast<int>(definition._vertAlignment));
    if (code == 0) return false;
    // The device renders in pixels.
    const float scale = Director::getInstance()->getContentScaleFactor();
    // Scaled in a copy, so the caller's definition keeps its unscaled values.
    FontDefinition scaled = definition;
    // The fraction is dropped: size 15 at a scale of 1.5 is 22.5 and becomes 22.
    scaled._fontSize = static_cast<int>(scale * static_cast<float>(definition._fontSize));
    scaled._dimensions = Size(definition._dimensions.width * scale, definition._dimensions.height * scale);
    scaled._strokeSize = definition._strokeSize * scale;
    scaled._shadowEnabled = false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    Data pixels = Device::getTextureDataForText(text, scaled, static_cast<Device::TextAlign>(code), width, height,
                                                premultiplied);
    if (pixels.isNull()) return false;

    const PixelFormat target = getDefaultAlphaPixelFormat();
    // Starts as the device's own buffer. When no conversion runs, the comparison after the upload
    // then finds the two equal and does not free memory that belongs to `pixels`.
    unsigned char* converted = pixels.getBytes();
    int64_t convertedLen = pixels.getSize();
    PixelFormat format = PixelFormat::RGBA8888;
    if (target != PixelFormat::AUTO && target != PixelFormat::RGBA8888) {
        format = convertDataToFormat(pixels.getBytes(), pixels.getSize(), PixelFormat::RGBA8888, target, &converted,
                                     &convertedLen);
    }
    const bool uploaded = initWithData(converted, convertedLen, format, width, height, Size());
    if (converted != pixels.getBytes()) std::free(converted);
    _hasPremultipliedAlpha = premultiplied;
    return uploaded;
}

// No length or format is passed, so the caller must supply the whole rectangle in the texture's
// current pixel format.
bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height)
{
    if (_name == 0) return false;
    const PixelFormatInfo* info = findFormatInfo(_pixelFormat);
    if (info == nullptr || info->compressed || data == nullptr) return false;
    // Earlier errors belong to someone else; clear them so the check below reports only this upload.
    while (glGetError() != GL_NO_ERROR) {
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _name);
    // Replaces part of level 0 only; smaller levels keep their old picture. A rectangle that
    // reaches outside the texture raises a GL error and the result is false.
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, info->format, info->type, data);
    return glGetError() == GL_NO_ERROR;
}

void Texture2D::setAliasTexParameters()
{
    if (!_antialiasEnabled) return;
    _antialiasEnabled = false;
    applyFilterParameters();
}

void Texture2D::setAntiAliasTexParameters()
{
    if (_antialiasEnabled) return;
    _antialiasEnabled = true;
    applyFilterParameters();
}

void Texture2D::applyFilterParameters()
{
    // Without a GL texture the choice just stays in _antialiasEnabled, and createGLTexture applies
    // it when the texture is made.
    if (_name == 0) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _name);
    GLint minFilter = _antialiasEnabled ? GL_LINEAR : GL_NEAREST;
    if (_hasMipmaps) minFilter = _antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
}

// The size is stored in pixels and divided at each call, so a changed scale factor takes effect at
// once: 200 pixels at a factor of 2 give 100.
Size Texture2D::getContentSize() const
{
    const float scale = Director::getInstance()->getContentScaleFactor();
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

void Texture2D::setGLProgram(GLProgram* program)
{
    // Retaining first matters when the same program is set again: releasing first could destroy it
    // before it is retained.
    if (program != nullptr) program->retain();
    if (_shaderProgram != nullptr) _shaderProgram->release();
    _shaderProgram = program;
}

int Texture2D::getBitsPerPixelForFormat() const
{
    const PixelFormatInfo* info = findFormatInfo(_pixelFormat);
    return info == nullptr ? 0 : info->bpp;
}

void Texture2D::addSpriteFrameCapInset(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    if (_ninePatchInfo == nullptr) _ninePatchInfo = new NinePatchInfo();
    // A null frame sets the texture-wide inset, which getSpriteFrameCapInset returns for frames
    // with no entry of their own.
    if (spriteFrame == nullptr)
        _ninePatchInfo->capInsetSize = capInsets;
    else
        _ninePatchInfo->capInsetMap[spriteFrame] = capInsets;
}

// Once insets exist, the reference points into this texture's own record: a later
// addSpriteFrameCapInset can change what it shows, and it must not outlive the texture.
const Rect& Texture2D::getSpriteFrameCapInset(SpriteFrame* spriteFrame) const
{
    if (_ninePatchInfo == nullptr) return Rect::ZERO;
    const auto found = _ninePatchInfo->capInsetMap.find(spriteFrame);
    return found == _ninePatchInfo->capInsetMap.end() ? _ninePatchInfo->capInsetSize : found->second;
}

void Texture2D::setAlphaTexture(Texture2D* alphaTexture)
{
    // Null is ignored, so a companion can be replaced but not removed through this call.
    if (alphaTexture == nullptr) return;
    alphaTexture->retain();
    if (_alphaTexture != nullptr) _alphaTexture->release();
    _alphaTexture = alphaTexture;
    // A later successful init writes this flag anew, so the companion has to be attached after the
    // texture is loaded.
    _hasPremultipliedAlpha = true;
}

} // namespace engine
