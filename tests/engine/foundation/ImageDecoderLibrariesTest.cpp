// The JPEG, TIFF and WebP decoders come into the process only when first asked for; this test's executable does
// not link them.
#include "engine/foundation/ImageDecoderLibraries.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

using engine::ImageDecoderLibraries;

namespace {

bool mapped(const std::string& library)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("/" + library + ".so") != std::string::npos) return true;
    }
    return false;
}

TEST(ImageDecoderLibrariesTest, EachDecoderIsLoadedOnItsFirstUseWithItsFunctions)
{
    // In this order: the TIFF library brings the JPEG one with it.
    const struct {
        const char* library;
        std::function<bool()> load;
    } cases[] = {
        {"libjpeg",
         [] {
             const engine::JpegFunctions* jpeg = ImageDecoderLibraries::jpeg();
             return jpeg != nullptr && jpeg->jpeg_CreateDecompress != nullptr && jpeg->jpeg_read_scanlines != nullptr;
         }},
        {"libwebp",
         [] {
             const engine::WebPFunctions* webp = ImageDecoderLibraries::webp();
             return webp != nullptr && webp->WebPDecode != nullptr && webp->WebPGetFeaturesInternal != nullptr;
         }},
        {"libtiff",
         [] {
             const engine::TiffFunctions* tiff = ImageDecoderLibraries::tiff();
             return tiff != nullptr && tiff->TIFFClientOpenExt != nullptr && tiff->TIFFReadRGBAImageOriented != nullptr;
         }},
    };
    for (const auto& c : cases) EXPECT_FALSE(mapped(c.library)) << c.library << " before any decoder is asked for";
    for (const auto& c : cases) {
        EXPECT_TRUE(c.load()) << c.library;
        EXPECT_TRUE(mapped(c.library)) << c.library;
    }
    EXPECT_EQ(ImageDecoderLibraries::jpeg(), ImageDecoderLibraries::jpeg()) << "loaded once";
}

} // namespace
