// Bitmap font descriptions, text and binary.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "engine/ui/BMFontConfiguration.h"

namespace bqfuzz {

int fuzzBMFont(const uint8_t* data, size_t size)
{
    setUpEngine(false);
    const std::string path = writeScratch("assets/font.fnt", data, size);
    (void)engine::BMFontConfiguration::create(path);
    drainPool();
    return 0;
}

} // namespace bqfuzz
