// Decoding of PNG, JPEG, TIFF and WebP files (and their ENZ or gzip wrapping) into engine::Image pixels.
#include "engine/foundation/Image.h"

#include "engine/foundation/ImageDecoderLibraries.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/TextureDecoders.h"
#include "engine/foundation/TimingTrace.h"

#include "engine/foundation/Data.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/ZipUtils.h"

#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include <png.h>

namespace engine {

// The stream procedures of Image are written with int64_t and uint64_t but handed to libtiff under
// its own typedefs; a libtiff with other widths stops the build here.
static_assert(std::is_same<tmsize_t, int64_t>::value && std::is_same<toff_t, uint64_t>::value,
              "the TIFF procedures are declared with 64-bit sizes and offsets");

// One flag for the whole process, not one per image.
bool Image::_PVRHaveAlphaPremultiplied = false;

namespace {

const unsigned char kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Takes 64-bit values so that unsigned sizes from the libraries are compared at their real value:
// 4294967295 does not wrap to -1.
bool sizeIsAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= Image::MAX_IMAGE_SIDE && height <= Image::MAX_IMAGE_SIDE;
}

// The length comes from strlen, so a signature containing a zero byte cannot be tested with this.
// The size test comes before the comparison: "WEBP" at 8 needs at least 12 bytes.
bool startsWith(const unsigned char* data, int64_t dataLen, int64_t at, const char* text)
{
    const size_t length = std::strlen(text);
    return dataLen >= at + static_cast<int64_t>(length) && std::memcmp(data + at, text, length) == 0;
}

// The ENZ unwrapper deciphers in place, so it works on a copy: the caller's bytes stay as they were.
int64_t inflateENZCopy(const unsigned char* data, int64_t dataLen, unsigned char** out)
{
    *out = nullptr;
    auto* copy = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(dataLen)));
    if (!copy) return 0;
    std::memcpy(copy, data, static_cast<size_t>(dataLen));
    const int32_t length = ZipUtils::inflateENZBuffer(copy, dataLen, out);
    std::free(copy);
    // Errors and empty results both become 0. The output pointer is passed on as the unwrapper
    // left it, and initWithImageData frees it on either outcome.
    return length > 0 ? length : 0;
}

// libpng's errors end the decoding silently; warnings are dropped.
void pngError(png_structp png, png_const_charp)
{
    // Lands at the setjmp in initWithPngData; libpng does not allow its error handler to return.
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Expands every PNG to 8-bit samples of gray, gray-alpha, RGB or RGBA; answers the interlace passes.
int setPngTransforms(png_structp png, png_infop info)
{
    int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    // The local depth is raised along with the expansion, so the packing branch below is not taken
    // for gray images as well.
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
        bitDepth = 8;
    }
    // Transparency given as a tRNS chunk becomes a real alpha channel, so RGB turns into RGBA and
    // gray into gray-alpha.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) {
        png_set_strip_16(png);
    } else if (bitDepth < 8) {
        png_set_packing(png);
    }
    // Has to be requested before the info is updated. The answer is 1 for a plain image and 7 for
    // an interlaced one.
    const int passes = png_set_interlace_handling(png);
    // From here on the info structure describes the converted rows, which is why the caller reads
    // color type, channels and row size only after this function.
    png_read_update_info(png, info);
    return passes;
}

// Expects the color type after the transforms, when palettes have become RGB. An unlisted type
// keeps the current format.
Texture2D::PixelFormat pngRenderFormat(int colorType, Texture2D::PixelFormat current)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return Texture2D::PixelFormat::I8;
    case PNG_COLOR_TYPE_RGB: return Texture2D::PixelFormat::RGB888;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return Texture2D::PixelFormat::AI88;
    case PNG_COLOR_TYPE_RGB_ALPHA: return Texture2D::PixelFormat::RGBA8888;
    default: return current;
    }
}

// The libjpeg part must stay the first member: the library knows only its address, and
// jpegErrorExit casts that address back to this struct to reach the jump buffer.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// libjpeg's warnings are dropped, like its errors.
void jpegSilentMessage(j_common_ptr) {}

// libtiff's messages for this stream are dropped; answering 1 keeps them from the global handlers.
int tiffSilentHandler(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

TIFF* openTiffStream(const TiffFunctions& lib, void* source, TIFFReadWriteProc read, TIFFReadWriteProc write,
                     TIFFSeekProc seek, TIFFCloseProc close, TIFFSizeProc size, TIFFMapFileProc map,
                     TIFFUnmapFileProc unmap)
{
    TIFFOpenOptions* options = lib.TIFFOpenOptionsAlloc();
    // Without options the stream is still opened, but its messages then go to the global handlers.
    if (options) {
        lib.TIFFOpenOptionsSetErrorHandlerExtR(options, tiffSilentHandler, nullptr);
        lib.TIFFOpenOptionsSetWarningHandlerExtR(options, tiffSilentHandler, nullptr);
    }
    // The file name is only a label; the bytes come from the source through the procedures.
    TIFF* tiff =
        lib.TIFFClientOpenExt("file.tif", "r", source, read, write, seek, close, size, map, unmap, options);
    lib.TIFFOpenOptionsFree(options);
    return tiff;
}

} // namespace

Image::Image() = default;

Image::~Image()
{
    // Each branch matches its allocation: mipmap levels are released with delete[], the single
    // pixel block from malloc with free. The level count is capped so the loop stays within
    // MIPMAP_MAX entries.
    if (_unpack) {
        const int levels = _numberOfMipmaps < MIPMAP_MAX ? _numberOfMipmaps : MIPMAP_MAX;
        for (int i = 0; i < levels; ++i) delete[] _mipmaps[i].address;
    } else {
        std::free(_data);
    }
}

bool Image::initWithImageFile(const std::string& path)
{
    return initWithFullPath(FileUtils::getInstance()->fullPathForFilename(path));
}

bool Image::initWithFullPath(const std::string& fullPath)
{
    _filePath = fullPath;
    // Lives until the function returns, so the span covers reading the file as well as decoding
    // it.
    const TimingTrace::Span span("decode", fullPath);
    const Data data = FileUtils::getInstance()->getDataFromFile(_filePath);
    if (data.isNull()) return false;
    return initWithImageData(data.getBytes(), data.getSize());
}

bool Image::initWithFullPathHeader(const std::string& fullPath)
{
    _filePath = fullPath;
    const Data data = FileUtils::getInstance()->getDataFromFile(_filePath);
    // Detection runs on the file's raw bytes, so a PNG inside an ENZ or gzip wrapping is refused
    // here. The file is read whole, but no pixels are allocated.
    if (data.isNull() || detectFormat(data.getBytes(), data.getSize()) != Format::PNG) return false;
    _fileType = Format::PNG;
    return initWithPngData(data.getBytes(), data.getSize(), false);
}

bool Image::initWithImageData(const unsigned char* data, int64_t dataLen)
{
    if (!data || dataLen < 1) return false;
    unsigned char* unwrapped = nullptr;
    int64_t unwrappedLen = 0;
    if (ZipUtils::isENZBuffer(data, dataLen)) {
        unwrappedLen = inflateENZCopy(data, dataLen, &unwrapped);
    } else if (ZipUtils::isGZipBuffer(data, dataLen)) {
        // Inflating only reads its input, whatever its signature says.
        unwrappedLen = ZipUtils::inflateMemory(const_cast<unsigned char*>(data), dataLen, &unwrapped);
    } else {
        return initWithDetectedData(data, dataLen);
    }
    // Goes to the detection step rather than back to this method, so only one layer of wrapping is
    // opened.
    const bool ok = unwrapped && unwrappedLen > 0 && initWithDetectedData(unwrapped, unwrappedLen);
    // Runs on success and failure alike. A decoder must therefore have copied whatever it keeps,
    // as no pointer into these bytes may outlive this line.
    std::free(unwrapped);
    return ok;
}

bool Image::initWithDetectedData(const unsigned char* data, int64_t dataLen)
{
    // Set before decoding, so the type remains known even when the decoder fails.
    _fileType = detectFormat(data, dataLen);
    switch (_fileType) {
    case Format::JPG: return initWithJpgData(data, dataLen);
    case Format::PNG: return initWithPngData(data, dataLen);
    case Format::TIFF: return initWithTiffData(data, dataLen);
    case Format::WEBP: return initWithWebpData(data, dataLen);
    // Takes the PVR, ETC, S3TC and ATITC containers and also data whose format was not recognised.
    default: return initWithTextureContainerData(data, dataLen);
    }
}

bool Image::initWithRawData(const unsigned char* data, int64_t dataLen, int width, int height, int, bool preMulti)
{
    if (!data || !sizeIsAllowed(width, height)) return false;
    // The cast makes the product 64-bit. An image of 2 x 3 pixels needs 24 bytes; longer input is
    // accepted and its tail ignored, since the copy uses the allocated length.
    const int64_t needed = static_cast<int64_t>(width) * height * 4;
    if (dataLen < needed) {
        log("Image: raw data of %lld bytes is shorter than %d x %d pixels", static_cast<long long>(dataLen), width,
            height);
        return false;
    }
    if (!allocatePixels(width, height, 4)) return false;
    std::memcpy(_data, data, static_cast<size_t>(_dataLen));
    _width = width;
    _height = height;
    _hasPremultipliedAlpha = preMulti;
    _renderFormat = Texture2D::PixelFormat::RGBA8888;
    return true;
}

bool Image::isCompressed() const
{
    const auto& table = Texture2D::getPixelFormatInfoMap();
    const auto row = table.find(_renderFormat);
    // A format missing from the table counts as uncompressed.
    return row != table.end() && row->second.compressed;
}

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied)
{
    _PVRHaveAlphaPremultiplied = haveAlphaPremultiplied;
}

Image::Format Image::detectFormat(const unsigned char* data, int64_t dataLen) const
{
    // The first match wins, and each test requires enough bytes for what it reads.
    if (dataLen >= 9 && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0) return Format::PNG;
    if (dataLen >= 5 && data[0] == 0xFF && data[1] == 0xD8) return Format::JPG;
    if (isTiff(data, dataLen)) return Format::TIFF;
    if (isWebp(data, dataLen)) return Format::WEBP;
    if (dataLen >= 52 && (startsWith(data, dataLen, 44, "PVR!") || startsWith(data, dataLen, 0, "PVR\x03")))
        return Format::PVR;
    // The validity check receives no length, so the 16 bytes must be ensured before the call.
    if (dataLen >= 16 && etc1PkmIsValid(data)) return Format::ETC;
    if (startsWith(data, dataLen, 0, "DDS")) return Format::S3TC;
    if (startsWith(data, dataLen, 1, "KTX")) return Format::ATITC;
    return Format::UNKNOWN;
}

bool Image::isTiff(const unsigned char* data, int64_t dataLen) const
{
    if (dataLen < 5) return false;
    // Compares four bytes explicitly, because these signatures contain a zero byte at which
    // startsWith would stop. "II" marks little-endian files, "MM" big-endian ones.
    return std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0;
}

bool Image::isWebp(const unsigned char* data, int64_t dataLen) const
{
    // Bytes 4 to 7, between the two marks, hold the RIFF length and are not examined.
    return dataLen >= 13 && startsWith(data, dataLen, 0, "RIFF") && startsWith(data, dataLen, 8, "WEBP");
}

bool Image::allocatePixels(int64_t width, int64_t height, int bytesPerPixel)
{
    // Checking the sides first bounds the product computed next.
    if (!sizeIsAllowed(width, height)) return false;
    const int64_t length = width * height * bytesPerPixel;
    auto* pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length)));
    if (!pixels) return false;
    // The old block is released only once the new one exists, so a failed allocation leaves the
    // previous pixels in place. The new block is uninitialised and belongs to the image.
    std::free(_data);
    _data = pixels;
    _dataLen = length;
    return true;
}

void Image::premultiplyAlpha()
{
    // Needs the width and height set and four bytes per pixel with alpha last.
    const int64_t pixels = static_cast<int64_t>(_width) * _height;
    for (int64_t i = 0; i < pixels; ++i) {
        unsigned char* pixel = _data + i * 4;
        // Adding 1 lets a shift stand in for a division by 255. Alpha 255 gives 256 and leaves a
        // channel unchanged, alpha 0 turns 255 into 0, and alpha 128 turns 200 into 200 * 129 >> 8
        // = 100.
        const unsigned alpha = pixel[3] + 1u;
        for (int channel = 0; channel < 3; ++channel)
            pixel[channel] = static_cast<unsigned char>((pixel[channel] * alpha) >> 8);
    }
    _hasPremultipliedAlpha = true;
}

// libpng leaves this function by longjmp on any error: no object with a destructor may live in it,
// and nothing set after setjmp is read after the jump.
bool Image::initWithPngData(const unsigned char* data, int64_t dataLen, bool pixels)
{
    if (dataLen < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // The read callback works on this local through a pointer, so it has to exist as long as the
    // reading goes on.
    ImageSource source{data, dataLen, 0};
    if (setjmp(png_jmpbuf(png))) {
        // Pixels allocated before the error stay in _data; the next allocation or the destructor
        // frees them.
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, pngReadCallback);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Raised as a libpng error so that it shares the cleanup after setjmp.
    if (!sizeIsAllowed(width, height)) png_error(png, "image too large");
    const int passes = setPngTransforms(png, info);
    // Read after the transforms: a palette image with transparency counts as RGB with alpha by
    // now.
    const int colorType = png_get_color_type(png, info);
    const size_t rowbytes = png_get_rowbytes(png, info);
    // The buffer is sized as width * height * channels while rows are placed by rowbytes, so the
    // two must agree: 10 RGBA pixels have to take exactly 40 bytes.
    if (rowbytes != size_t{width} * png_get_channels(png, info)) png_error(png, "unexpected row size");
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = pngRenderFormat(colorType, _renderFormat);
    if (!pixels) {
        // What premultiplying the pixels would have set.
        _hasPremultipliedAlpha = colorType == PNG_COLOR_TYPE_RGB_ALPHA;
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }
    if (!allocatePixels(width, height, png_get_channels(png, info))) png_error(png, "no memory");
    // Each pass visits the same rows again and libpng merges the new pixels into those of earlier
    // passes, so the rows must stay in place between passes.
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 row = 0; row < height; ++row) png_read_row(png, _data + row * rowbytes, nullptr);
    }
    // An error in the data after the pixels still jumps to the cleanup and fails the image.
    png_read_end(png, nullptr);
    if (colorType == PNG_COLOR_TYPE_RGB_ALPHA) premultiplyAlpha();
    png_destroy_read_struct(&png, &info, nullptr);
    return _data != nullptr;
}

void Image::pngReadCallback(png_struct_def* png, unsigned char* out, size_t length)
{
    auto* source = static_cast<ImageSource*>(png_get_io_ptr(png));
    // The offset never passes the size, so the difference is not negative. A request beyond the
    // end does not come back from png_error, and the copy is not reached.
    if (length > static_cast<uint64_t>(source->size - source->offset)) png_error(png, "pngReaderCallback failed");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += static_cast<int64_t>(length);
}

// libjpeg leaves this function by longjmp on any error: no object with a destructor may live in it.
bool Image::initWithJpgData(const unsigned char* data, int64_t dataLen)
{
    const JpegFunctions* const lib = ImageDecoderLibraries::jpeg();
    if (lib == nullptr) return false;
    // Zeroed so that destroying it after an early error finds nothing to release.
    jpeg_decompress_struct cinfo{};
    JpegErrorManager error{};
    // Installed before the decompressor is created, because creation itself can report an error.
    cinfo.err = lib->jpeg_std_error(&error.pub);
    error.pub.error_exit = jpegErrorExit;
    error.pub.output_message = jpegSilentMessage;
    if (setjmp(error.jump)) {
        lib->jpeg_destroy_decompress(&cinfo);
        return false;
    }
    lib->jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    lib->jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(dataLen));
    lib->jpeg_read_header(&cinfo, TRUE);
    // Grayscale keeps one byte per pixel; other color spaces are requested as RGB, and a
    // conversion libjpeg cannot do ends in jpegErrorExit.
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
        _renderFormat = Texture2D::PixelFormat::I8;
    } else {
        cinfo.out_color_space = JCS_RGB;
        _renderFormat = Texture2D::PixelFormat::RGB888;
    }
    // Needs the output color space chosen above, which decides the components per pixel. It gives
    // the final size before decompression starts, so the buffer can be allocated first.
    lib->jpeg_calc_output_dimensions(&cinfo);
    const int64_t rowStride = int64_t{cinfo.output_width} * cinfo.output_components;
    if (!sizeIsAllowed(cinfo.output_width, cinfo.output_height) ||
        !allocatePixels(cinfo.output_width, cinfo.output_height, cinfo.output_components)) {
        lib->jpeg_destroy_decompress(&cinfo);
        return false;
    }
    lib->jpeg_start_decompress(&cinfo);
    _width = static_cast<int>(cinfo.output_width);
    _height = static_cast<int>(cinfo.output_height);
    // Reading a line advances output_scanline, which both picks the next row and ends the loop.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = _data + cinfo.output_scanline * rowStride;
        lib->jpeg_read_scanlines(&cinfo, &row, 1);
    }
    lib->jpeg_destroy_decompress(&cinfo);
    return true;
}

void Image::jpegErrorExit(jpeg_common_struct* info)
{
    // Returns to the setjmp in initWithJpgData, as libjpeg does not expect error_exit to return.
    longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

bool Image::initWithTiffData(const unsigned char* data, int64_t dataLen)
{
    const TiffFunctions* const lib = ImageDecoderLibraries::tiff();
    if (lib == nullptr) return false;
    ImageSource source{data, dataLen, 0};
    TIFF* tiff = openTiffStream(*lib, &source, tiffReadProc, tiffWriteProc, tiffSeekProc, tiffCloseProc,
                                tiffSizeProc, tiffMapProc, tiffUnmapProc);
    if (!tiff) return false;
    // Both start at 0, so a file without one of these tags is refused by allocatePixels.
    uint32_t width = 0;
    uint32_t height = 0;
    lib->TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    lib->TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    bool ok = false;
    if (allocatePixels(width, height, 4)) {
        _renderFormat = Texture2D::PixelFormat::RGBA8888;
        _width = static_cast<int>(width);
        _height = static_cast<int>(height);
        // The raster's 32-bit words hold R, G, B, A in memory order on this little-endian platform, so
        // it is read straight into the pixel buffer.
        auto* raster = reinterpret_cast<uint32_t*>(_data);
        // The top-left orientation puts the top row first in memory. The final 0 asks libtiff to
        // carry on past read errors instead of stopping at the first one.
        ok = lib->TIFFReadRGBAImageOriented(tiff, width, height, raster, ORIENTATION_TOPLEFT, 0) != 0;
        // libtiff delivers colors already multiplied by alpha, so no call to premultiplyAlpha
        // follows.
        _hasPremultipliedAlpha = ok;
    }
    lib->TIFFClose(tiff);
    return ok;
}

int64_t Image::tiffReadProc(void* handle, void* buffer, int64_t size)
{
    auto* source = static_cast<ImageSource*>(handle);
    // There are no partial reads: with 10 bytes left, a request for 12 returns 0 and leaves the
    // offset alone.
    if (size <= 0 || size > source->size - source->offset) return 0;
    std::memcpy(buffer, source->data + source->offset, static_cast<size_t>(size));
    source->offset += size;
    return size;
}

int64_t Image::tiffWriteProc(void*, void*, int64_t)
{
    // The stream is opened for reading, so nothing is ever taken.
    return 0;
}

// Positions run from 0 to the size inclusive; anything else is refused and leaves the offset alone.
uint64_t Image::tiffSeekProc(void* handle, uint64_t offset, int whence)
{
    auto* source = static_cast<ImageSource*>(handle);
    // A whence other than SEEK_CUR or SEEK_END counts from the start.
    int64_t base = 0;
    if (whence == SEEK_CUR) base = source->offset;
    if (whence == SEEK_END) base = source->size;
    int64_t target = 0;
    // The cast restores negative offsets that arrive as huge unsigned values: -4 from the end of
    // 100 bytes leads to 96.
    if (__builtin_add_overflow(base, static_cast<int64_t>(offset), &target) || target < 0 ||
        target > source->size)
        return static_cast<uint64_t>(-1);
    source->offset = target;
    return static_cast<uint64_t>(target);
}

int Image::tiffCloseProc(void*)
{
    // Nothing to release, since the source belongs to initWithTiffData.
    return 0;
}

uint64_t Image::tiffSizeProc(void* handle)
{
    return static_cast<uint64_t>(static_cast<ImageSource*>(handle)->size);
}

int Image::tiffMapProc(void*, void**, uint64_t*)
{
    // Answering 0 says that the data cannot be mapped, so libtiff uses the read procedure.
    return 0;
}

void Image::tiffUnmapProc(void*, void*, uint64_t) {}

bool Image::initWithWebpData(const unsigned char* data, int64_t dataLen)
{
    const WebPFunctions* const lib = ImageDecoderLibraries::webp();
    if (lib == nullptr) return false;
    WebPDecoderConfig config;
    // Fails when the library's decoder interface does not match the headers this was built with.
    if (!lib->WebPInitDecoderConfigInternal(&config, WEBP_DECODER_ABI_VERSION)) return false;
    if (lib->WebPGetFeaturesInternal(data, static_cast<size_t>(dataLen), &config.input, WEBP_DECODER_ABI_VERSION) !=
        VP8_STATUS_OK) {
        return false;
    }
    const bool alpha = config.input.has_alpha != 0;
    const int bytesPerPixel = alpha ? 4 : 3;
    if (!allocatePixels(config.input.width, config.input.height, bytesPerPixel)) return false;
    _width = config.input.width;
    _height = config.input.height;
    _renderFormat = alpha ? Texture2D::PixelFormat::RGBA8888 : Texture2D::PixelFormat::RGB888;
    _hasPremultipliedAlpha = alpha;
    // MODE_rgbA is the premultiplied RGBA layout, which agrees with the flag set above.
    config.output.colorspace = alpha ? MODE_rgbA : MODE_RGB;
    // The decoder writes straight into _data and does not own it, so WebPFreeDecBuffer below
    // leaves the pixels alone.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = _data;
    // Rows are tightly packed: 10 pixels without alpha take 30 bytes.
    config.output.u.RGBA.stride = _width * bytesPerPixel;
    config.output.u.RGBA.size = static_cast<size_t>(_dataLen);
    const bool ok = lib->WebPDecode(data, static_cast<size_t>(dataLen), &config) == VP8_STATUS_OK;
    lib->WebPFreeDecBuffer(&config.output);
    if (!ok) {
        std::free(_data);
        // Cleared after the free so that the destructor or a later allocation does not free the
        // block again.
        _data = nullptr;
        _dataLen = 0;
    }
    return ok;
}

} // namespace engine
