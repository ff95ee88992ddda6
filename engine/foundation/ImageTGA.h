// engine::ImageTGA: a TGA file loaded into a pixel buffer, before it becomes an engine::Image.
#pragma once

#include <cstdint>

namespace engine {

// Status values of a loaded TGA.
constexpr int TGA_OK = 0;
constexpr int TGA_ERROR_SHORT_DATA = 2;
constexpr int TGA_ERROR_COLOUR_MAPPED = 3;
// Also a header that is too short or claims an unusable size.
constexpr int TGA_ERROR_MEMORY = 4;
constexpr int TGA_ERROR_TYPE = 5;

// The record owns imageData (malloc'd) until an image takes it and sets the pointer to null.
struct ImageTGA {
    ImageTGA() = default;
    ~ImageTGA();
    ImageTGA(const ImageTGA&) = delete;
    ImageTGA& operator=(const ImageTGA&) = delete;

    int status = TGA_OK;
    uint8_t type = 0;
    uint8_t pixelDepth = 0;
    int16_t width = 0;
    int16_t height = 0;
    unsigned char* imageData = nullptr;
    int flipped = 0;
};

// Loads a TGA from memory into a new record (check its status); null for null data.
ImageTGA* tgaLoadBuffer(const unsigned char* data, int64_t dataLen);
// Reads type, size, depth and origin; false when fewer than 18 bytes.
bool tgaLoadHeader(const unsigned char* data, int64_t dataLen, ImageTGA* info);
// Copies uncompressed pixels (swapping R and B of 24- and 32-bit ones); false when the data is short.
bool tgaLoadImageData(const unsigned char* data, int64_t dataLen, ImageTGA* info);
// Expands run-length packets; stops quietly where the data ends.
void tgaLoadRLEImageData(const unsigned char* data, int64_t dataLen, ImageTGA* info);
// Reverses the row order and clears flipped; sets status 4 without memory for the row buffer.
void tgaFlipImage(ImageTGA* info);

} // namespace engine
