// Loading of TGA files (true colour, grayscale, run-length true colour) into an engine::ImageTGA record.
#include "engine/foundation/ImageTGA.h"

#include "engine/foundation/Image.h"
#include "engine/foundation/Log.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace engine {

namespace {

constexpr int64_t kHeaderSize = 18;

// Whole bytes only: 24 bits give 3 and 16 give 2. depthIsUsable limits loadPixels to 8, 16, 24 or
// 32 bits.
int bytesPerPixel(const ImageTGA* info)
{
    return info->pixelDepth / 8;
}

// Widened to 64 bits because callers multiply by the pixel size: 32767 x 32767 x 4 is
// 4,294,705,156, more than an int holds.
int64_t pixelCount(const ImageTGA* info)
{
    return static_cast<int64_t>(info->width) * info->height;
}

// TGA stores colour as B, G, R(, A).
void swapRedAndBlue(unsigned char* pixel, int depth)
{
    // Other depths must stay out: a 16-bit pixel has two bytes, so pixel[2] would belong to its
    // neighbour.
    if (depth == 24 || depth == 32) std::swap(pixel[0], pixel[2]);
}

// Header sizes come from the file: refuse negative, empty or oversized images before allocating.
bool sizeIsUsable(const ImageTGA* info)
{
    if (info->width > 0 && info->height > 0 && info->width <= Image::MAX_IMAGE_SIDE &&
        info->height <= Image::MAX_IMAGE_SIDE)
        return true;
    log("TGA: unusable size %d x %d", info->width, info->height);
    return false;
}

// Zero-filled, so pixels a short run-length file never reaches are defined.
bool allocatePixels(ImageTGA* info)
{
    // calloc may return null for zero bytes, which would pass for a failed allocation, so at least
    // one byte is requested.
    const int64_t bytes = pixelCount(info) * bytesPerPixel(info);
    info->imageData = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(bytes > 0 ? bytes : 1), 1));
    return info->imageData != nullptr;
}

// The depths an image can take for each type; anything else is refused before allocating.
bool depthIsUsable(const ImageTGA* info)
{
    const int depth = info->pixelDepth;
    if (info->type == 3) return depth == 8;
    return depth == 16 || depth == 24 || depth == 32;
}

// Whether the bytes after the header can hold the pixels: exactly for plain data, and for run-length data
// at the best packing (one packet byte and one pixel for 128 pixels), so a cut-short file still loads.
bool dataCanHoldPixels(int64_t dataLen, const ImageTGA* info)
{
    const int64_t available = dataLen - kHeaderSize;
    const int64_t bytes = pixelCount(info) * bytesPerPixel(info);
    if (info->type != 10) return available >= bytes;
    // Rounds up to whole packets: 300 pixels need (300 + 127) / 128 = 3, counting one byte for
    // each.
    const int64_t packets = (pixelCount(info) + 127) / 128;
    return available >= packets;
}

// Runs the checks in order before allocating, since each relies on the one before: the byte counts
// make sense only for a positive size and an accepted depth. A refused image keeps a null
// imageData.
void loadPixels(const unsigned char* data, int64_t dataLen, ImageTGA* info)
{
    if (!sizeIsUsable(info)) {
        info->status = TGA_ERROR_MEMORY;
        return;
    }
    if (!depthIsUsable(info)) {
        log("TGA: type %d cannot have %d bits per pixel", info->type, info->pixelDepth);
        info->status = TGA_ERROR_TYPE;
        return;
    }
    if (!dataCanHoldPixels(dataLen, info)) {
        log("TGA: %lld bytes cannot hold %d x %d pixels", static_cast<long long>(dataLen), info->width,
            info->height);
        info->status = TGA_ERROR_SHORT_DATA;
        return;
    }
    if (!allocatePixels(info)) {
        info->status = TGA_ERROR_MEMORY;
        return;
    }
    // The run-length loader reports nothing, so a file that ends early still finishes as TGA_OK
    // with the missing pixels zero.
    if (info->type == 10) {
        tgaLoadRLEImageData(data, dataLen, info);
    } else if (!tgaLoadImageData(data, dataLen, info)) {
        info->status = TGA_ERROR_SHORT_DATA;
        return;
    }
    // Set before flipping, because tgaFlipImage may replace it with TGA_ERROR_MEMORY.
    info->status = TGA_OK;
    if (info->flipped) tgaFlipImage(info);
}

} // namespace

ImageTGA::~ImageTGA()
{
    // Matches the calloc in allocatePixels; a buffer that was taken over has left null here, which
    // free ignores.
    std::free(imageData);
}

// The caller owns the record and deletes it. Bad files still give a record, with the reason in
// status; null also means that the record itself could not be allocated.
ImageTGA* tgaLoadBuffer(const unsigned char* data, int64_t dataLen)
{
    if (!data) return nullptr;
    auto* info = new (std::nothrow) ImageTGA;
    if (!info) return nullptr;
    if (!tgaLoadHeader(data, dataLen, info)) {
        info->status = TGA_ERROR_MEMORY;
    } else if (info->type == 1) {
        info->status = TGA_ERROR_COLOUR_MAPPED;
    } else if (info->type != 2 && info->type != 3 && info->type != 10) {
        info->status = TGA_ERROR_TYPE;
    } else {
        loadPixels(data, dataLen, info);
    }
    return info;
}

bool tgaLoadHeader(const unsigned char* data, int64_t dataLen, ImageTGA* info)
{
    // Guards the fixed offsets below, the highest of which is 17.
    if (dataLen < kHeaderSize) return false;
    info->type = data[2];
    // Low byte first: 0x2C, 0x01 gives 300. Values from 0x8000 turn negative in 16 bits, and
    // sizeIsUsable refuses them.
    info->width = static_cast<int16_t>(data[12] | data[13] << 8);
    info->height = static_cast<int16_t>(data[14] | data[15] << 8);
    info->pixelDepth = data[16];
    // This bit marks rows stored top to bottom; loadPixels then reverses them, so the finished
    // buffer starts with the bottom row.
    info->flipped = (data[17] & 0x20) ? 1 : 0;
    return true;
}

// imageData must already have room for all the pixels.
bool tgaLoadImageData(const unsigned char* data, int64_t dataLen, ImageTGA* info)
{
    const int bpp = bytesPerPixel(info);
    const int64_t bytes = pixelCount(info) * bpp;
    if (dataLen < kHeaderSize + bytes) return false;
    std::memcpy(info->imageData, data + kHeaderSize, static_cast<size_t>(bytes));
    // The bpp test keeps a depth below 8 bits from looping forever with a step of zero.
    for (int64_t i = 0; bpp > 0 && i < bytes; i += bpp) swapRedAndBlue(info->imageData + i, info->pixelDepth);
    return true;
}

void tgaLoadRLEImageData(const unsigned char* data, int64_t dataLen, ImageTGA* info)
{
    const int bpp = bytesPerPixel(info);
    unsigned char pixel[32] = {};  // depth is one byte, so at most 31 bytes per pixel
    int64_t position = kHeaderSize;
    // Pixels still owed by the current packet. It carries over from row to row, so a packet may
    // cross a row end.
    int pending = 0;
    bool repeat = false;
    bool havePixel = false;
    const int64_t total = pixelCount(info);
    for (int64_t i = 0; i < total; ++i) {
        if (pending == 0) {
            if (position >= dataLen) return;
            const unsigned char packet = data[position++];
            // The top bit selects a repeat and the low seven bits hold the count less one: 0x83
            // repeats one pixel 4 times, 0x02 is followed by 3 separate pixels.
            repeat = packet & 0x80;
            pending = (packet & 0x7F) + 1;
            havePixel = false;
        }
        // A raw packet reads a pixel on every pass, a repeat packet only on its first. Swapping
        // here, once per pixel read, lets the repeats copy the finished colour.
        if (!repeat || !havePixel) {
            if (dataLen - position < bpp) return;
            std::memcpy(pixel, data + position, static_cast<size_t>(bpp));
            position += bpp;
            swapRedAndBlue(pixel, info->pixelDepth);
            havePixel = true;
        }
        std::memcpy(info->imageData + i * bpp, pixel, static_cast<size_t>(bpp));
        --pending;
    }
}

void tgaFlipImage(ImageTGA* info)
{
    const size_t rowSize = static_cast<size_t>(info->width) * static_cast<size_t>(bytesPerPixel(info));
    auto* row = static_cast<unsigned char*>(std::malloc(rowSize > 0 ? rowSize : 1));
    // No row has moved yet, so the pixels stay intact in file order and flipped stays set.
    if (!row) {
        info->status = TGA_ERROR_MEMORY;
        return;
    }
    // Swaps rows from both ends towards the middle: with height 5, rows 0 and 4, then 1 and 3,
    // while row 2 stays in place.
    for (int r = 0; r < info->height / 2; ++r) {
        unsigned char* top = info->imageData + static_cast<size_t>(r) * rowSize;
        unsigned char* bottom = info->imageData + static_cast<size_t>(info->height - 1 - r) * rowSize;
        std::memcpy(row, top, rowSize);
        std::memcpy(top, bottom, rowSize);
        std::memcpy(bottom, row, rowSize);
    }
    std::free(row);
    info->flipped = 0;
}

} // namespace engine
