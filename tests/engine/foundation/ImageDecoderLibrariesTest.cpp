// The JPEG, TIFF and WebP decoders come into the process only when first asked for; this test's executable does
// not link them.
#include "engine/foundation/ImageDecoderLibraries.h"
#include "tests/support/ProcessMaps.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using engine::ImageDecoderLibraries;

namespace {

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
    auto loaded = [](const char* library) { return bqtest::isMapped(std::string("/") + library + ".so"); };
    for (const auto& c : cases) EXPECT_FALSE(loaded(c.library)) << c.library << " before any decoder is asked for";
    for (const auto& c : cases) {
        EXPECT_TRUE(c.load()) << c.library;
        EXPECT_TRUE(loaded(c.library)) << c.library;
    }
    EXPECT_EQ(ImageDecoderLibraries::jpeg(), ImageDecoderLibraries::jpeg()) << "loaded once";
}

} // namespace
