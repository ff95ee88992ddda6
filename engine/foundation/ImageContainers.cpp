// Readers of the texture containers PVR (versions 2 and 3), PKM, DDS, KTX and TGA for engine::Image.
#include "engine/foundation/Image.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/ImageTGA.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/TextureDecoders.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>

namespace engine {

using PF = Texture2D::PixelFormat;

namespace {

// Both PVR versions use this same header length. Each PVR reader checks the file against it first,
// so the later subtraction of it from dataLen cannot go negative.
constexpr int64_t kPvrHeaderSize = 52;
constexpr int64_t kDdsHeaderSize = 128;
constexpr int64_t kKtxHeaderSize = 64;
constexpr uint32_t kPvr3Version = 0x03525650;
constexpr uint32_t kAtcRgb = 0x8C92;
constexpr uint32_t kAtcExplicitAlpha = 0x8C93;
constexpr uint32_t kAtcInterpolatedAlpha = 0x87EE;

// PVR version 3 formats named by a small number.
constexpr uint64_t kPvr3Pvrtc2Rgb = 0;
constexpr uint64_t kPvr3Pvrtc2Rgba = 1;
constexpr uint64_t kPvr3Pvrtc4Rgb = 2;
constexpr uint64_t kPvr3Pvrtc4Rgba = 3;
constexpr uint64_t kPvr3Etc1 = 6;
// Version 3 formats above the small numbers spell the layout out: the low four bytes are channel
// letters, the high four their bit counts. RGB565 in the map below is 0x0005060500626772, which
// read from the lowest byte is r, g, b, 0 and then 5, 6, 5, 0.
constexpr uint64_t kPvr3Bgra8888 = 0x0808080861726762ULL;

// PVR version 2 pixel type codes with their own handling.
constexpr int kPvr2Pvrtc2 = 24;
constexpr int kPvr2Pvrtc4 = 25;
constexpr int kPvr2Bgra8888 = 26;

// Codes 24 and 25 map to the alpha variants of PVRTC, since the version 2 code by itself does not
// tell opaque data from data with alpha. A code without a row makes the version 2 reader refuse
// the file.
const std::map<int, PF> v2PixelFormatMap = {
    {16, PF::RGBA4444}, {17, PF::RGB5A1}, {18, PF::RGBA8888}, {19, PF::RGB565},   {21, PF::RGB888}, {22, PF::I8},
    {23, PF::AI88},     {24, PF::PVRTC2A}, {25, PF::PVRTC4A}, {26, PF::BGRA8888}, {27, PF::A8},
};

const std::map<uint64_t, PF> v3PixelFormatMap = {
    {kPvr3Pvrtc2Rgb, PF::PVRTC2},         {kPvr3Pvrtc2Rgba, PF::PVRTC2A},       {kPvr3Pvrtc4Rgb, PF::PVRTC4},
    {kPvr3Pvrtc4Rgba, PF::PVRTC4A},       {kPvr3Etc1, PF::ETC},                 {kPvr3Bgra8888, PF::BGRA8888},
    {0x0808080861626772ULL, PF::RGBA8888}, {0x0404040461626772ULL, PF::RGBA4444}, {0x0105050561626772ULL, PF::RGB5A1},
    {0x0005060500626772ULL, PF::RGB565},  {0x0008080800626772ULL, PF::RGB888},  {0x0000000800000061ULL, PF::A8},
    {0x000000080000006CULL, PF::I8},      {0x000008080000616CULL, PF::AI88},
};

// Assembles the value byte by byte, so it needs neither an aligned pointer nor a little-endian
// host: bytes 50 56 52 03 give 0x03525650. The casts come before the shifts because a byte
// promoted to int could be shifted into the sign bit. The caller must have checked that four bytes
// are there.
uint32_t readLE32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint64_t readLE64(const unsigned char* p)
{
    return static_cast<uint64_t>(readLE32(p)) | static_cast<uint64_t>(readLE32(p + 4)) << 32;
}

// A power of two has one bit set, so clearing its lowest bit leaves nothing: 8 & 7 is 0, while 12
// & 11 is 8. Zero would pass that test and is excluded first.
bool isPowerOfTwo(uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// Header sizes come from the file: anything above the largest texture side is refused before allocating.
bool sidesFit(const char* container, uint32_t width, uint32_t height)
{
    // The comparison is made unsigned, before the readers cast to int, so a header value such as
    // 0xFFFFFFFF is refused instead of turning negative. Zero passes here; the PVR and PKM readers
    // test for it themselves.
    if (width <= static_cast<uint32_t>(Image::MAX_IMAGE_SIDE) && height <= static_cast<uint32_t>(Image::MAX_IMAGE_SIDE))
        return true;
    log("Image: %s size %u x %u is too large", container, width, height);
    return false;
}

// The most a block-compressed file may decode to: one image of the largest side, in RGBA.
constexpr int64_t kMaxDecodedBytes = static_cast<int64_t>(Image::MAX_IMAGE_SIDE) * Image::MAX_IMAGE_SIDE * 4;

// Keeps level indexes inside the fixed _mipmaps array for the readers that take the count from the
// header. PVR version 2 has no such check here and tests the limit as it walks the data.
bool levelCountFits(const char* container, uint32_t levels)
{
    if (levels <= static_cast<uint32_t>(MIPMAP_MAX)) return true;
    log("Image: %s has %u mipmap levels, more than %d", container, levels, MIPMAP_MAX);
    return false;
}

// The device format of a file format and its row of the pixel-format table; null when there is none.
const Texture2D::PixelFormatInfo* deviceFormatInfo(PF format, PF* device)
{
    *device = Image::getDevicePixelFormat(format);
    // The row looked up is that of the device format, not of the file's format. For PVRTC that
    // must be decoded in software it therefore describes RGBA8888, and its bits per pixel say
    // nothing about the packed data.
    const auto& table = Texture2D::getPixelFormatInfoMap();
    const auto row = table.find(*device);
    return row == table.end() ? nullptr : &row->second;
}

unsigned char* copyBytes(const unsigned char* data, int64_t length)
{
    // At least one byte is requested because malloc(0) may return null, and callers take null to
    // mean that memory ran out. The copy belongs to the caller and is released with free.
    auto* copy = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length > 0 ? length : 1)));
    if (copy && length > 0) std::memcpy(copy, data, static_cast<size_t>(length));
    return copy;
}

// Adds up the RGBA8888 bytes of a mipmap chain. A side that has reached zero counts as 1 while the
// other is still larger, and the walk ends after 1 x 1 even if more levels are declared. A 4 x 2
// image with 3 levels takes 32 + 8 + 4 = 44 bytes. decodeBlockLevels allocates this amount, so its
// own walk must halve the sides in the same way.
int64_t decodedLevelsSize(int width, int height, int levels)
{
    int64_t total = 0;
    for (int level = 0; level < levels && (width || height); ++level) {
        const int w = std::max(width, 1);
        const int h = std::max(height, 1);
        total += static_cast<int64_t>(w) * h * 4;
        width = w >> 1;
        height = h >> 1;
    }
    return total;
}

// Sides are rounded up to whole 4 x 4 blocks, so a partly covered block still counts in full: 5 x
// 5 with 8-byte blocks is 2 * 2 * 8 = 32 bytes.
int64_t blockLevelSize(int width, int height, int blockBytes)
{
    return static_cast<int64_t>((width + 3) / 4) * ((height + 3) / 4) * blockBytes;
}

// Before anything is allocated: the blocks every level reads lie inside the file and what they decode to
// stays under the limit, so a small file can never ask for a large buffer.
bool blockLevelsFit(const char* container, int width, int height, int levels, int64_t blocksLen, int kind,
                    int blockBytes, int levelGap)
{
    const int64_t decoded = decodedLevelsSize(width, height, levels);
    // The limit covers the whole chain, not just the first level. A 16384 x 16384 image reaches it
    // with level 0 alone, so the same image with a second level is refused.
    if (decoded > kMaxDecodedBytes) {
        log("Image: %s of %d x %d with %d levels decodes to more than %lld bytes", container, width, height, levels,
            static_cast<long long>(kMaxDecodedBytes));
        return false;
    }
    int64_t offset = 0;
    for (int level = 0; level < levels && (width || height); ++level) {
        width = std::max(width, 1);
        height = std::max(height, 1);
        // The offset is tested first because the gap added after the previous level may already
        // have carried it past the end. What the decoder reads and what the level occupies are
        // computed separately: the first guards the access, the second finds the next level.
        if (offset > blocksLen || blockDecodeReadSize(width, height, kind) > blocksLen - offset) {
            log("Image: %s level %d passes the end of the file", container, level);
            return false;
        }
        offset += blockLevelSize(width, height, blockBytes) + levelGap;
        width >>= 1;
        height >>= 1;
    }
    return true;
}

// Compares exactly four bytes, as the code in the header has no terminating zero. The result 0
// means an unknown format, and the DDS reader refuses the file on it.
int ddsKind(const unsigned char* fourCC)
{
    if (std::memcmp(fourCC, "DXT5", 4) == 0) return TEXTURE_DECODE_INTERPOLATED_ALPHA;
    if (std::memcmp(fourCC, "DXT3", 4) == 0) return TEXTURE_DECODE_EXPLICIT_ALPHA;
    if (std::memcmp(fourCC, "DXT1", 4) == 0) return TEXTURE_DECODE_OPAQUE;
    return 0;
}

int atcKind(uint32_t internalFormat)
{
    switch (internalFormat) {
    case kAtcInterpolatedAlpha: return TEXTURE_DECODE_INTERPOLATED_ALPHA;
    case kAtcExplicitAlpha: return TEXTURE_DECODE_EXPLICIT_ALPHA;
    case kAtcRgb: return TEXTURE_DECODE_OPAQUE;
    default: return 0;
    }
}

// The two alpha formats store 8 bytes of alpha beside 8 bytes of colour in a block; the opaque one
// has the colour alone. A result of 0 is how the KTX reader recognises a foreign format, so a
// format added here also needs its case in atcKind and atcFormat.
int atcBlockBytes(uint32_t internalFormat)
{
    if (internalFormat == kAtcInterpolatedAlpha || internalFormat == kAtcExplicitAlpha) return 16;
    return internalFormat == kAtcRgb ? 8 : 0;
}

PF atcFormat(uint32_t internalFormat)
{
    switch (internalFormat) {
    case kAtcInterpolatedAlpha: return PF::ATC_INTERPOLATED_ALPHA;
    case kAtcExplicitAlpha: return PF::ATC_EXPLICIT_ALPHA;
    case kAtcRgb: return PF::ATC_RGB;
    default: return PF::NONE;
    }
}

// Must be asked before the version 3 reader calls at() on the map, which throws for a missing key.
// BGRA8888 has a row too, so it is tested first: there the GPU decides, not the map.
bool pvr3FormatIsAccepted(uint64_t format)
{
    if (format == kPvr3Bgra8888) return Configuration::getInstance()->supportsBGRA8888();
    return v3PixelFormatMap.count(format) != 0;
}

} // namespace

// How a PVR level is stored: its block shape, the bits per pixel of the packed data and its decoding.
struct Image::PvrLevelLayout {
    // None leaves the packed bytes as they are for the GPU, and Refuse makes addPvrLevel fail
    // because there is no software conversion. The other values select a software decoder.
    enum class Decode { None, Pvrtc2, Pvrtc4, Etc1, Refuse };
    Decode decode = Decode::None;
    int blockWidth = 1;
    int blockHeight = 1;
    int bitsPerPixel = 0;
};

namespace {

using Layout = Image::PvrLevelLayout;

Layout pvrtcLayout(bool twoBit, int tableBpp)
{
    const bool gpu = Configuration::getInstance()->supportsPVRTC();
    const auto decode = twoBit ? Layout::Decode::Pvrtc2 : Layout::Decode::Pvrtc4;
    const int packedBpp = twoBit ? 2 : 4;
    // Without GPU support the table row describes the decoded RGBA8888, so the packed size must
    // come from the format itself, 2 or 4 bits per pixel. Blocks are 8 x 4 or 4 x 4 pixels, which
    // makes both 8 bytes: 8 * 4 * 2 / 8 and 4 * 4 * 4 / 8.
    return {gpu ? Layout::Decode::None : decode, twoBit ? 8 : 4, 4, gpu ? tableBpp : packedBpp};
}

Layout pvr2Layout(int code, int bpp)
{
    switch (code) {
    case kPvr2Bgra8888:
        // Version 2 finds out about missing BGRA8888 support through the layout, whereas version 3
        // turns such files away in pvr3FormatIsAccepted.
        return {Configuration::getInstance()->supportsBGRA8888() ? Layout::Decode::None : Layout::Decode::Refuse, 1,
                1, bpp};
    case kPvr2Pvrtc4: return pvrtcLayout(false, bpp);
    case kPvr2Pvrtc2: return pvrtcLayout(true, bpp);
    default: return {Layout::Decode::None, 1, 1, bpp};
    }
}

Layout pvr3Layout(uint64_t format, int bpp)
{
    if (format == kPvr3Pvrtc2Rgb || format == kPvr3Pvrtc2Rgba) return pvrtcLayout(true, bpp);
    if (format == kPvr3Pvrtc4Rgb || format == kPvr3Pvrtc4Rgba) return pvrtcLayout(false, bpp);
    if (format == kPvr3Etc1 && !Configuration::getInstance()->supportsETC()) return {Layout::Decode::Etc1, 4, 4, 4};
    return {Layout::Decode::None, 1, 1, bpp};
}

} // namespace

// The replacements match what the software decoders write: four bytes per pixel for PVRTC, three
// for ETC. The layout functions ask the same configuration questions, and both answers must agree
// or the render format would not describe the pixels.
PF Image::getDevicePixelFormat(PF format)
{
    const Configuration* config = Configuration::getInstance();
    switch (format) {
    case PF::PVRTC4:
    case PF::PVRTC4A:
    case PF::PVRTC2:
    case PF::PVRTC2A: return config->supportsPVRTC() ? format : PF::RGBA8888;
    case PF::ETC: return config->supportsETC() ? format : PF::RGB888;
    default: return format;
    }
}

bool Image::initWithTextureContainerData(const unsigned char* data, int64_t dataLen)
{
    switch (_fileType) {
    case Format::PVR: return initWithPVRData(data, dataLen);
    case Format::ETC: return initWithETCData(data, dataLen);
    case Format::S3TC: return initWithS3TCData(data, dataLen);
    case Format::ATITC: return initWithATITCData(data, dataLen);
    default: break;
    }
    // TGA files have no signature at their start, so they are tried last, for data no other type
    // claimed. The unique_ptr releases the record itself; its pixel buffer changes hands
    // separately in initWithTGAData.
    const std::unique_ptr<ImageTGA> tga(tgaLoadBuffer(data, dataLen));
    return tga && tga->status == TGA_OK && initWithTGAData(tga.get());
}

bool Image::initWithPVRData(const unsigned char* data, int64_t dataLen)
{
    // The versions carry their marks in different places, "PVR!" at byte 44 for version 2 and a
    // number at byte 0 for version 3. In a version 3 header byte 44 starts the level count, where
    // those letters would be far above MIPMAP_MAX.
    return initWithPVRv2Data(data, dataLen) || initWithPVRv3Data(data, dataLen);
}

bool Image::initWithPVRv2Data(const unsigned char* data, int64_t dataLen)
{
    if (dataLen < kPvrHeaderSize || std::memcmp(data + 44, "PVR!", 4) != 0) return false;
    // The version 2 reader takes this from the start-up setting; version 3 files state it in their
    // flags.
    _hasPremultipliedAlpha = _PVRHaveAlphaPremultiplied;
    const uint32_t height = readLE32(data + 4);
    const uint32_t width = readLE32(data + 8);
    const int code = data[16];
    const uint32_t packedLength = readLE32(data + 20);
    if (!Configuration::getInstance()->supportsNPOT() && (!isPowerOfTwo(width) || !isPowerOfTwo(height)))
        return false;
    const auto known = v2PixelFormatMap.find(code);
    if (known == v2PixelFormatMap.end()) return false;
    PF device = PF::NONE;
    const Texture2D::PixelFormatInfo* info = deviceFormatInfo(known->second, &device);
    if (!info || width == 0 || height == 0 || !sidesFit("PVR", width, height)) return false;
    // Compared as 64-bit values, so a length close to 4 GiB cannot wrap. The level walk below
    // relies on this bound to stay inside the copied bytes.
    if (packedLength > dataLen - kPvrHeaderSize) {
        log("Image: PVR data length %u passes the end of the file", packedLength);
        return false;
    }
    _renderFormat = device;
    _numberOfMipmaps = 0;
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _dataLen = dataLen - kPvrHeaderSize;
    // The caller keeps its buffer, so the levels have to point into a copy owned by the image.
    // This happens before the walk because addPvrLevel derives its addresses from _data.
    _data = copyBytes(data + kPvrHeaderSize, _dataLen);
    if (!_data) return false;
    const Layout layout = pvr2Layout(code, info->bpp);
    int w = _width;
    int h = _height;
    // The number of levels is not read from the header but follows from the packed length. An 8 x
    // 8 image of 4-bit PVRTC takes 32 bytes per level, since the grid never drops below 2 x 2
    // blocks, so a length of 128 gives levels at 0, 32, 64 and 96. addPvrLevel sets the packet
    // before the loop adds it.
    for (int64_t offset = 0, packet = 0; offset < packedLength; offset += packet) {
        // Tested before the level is written, because the index would otherwise run past the end
        // of _mipmaps.
        if (_numberOfMipmaps == MIPMAP_MAX) {
            log("Image: PVR data holds more than %d mipmap levels", MIPMAP_MAX);
            discardPvrLevels();
            return false;
        }
        if (!addPvrLevel(_numberOfMipmaps, layout, w, h, offset, packedLength, &packet)) {
            discardPvrLevels();
            return false;
        }
        ++_numberOfMipmaps;
        w = std::max(w >> 1, 1);
        h = std::max(h >> 1, 1);
    }
    finishPvrLevels();
    return true;
}

bool Image::initWithPVRv3Data(const unsigned char* data, int64_t dataLen)
{
    if (dataLen < kPvrHeaderSize || readLE32(data) != kPvr3Version) return false;
    const uint32_t flags = readLE32(data + 4);
    const uint64_t format = readLE64(data + 8);
    const uint32_t height = readLE32(data + 24);
    const uint32_t width = readLE32(data + 28);
    const uint32_t levels = readLE32(data + 44);
    const uint32_t metadataLength = readLE32(data + 48);
    if (!pvr3FormatIsAccepted(format)) return false;
    PF device = PF::NONE;
    const Texture2D::PixelFormatInfo* info = deviceFormatInfo(v3PixelFormatMap.at(format), &device);
    if (!info) return false;
    _renderFormat = device;
    // A set bit turns the flag on, but a clear one does not turn it off.
    if (flags & 2u) _hasPremultipliedAlpha = true;
    if (!sidesFit("PVR", width, height) || !levelCountFits("PVR", levels)) return false;
    if (width == 0 || height == 0) return false;
    if (metadataLength > dataLen - kPvrHeaderSize) {
        log("Image: PVR metadata length %u passes the end of the file", metadataLength);
        return false;
    }
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    // The metadata lies between the header and the first level. The check above ensures that this
    // difference is not negative and that the copy starts within the file.
    _dataLen = dataLen - metadataLength - kPvrHeaderSize;
    _data = copyBytes(data + kPvrHeaderSize + metadataLength, _dataLen);
    if (!_data) return false;
    _numberOfMipmaps = static_cast<int>(levels);
    const Layout layout = pvr3Layout(format, info->bpp);
    int w = _width;
    int h = _height;
    int64_t offset = 0;
    // Unlike version 2, the count comes from the header. The offset stays at or below _dataLen
    // because addPvrLevel cuts each packet to the bytes that remain.
    for (int level = 0; level < _numberOfMipmaps; ++level) {
        int64_t packet = 0;
        if (!addPvrLevel(level, layout, w, h, offset, _dataLen, &packet)) {
            discardPvrLevels();
            return false;
        }
        offset += packet;
        w = std::max(w >> 1, 1);
        h = std::max(h >> 1, 1);
    }
    finishPvrLevels();
    return true;
}

bool Image::addPvrLevel(int level, const PvrLevelLayout& layout, int width, int height, int64_t dataOffset,
                        int64_t dataLimit, int64_t* packetLength)
{
    if (layout.decode == PvrLevelLayout::Decode::Refuse) return false;
    // PVRTC data holds at least 2 x 2 blocks even for tiny levels: a 4 x 4 level at 4 bits per
    // pixel would be one block but takes 2 * 2 * 8 = 32 bytes.
    const int64_t blocksAcross = std::max(width / layout.blockWidth, 2);
    const int64_t blocksDown = std::max(height / layout.blockHeight, 2);
    const int64_t dataSize =
        blocksAcross * blocksDown * (layout.blockWidth * layout.blockHeight * layout.bitsPerPixel / 8);
    *packetLength = std::min(dataSize, dataLimit - dataOffset);
    if (layout.decode != PvrLevelLayout::Decode::None) return decodePvrLevel(level, layout, width, height, dataOffset);
    // This address points into _data and is not an allocation of its own. It stays valid as long
    // as the packed copy does and must not be deleted by itself.
    _mipmaps[level].address = _data + dataOffset;
    _mipmaps[level].len = static_cast<int>(*packetLength);
    return true;
}

bool Image::decodePvrLevel(int level, const PvrLevelLayout& layout, int width, int height, int64_t dataOffset)
{
    const bool etc = layout.decode == PvrLevelLayout::Decode::Etc1;
    const bool twoBit = layout.decode == PvrLevelLayout::Decode::Pvrtc2;
    // The PVRTC decoder works on a power-of-two grid of blocks, so other sizes are turned away
    // before anything is computed or allocated for them.
    if (!etc && !pvrtcGridIsValid(width, height, twoBit)) {
        log("Image: PVRTC level %d of %d x %d has no power-of-two block grid", level, width, height);
        return false;
    }
    const int64_t needed = etc ? etc1EncodedDataSize(width, height) : pvrtcLevelSize(width, height, twoBit);
    const bool present = needed <= _dataLen - dataOffset;
    // The first level must be in the file: its decoded size is bounded by the data only when it is there.
    if (!present && level == 0) {
        log("Image: PVR level 0 needs %lld bytes, %lld remain", static_cast<long long>(needed),
            static_cast<long long>(_dataLen - dataOffset));
        return false;
    }
    const int64_t length = static_cast<int64_t>(width) * height * (etc ? 3 : 4);
    // The trailing parentheses zero the buffer, which is what makes a level with missing data
    // blank. At the largest side the length is 16384 * 16384 * 4 = 2^30, which still fits the int
    // length of the level.
    auto* pixels = new (std::nothrow) unsigned char[static_cast<size_t>(length)]();
    if (!pixels) return false;
    // The flag and the address are recorded before decoding starts, so that discardPvrLevels finds
    // and deletes this buffer if the decoder reports an error.
    _unpack = true;
    _mipmaps[level].address = pixels;
    _mipmaps[level].len = static_cast<int>(length);
    if (!present) {
        // Small levels stored smaller than the block rule assumes: the level stays blank.
        log("Image: PVR level %d needs %lld bytes, %lld remain; left blank", level, static_cast<long long>(needed),
            static_cast<long long>(_dataLen - dataOffset));
        return true;
    }
    if (!etc) {
        pvrtcDecompress(_data + dataOffset, width, height, pixels, twoBit);
        return true;
    }
    return etc1DecodeImage(_data + dataOffset, pixels, width, height, 3, width * 3) == 0;
}

void Image::finishPvrLevels()
{
    // Without decoding, the level addresses point into _data, and freeing it would leave them
    // dangling. A file has one layout for its whole chain, so its levels are either all decoded or
    // all left packed.
    if (!_unpack) return;
    std::free(_data);
    // From here _data and the address of level 0 are the same new[] buffer. It must be released
    // once, with delete[] and not free; _unpack tells the two kinds of storage apart.
    _data = _mipmaps[0].address;
    _dataLen = _mipmaps[0].len;
}

void Image::discardPvrLevels()
{
    for (MipmapInfo& level : _mipmaps) {
        // Decoded levels own their buffers, packed ones merely point into _data. The deletion has
        // to come before the entry is reset, which loses the address.
        if (_unpack) delete[] level.address;
        level = MipmapInfo();
    }
    // Reset after the loop, which depends on it. _data still holds the malloc copy of the packed
    // bytes at this point, so the image no longer counts as unpacked.
    _unpack = false;
    _numberOfMipmaps = 0;
}

bool Image::initWithETCData(const unsigned char* data, int64_t dataLen)
{
    // The length is tested first because the validity check and the size getters read the 16-byte
    // PKM header.
    if (dataLen < 16 || !etc1PkmIsValid(data)) return false;
    const int width = etc1PkmGetWidth(data);
    const int height = etc1PkmGetHeight(data);
    if (width == 0 || height == 0 || !sidesFit("PKM", static_cast<uint32_t>(width), static_cast<uint32_t>(height)))
        return false;
    if (etc1EncodedDataSize(width, height) > dataLen - 16) {
        log("Image: PKM blocks of %d x %d pass the end of the file", width, height);
        return false;
    }
    if (!allocatePixels(width, height, 3)) return false;
    _width = width;
    _height = height;
    // PKM files are decoded to RGB888 whether or not the GPU takes ETC, so the configuration is
    // not asked. The 3 and width * 3 passed below are the matching pixel size and row length,
    // without padding.
    _renderFormat = PF::RGB888;
    return etc1DecodeImage(data + 16, _data, width, height, 3, width * 3) == 0;
}

bool Image::initWithS3TCData(const unsigned char* data, int64_t dataLen)
{
    if (dataLen < kDdsHeaderSize) return false;
    const uint32_t width = readLE32(data + 16);
    const uint32_t height = readLE32(data + 12);
    // A level count of 0 means the file has just its main image, so it is raised to 1 for the
    // level walks.
    const uint32_t levels = std::max(readLE32(data + 28), 1u);
    if (!sidesFit("DDS", width, height) || !levelCountFits("DDS", levels)) return false;
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _numberOfMipmaps = static_cast<int>(levels);
    const int kind = ddsKind(data + 84);
    if (kind == 0) {
        log("Image: DDS format \"%.4s\" is not one of DXT1, DXT3 or DXT5", reinterpret_cast<const char*>(data + 84));
        return false;
    }
    const int blockBytes = kind == TEXTURE_DECODE_OPAQUE ? 8 : 16;
    // Must come before decodeBlockLevels, which allocates the full decoded size at once. DDS
    // levels follow one another directly, hence the gap of 0.
    if (!blockLevelsFit("DDS", _width, _height, _numberOfMipmaps, dataLen - kDdsHeaderSize, kind, blockBytes, 0))
        return false;
    // DDS data is decoded in software on every device. The format is set here because
    // decodeBlockLevels sets it for ATC data alone.
    _renderFormat = PF::RGBA8888;
    return decodeBlockLevels(data + kDdsHeaderSize, dataLen - kDdsHeaderSize, kind, blockBytes, 0, false);
}

bool Image::initWithATITCData(const unsigned char* data, int64_t dataLen)
{
    if (dataLen < kKtxHeaderSize) return false;
    const uint32_t internalFormat = readLE32(data + 28);
    const uint32_t width = readLE32(data + 36);
    const uint32_t height = readLE32(data + 40);
    const uint32_t levels = readLE32(data + 56);
    // Skips the key/value data and the 4-byte size field before the first level. The sum is
    // 64-bit, so a huge length in the header cannot wrap round to a small offset.
    const int64_t blocksStart = kKtxHeaderSize + readLE32(data + 60) + 4;
    if (!sidesFit("KTX", width, height) || !levelCountFits("KTX", levels)) return false;
    if (blocksStart > dataLen) {
        log("Image: KTX key/value data passes the end of the file");
        return false;
    }
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _numberOfMipmaps = static_cast<int>(levels);
    const int blockBytes = atcBlockBytes(internalFormat);
    if (blockBytes == 0) {
        log("Image: KTX internal format 0x%X is not an ATC format", internalFormat);
        return false;
    }
    const unsigned char* blocks = data + blocksStart;
    const int64_t blocksLen = dataLen - blocksStart;
    const int kind = atcKind(internalFormat);
    // The gap of 4 is the size field in front of the next level. For 8 x 8 with 8-byte blocks,
    // level 0 takes 32 bytes and level 1 starts at 36; that one takes 8, so level 2 starts at 48.
    if (!blockLevelsFit("KTX", _width, _height, _numberOfMipmaps, blocksLen, kind, blockBytes, 4)) return false;
    if (!Configuration::getInstance()->supportsATITC())
        return decodeBlockLevels(blocks, blocksLen, kind, blockBytes, 4, true);
    _dataLen = blocksLen;
    _data = copyBytes(blocks, blocksLen);
    if (!_data) return false;
    int w = _width;
    int h = _height;
    int64_t offset = 0;
    for (int level = 0; level < _numberOfMipmaps && (w || h); ++level) {
        w = std::max(w, 1);
        h = std::max(h, 1);
        const int64_t levelSize = blockLevelSize(w, h, blockBytes);
        // After the last gap the offset may lie beyond the data; the difference is then negative,
        // and the signed comparison refuses the level.
        if (levelSize > _dataLen - offset) {
            log("Image: KTX level %d passes the end of the file", level);
            return false;
        }
        _renderFormat = atcFormat(internalFormat);
        _mipmaps[level] = {_data + offset, static_cast<int>(levelSize)};
        offset += levelSize + 4;
        w >>= 1;
        h >>= 1;
    }
    return true;
}

bool Image::decodeBlockLevels(const unsigned char* blocks, int64_t blocksLen, int kind, int blockBytes,
                              int levelGap, bool atc)
{
    _dataLen = decodedLevelsSize(_width, _height, _numberOfMipmaps);
    // One buffer holds the whole decoded chain, and the level addresses point into it, so it is
    // freed as a single block. The minimum of one byte keeps null as the sign of failure.
    _data = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(_dataLen > 0 ? _dataLen : 1), 1));
    if (!_data) return false;
    int w = _width;
    int h = _height;
    int64_t encodedOffset = 0;
    int64_t decodedOffset = 0;
    for (int level = 0; level < _numberOfMipmaps && (w || h); ++level) {
        w = std::max(w, 1);
        h = std::max(h, 1);
        const int64_t readSize = kind ? blockDecodeReadSize(w, h, kind) : 0;
        if (encodedOffset > blocksLen || readSize > blocksLen - encodedOffset) {
            log("Image: %s level %d passes the end of the file", atc ? "KTX" : "DDS", level);
            return false;
        }
        unsigned char* level0 = _data + decodedOffset;
        if (kind && atc) atitcDecode(blocks + encodedOffset, level0, w, h, kind);
        if (kind && !atc) s3tcDecode(blocks + encodedOffset, level0, w, h, kind);
        if (atc) _renderFormat = PF::RGBA8888;
        const int64_t length = static_cast<int64_t>(w) * h * 4;
        _mipmaps[level] = {level0, static_cast<int>(length)};
        // The two offsets advance at different rates: for 8 x 8 DXT1, the encoded one goes 0, 32,
        // 40 and the decoded one 0, 256, 320. The gap belongs to the file alone, so decoded levels
        // lie back to back.
        decodedOffset += length;
        encodedOffset += blockLevelSize(w, h, blockBytes) + levelGap;
        w >>= 1;
        h >>= 1;
    }
    return true;
}

bool Image::initWithTGAData(ImageTGA* tga)
{
    PF format = PF::NONE;
    // Types 2 and 10 are true-colour images, plain and run-length encoded, and type 3 is
    // greyscale. Other combinations of type and depth leave the format at NONE and are refused.
    if (tga->type == 2 || tga->type == 10) {
        if (tga->pixelDepth == 32) format = PF::RGBA8888;
        if (tga->pixelDepth == 24) format = PF::RGB888;
        if (tga->pixelDepth == 16) format = PF::RGB5A1;
    } else if (tga->type == 3 && tga->pixelDepth == 8) {
        format = PF::I8;
    }
    if (format == PF::NONE) {
        std::free(tga->imageData);
        // Cleared so that the record, which outlives this call, does not keep a pointer to freed
        // memory.
        tga->imageData = nullptr;
        return false;
    }
    std::free(_data);
    _data = tga->imageData;
    // The image now owns the buffer; clearing the record's pointer leaves a single owner.
    tga->imageData = nullptr;
    _width = tga->width;
    _height = tga->height;
    // The depth is in bits, so the product is divided by 8: 64 x 64 at 24 bits is 12288 bytes. The
    // multiplication is 64-bit from its first factor.
    _dataLen = static_cast<int64_t>(_width) * _height * tga->pixelDepth / 8;
    // Detection has no positive test for TGA at this point, so the type is settled once the data
    // has been accepted as such.
    _fileType = Format::TGA;
    _renderFormat = format;
    _hasPremultipliedAlpha = false;
    return true;
}

} // namespace engine
