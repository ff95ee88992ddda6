// engine::ImageDecoderLibraries: libjpeg, libtiff and libwebp, each loaded when an image of its format is first
// decoded, so that a run whose images are all PNG never maps them.
#pragma once

#include <cstdio>

#include <jpeglib.h>
#include <tiffio.h>
#include <webp/decode.h>

namespace engine {

// Every function the image decoder calls, by its own name.
#define ENGINE_JPEG_FUNCTIONS(X)  \
    X(jpeg_std_error)             \
    X(jpeg_CreateDecompress)      \
    X(jpeg_mem_src)               \
    X(jpeg_read_header)           \
    X(jpeg_calc_output_dimensions) \
    X(jpeg_start_decompress)      \
    X(jpeg_read_scanlines)        \
    X(jpeg_destroy_decompress)

#define ENGINE_TIFF_FUNCTIONS(X)              \
    X(TIFFClientOpenExt)                      \
    X(TIFFClose)                              \
    X(TIFFGetField)                           \
    X(TIFFOpenOptionsAlloc)                   \
    X(TIFFOpenOptionsFree)                    \
    X(TIFFOpenOptionsSetErrorHandlerExtR)     \
    X(TIFFOpenOptionsSetWarningHandlerExtR)   \
    X(TIFFReadRGBAImageOriented)

// The header's WebPInitDecoderConfig and WebPGetFeatures are inline calls of these two.
#define ENGINE_WEBP_FUNCTIONS(X)      \
    X(WebPInitDecoderConfigInternal)  \
    X(WebPGetFeaturesInternal)        \
    X(WebPDecode)                     \
    X(WebPFreeDecBuffer)

#define ENGINE_DECODER_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
struct JpegFunctions {
    ENGINE_JPEG_FUNCTIONS(ENGINE_DECODER_FUNCTION_POINTER)
};
struct TiffFunctions {
    ENGINE_TIFF_FUNCTIONS(ENGINE_DECODER_FUNCTION_POINTER)
};
struct WebPFunctions {
    ENGINE_WEBP_FUNCTIONS(ENGINE_DECODER_FUNCTION_POINTER)
};
#undef ENGINE_DECODER_FUNCTION_POINTER

class ImageDecoderLibraries {
public:
    // The library's functions, loading it on the first call from any thread; null (logged on that call) when it
    // cannot be loaded or lacks one of them.
    static const JpegFunctions* jpeg();
    static const TiffFunctions* tiff();
    static const WebPFunctions* webp();
};

} // namespace engine
