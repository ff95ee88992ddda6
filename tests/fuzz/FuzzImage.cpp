// Images and texture containers: every decoder behind engine::Image::initWithImageData.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "engine/foundation/Image.h"

namespace bqfuzz {

namespace {

// Reads every byte the image claims to hold, so a length that passes its buffer shows up under the sanitizer.
unsigned sum(const unsigned char* bytes, int64_t length)
{
    unsigned total = 0;
    for (int64_t i = 0; bytes != nullptr && i < length; ++i) total += bytes[i];
    return total;
}

} // namespace

int fuzzImage(const uint8_t* data, size_t size)
{
    setUpEngine(false);
    engine::Image image;
    if (!image.initWithImageData(data, static_cast<int64_t>(size))) return 0;
    volatile unsigned total = sum(image.getData(), image.getDataLen());
    for (int level = 0; level < image.getNumberOfMipmaps() && level < engine::MIPMAP_MAX; ++level) {
        total = total + sum(image.getMipmaps()[level].address, image.getMipmaps()[level].len);
    }
    (void)total;
    return 0;
}

} // namespace bqfuzz
