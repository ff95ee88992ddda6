// Encoders for the image decoder's test fixtures.
#include "tests/engine/foundation/ImageFixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// jpeglib.h needs stdio's declarations first.
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

namespace bqtest {

namespace {

// libpng calls this repeatedly with pieces of the file, so it appends. The io pointer must be the
// Bytes vector that encodePng registers.
void appendPngBytes(png_structp png, png_bytep bytes, size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), bytes, bytes + length);
}

// The bytes are already in the vector. Passing null to png_set_write_fn instead would select
// libpng's default flush, which treats the io pointer as a stdio FILE.
void flushNothing(png_structp) {}

// Rounds the row up to whole bytes: 5 palette pixels at 2 bits are 10 bits, so (10 + 7) / 8 = 2
// bytes.
size_t pngRowBytes(const PngLayout& layout)
{
    const int channels = layout.colorType == PNG_COLOR_TYPE_RGB ? 3
                         : layout.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                         : layout.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    return (static_cast<size_t>(layout.width) * channels * layout.bitDepth + 7) / 8;
}

// Runs under libpng's longjmp error handling, so it keeps no object with a destructor.
void writePngChunks(png_structp png, png_infop info, const PngLayout& layout, png_color* colors, png_bytep* rows)
{
    png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colorType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // PNG requires the palette before the transparency chunk, whose entries refer to it.
    if (!layout.palette.empty()) png_set_PLTE(png, info, colors, static_cast<int>(layout.palette.size() / 3));
    if (layout.colorType == PNG_COLOR_TYPE_PALETTE && !layout.transparency.empty()) {
        png_set_tRNS(png, info, layout.transparency.data(), static_cast<int>(layout.transparency.size()), nullptr);
    } else if (layout.colorType == PNG_COLOR_TYPE_GRAY && layout.transparency.size() == 2) {
        png_color_16 gray{};
        // The two bytes form one grey level, high byte first: {1, 2} gives 258. Pixels of that
        // level count as transparent.
        gray.gray = static_cast<png_uint_16>(layout.transparency[0] << 8 | layout.transparency[1]);
        png_set_tRNS(png, info, nullptr, 0, &gray);
    }
    png_write_info(png, info);
    // png_write_image runs the Adam7 passes itself when interlacing is on, so the same rows serve
    // both layouts.
    png_write_image(png, rows);
    png_write_end(png, info);
}

// The file behind libtiff's callbacks. The position may lie past the end after a seek; memoryRead
// and memoryWrite both cope with that.
struct MemoryFile {
    Bytes bytes;
    int64_t position = 0;
};

// Returns what is left when less than size remains: at position 8 of 10 bytes, a request for 4
// yields 2. Past the end the difference is negative and max turns it into 0.
tmsize_t memoryRead(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    const tmsize_t count = std::max<tmsize_t>(0, std::min<tmsize_t>(size, file->bytes.size() - file->position));
    std::memcpy(buffer, file->bytes.data() + file->position, count);
    file->position += count;
    return count;
}

tmsize_t memoryWrite(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    // Grows the file only when the write passes its end, so going back to patch earlier bytes
    // keeps what follows. A gap left by a seek is filled with zeros.
    if (file->bytes.size() < static_cast<size_t>(file->position + size)) file->bytes.resize(file->position + size);
    std::memcpy(file->bytes.data() + file->position, buffer, size);
    file->position += size;
    return size;
}

toff_t memorySeek(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    const int64_t base = whence == SEEK_CUR ? file->position
                         : whence == SEEK_END ? static_cast<int64_t>(file->bytes.size()) : 0;
    // The offset arrives unsigned; the cast restores a negative one, so that seeking back from the
    // current position or the end works.
    file->position = base + static_cast<int64_t>(offset);
    return file->position;
}

int memoryClose(thandle_t)
{
    // There is nothing to free: the bytes belong to encodeTiff, which returns them after closing.
    return 0;
}

toff_t memorySize(thandle_t handle)
{
    return static_cast<MemoryFile*>(handle)->bytes.size();
}

int memoryMap(thandle_t, void**, toff_t*)
{
    // Zero tells libtiff that the file cannot be mapped, so it goes through memoryRead.
    return 0;
}

void memoryUnmap(thandle_t, void*, toff_t) {}

uint32_t readLE32(const Bytes& bytes, size_t at)
{
    // The top byte is cast before the shift because a byte promotes to int, where 0x80 or more
    // shifted by 24 would reach the sign bit.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

} // namespace

// Expects layout.rows to hold height rows of pngRowBytes each; the row pointers refer to it
// without copying. No sample conversion is set up, so 16-bit samples must already be high byte
// first. An error in libpng gives an empty result.
Bytes encodePng(const PngLayout& layout)
{
    // Everything with a destructor is made before setjmp, so libpng's longjmp skips none.
    Bytes out;
    std::vector<png_color> colors(layout.palette.size() / 3);
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = {layout.palette[i * 3], layout.palette[i * 3 + 1], layout.palette[i * 3 + 2]};
    std::vector<png_bytep> rows(layout.height);
    for (int y = 0; y < layout.height; ++y)
        rows[y] = const_cast<png_bytep>(layout.rows.data()) + y * pngRowBytes(layout);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // This returns a second time, with a non-zero value, when libpng reports an error. It must
    // stay in this function, as jumping into one that has returned is undefined.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendPngBytes, flushNothing);
    writePngChunks(png, info, layout, colors.data(), rows.data());
    png_destroy_write_struct(&png, &info);
    return out;
}

// Takes tightly packed rows. JPEG loses detail even at quality 100, so decoded pixels may differ
// slightly from the input. The standard error handler ends the process on a fatal error.
Bytes encodeJpeg(int width, int height, int components, const Bytes& pixels)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality comes after, or the
    // defaults would replace it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines advances next_scanline, which both picks the row and ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data()) + cinfo.next_scanline * width * components;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The library allocated the buffer with malloc, and its size is final after
    // jpeg_finish_compress; it is copied before being freed.
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

Bytes encodeTiff(int width, int height, int samplesPerPixel, int bitsPerSample, const Bytes& pixels)
{
    MemoryFile file;
    TIFF* tiff = TIFFClientOpen("fixture.tif", "w", &file, memoryRead, memoryWrite, memorySeek, memoryClose,
                                memorySize, memoryMap, memoryUnmap);
    if (!tiff) return {};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samplesPerPixel);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, samplesPerPixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    // Puts the whole image in a single strip.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    if (samplesPerPixel == 4) {
        // Declares the fourth sample as alpha that is not multiplied into the colours.
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    const size_t rowBytes = (static_cast<size_t>(width) * samplesPerPixel * bitsPerSample + 7) / 8;
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tiff, const_cast<unsigned char*>(pixels.data()) + y * rowBytes, y, 0);
    // Closing writes out the directory, so the bytes are complete only after it.
    TIFFClose(tiff);
    return file.bytes;
}

// Lossless, so visible pixels come back exactly; the encoder may still change the colour of fully
// transparent ones.
Bytes encodeWebp(int width, int height, bool alpha, const Bytes& pixels)
{
    uint8_t* output = nullptr;
    const size_t size = alpha ? WebPEncodeLosslessRGBA(pixels.data(), width, height, width * 4, &output)
                              : WebPEncodeLosslessRGB(pixels.data(), width, height, width * 3, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

Bytes gzipBytes(const Bytes& data)
{
    z_stream stream{};
    // 15 is the largest window, and adding 16 asks for a gzip wrapper instead of a zlib one.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case lets a single deflate call with Z_FINISH complete.
    Bytes out(deflateBound(&stream, data.size()) + 32);
    stream.next_in = const_cast<Bytes::value_type*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Puts a 16-byte header before a zlib stream. Its last four bytes give the unpacked size, high
// byte first.
Bytes enzBytes(const Bytes& data)
{
    uLongf length = compressBound(data.size());
    Bytes packed(length);
    // On entry length is the capacity of packed; on return it is the number of bytes used, hence
    // the resize.
    compress(packed.data(), &length, data.data(), data.size());
    packed.resize(length);
    const uint32_t size = static_cast<uint32_t>(data.size());
    const unsigned char header[16] = {'C', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0,
                                      static_cast<unsigned char>(size >> 24), static_cast<unsigned char>(size >> 16),
                                      static_cast<unsigned char>(size >> 8), static_cast<unsigned char>(size)};
    Bytes out(sizeof header + packed.size());
    std::copy(header, header + sizeof header, out.begin());
    std::copy(packed.begin(), packed.end(), out.begin() + sizeof header);
    return out;
}

// Changes the claimed size while the pixel data stays as it was. The checksum is recomputed so
// that a decoder gets as far as the size and does not stop at a bad CRC.
void setPngSize(Bytes& png, uint32_t width, uint32_t height)
{
    // IHDR's data starts at byte 16 (after the signature, the length and the type); its CRC follows at 29.
    const uint32_t values[2] = {width, height};
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b) png[16 + i * 4 + b] = static_cast<unsigned char>(values[i] >> (24 - 8 * b));
    // The CRC covers the 4-byte type and 13 data bytes, 17 from byte 12, but not the length before
    // them.
    const uint32_t crc = static_cast<uint32_t>(::crc32(0, png.data() + 12, 17));
    for (int b = 0; b < 4; ++b) png[29 + b] = static_cast<unsigned char>(crc >> (24 - 8 * b));
}

// Patches a tag in the first directory of a little-endian file and returns false if it is absent.
// It suits tags with a single value, since longer ones keep an offset in that place.
bool setTiffTag(Bytes& tiff, uint16_t tag, uint32_t value)
{
    const uint32_t directory = readLE32(tiff, 4);
    const int count = tiff[directory] | tiff[directory + 1] << 8;
    for (int i = 0; i < count; ++i) {
        // Entries are 12 bytes each after a 2-byte count, so entry 1 starts at directory + 14.
        const size_t entry = directory + 2 + i * 12;
        if ((tiff[entry] | tiff[entry + 1] << 8) != tag) continue;
        const int type = tiff[entry + 2];
        // A SHORT uses the first two of the four value bytes, so larger values lose their high
        // half.
        const int bytes = type == TIFF_SHORT ? 2 : 4;
        for (int b = 0; b < bytes; ++b) tiff[entry + 8 + b] = static_cast<unsigned char>(value >> (8 * b));
        return true;
    }
    return false;
}

} // namespace bqtest
