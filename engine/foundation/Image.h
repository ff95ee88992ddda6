// engine::Image: the bytes of an image file decoded into pixels in memory, ready to become a texture.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/renderer/Texture2D.h"

#include <cstdint>
#include <string>

// The codec libraries' own structures, named by the library callbacks below.
struct png_struct_def;
struct jpeg_common_struct;

namespace engine {

struct ImageTGA;

// Capacity of an image's list of mipmap levels.
constexpr int MIPMAP_MAX = 16;

class Image : public Ref {
public:
    // File type found from the leading bytes (9 is never produced).
    enum class Format : int {
        JPG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,
        S3TC = 6,
        ATITC = 7,
        TGA = 8,
        UNKNOWN = 10,
    };

    // Largest width or height any decoder accepts: the largest texture size worth allowing. Headers
    // claiming more are refused before anything is allocated, which bounds a decoded buffer to 1 GiB.
    static constexpr int MAX_IMAGE_SIDE = 16384;

    Image();
    ~Image() override;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Resolves the name through the file utilities, reads the whole file and decodes it.
    [[nodiscard]] bool initWithImageFile(const std::string& path);
    // The same for a path that is already full (the texture loader thread uses this one).
    [[nodiscard]] bool initWithFullPath(const std::string& fullPath);
    // What decoding the file would give but the pixels: its size, render format and premultiplied flag, with
    // no data. Only plain PNG files tell that from their header; false for anything else.
    [[nodiscard]] bool initWithFullPathHeader(const std::string& fullPath);
    // Unwraps ENZ or gzip, detects the type and decodes; the caller keeps the bytes, which are not changed.
    [[nodiscard]] bool initWithImageData(const unsigned char* data, int64_t dataLen);
    // Copies width x height RGBA8888 pixels; a dataLen shorter than that is refused. bitsPerComponent is not used.
    [[nodiscard]] bool initWithRawData(const unsigned char* data, int64_t dataLen, int width, int height,
                                       int bitsPerComponent, bool preMulti);

    // The compressed flag of the render format in the pixel-format table; false for formats without a row.
    bool isCompressed() const;

    // Whether PVR version 2 files hold premultiplied colour; set once at start-up from the configuration.
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);
    // PVRTC and ETC become the plain format they are decoded to when the GPU cannot take them.
    static Texture2D::PixelFormat getDevicePixelFormat(Texture2D::PixelFormat format);
    // How one PVR level is stored and whether it must be decoded in software (defined by the PVR readers).
    struct PvrLevelLayout;

    unsigned char* getData() const { return _data; }
    int64_t getDataLen() const { return _dataLen; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    bool isUnpack() const { return _unpack; }
    Format getFileType() const { return _fileType; }
    Texture2D::PixelFormat getRenderFormat() const { return _renderFormat; }
    const MipmapInfo* getMipmaps() const { return _mipmaps; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }

protected:
    // A read position over a caller's bytes for the libraries' read callbacks.
    struct ImageSource {
        const unsigned char* data;
        int64_t size;
        int64_t offset;
    };

    Format detectFormat(const unsigned char* data, int64_t dataLen) const;
    bool isTiff(const unsigned char* data, int64_t dataLen) const;
    bool isWebp(const unsigned char* data, int64_t dataLen) const;

    bool initWithDetectedData(const unsigned char* data, int64_t dataLen);
    // Without pixels only the header is read: the size, format and premultiplied flag are set, the data not.
    bool initWithPngData(const unsigned char* data, int64_t dataLen, bool pixels = true);
    bool initWithJpgData(const unsigned char* data, int64_t dataLen);
    bool initWithTiffData(const unsigned char* data, int64_t dataLen);
    bool initWithWebpData(const unsigned char* data, int64_t dataLen);
    // Where PVR, PKM, DDS, KTX and unrecognised (tried as TGA) files go.
    bool initWithTextureContainerData(const unsigned char* data, int64_t dataLen);

    // Texture containers; each refuses headers whose sizes, counts or lengths do not fit the data.
    bool initWithPVRData(const unsigned char* data, int64_t dataLen);
    bool initWithPVRv2Data(const unsigned char* data, int64_t dataLen);
    bool initWithPVRv3Data(const unsigned char* data, int64_t dataLen);
    bool initWithETCData(const unsigned char* data, int64_t dataLen);
    bool initWithS3TCData(const unsigned char* data, int64_t dataLen);
    bool initWithATITCData(const unsigned char* data, int64_t dataLen);
    // Takes the record's pixel buffer on success; releases it on failure.
    bool initWithTGAData(ImageTGA* tga);

    // Records or decodes one PVR level at dataOffset; packetLength is the packed bytes it takes.
    bool addPvrLevel(int level, const PvrLevelLayout& layout, int width, int height, int64_t dataOffset,
                     int64_t dataLimit, int64_t* packetLength);
    bool decodePvrLevel(int level, const PvrLevelLayout& layout, int width, int height, int64_t dataOffset);
    // After the level walk: decoded levels replace the packed copy. On failure: levels released.
    void finishPvrLevels();
    void discardPvrLevels();
    // Fills the decoded DDS or KTX levels into one buffer; false when the blocks pass the end of the data.
    bool decodeBlockLevels(const unsigned char* blocks, int64_t blocksLen, int kind, int blockBytes,
                           int levelGap, bool atc);

    // Multiplies R, G and B of RGBA8888 data by alpha as (c * (a + 1)) >> 8 and sets the flag.
    void premultiplyAlpha();
    // Checks the size against MAX_IMAGE_SIDE, then mallocs _data of width x height x bytesPerPixel.
    bool allocatePixels(int64_t width, int64_t height, int bytesPerPixel);

    static void pngReadCallback(png_struct_def* png, unsigned char* out, size_t length);
    static void jpegErrorExit(jpeg_common_struct* info);

    static int64_t tiffReadProc(void* handle, void* buffer, int64_t size);
    static int64_t tiffWriteProc(void* handle, void* buffer, int64_t size);
    static uint64_t tiffSeekProc(void* handle, uint64_t offset, int whence);
    static int tiffCloseProc(void* handle);
    static uint64_t tiffSizeProc(void* handle);
    static int tiffMapProc(void* handle, void** base, uint64_t* size);
    static void tiffUnmapProc(void* handle, void* base, uint64_t size);

    unsigned char* _data = nullptr;
    int64_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    bool _unpack = false;
    Format _fileType = Format::UNKNOWN;
    Texture2D::PixelFormat _renderFormat = Texture2D::PixelFormat::NONE;
    MipmapInfo _mipmaps[MIPMAP_MAX];
    int _numberOfMipmaps = 0;
    bool _hasPremultipliedAlpha = false;
    std::string _filePath;

    static bool _PVRHaveAlphaPremultiplied;
};

} // namespace engine
