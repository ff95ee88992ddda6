// Compressed and encoded data: zlib and gzip, ENZ containers, zip archives and base64 text.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "engine/foundation/Base64.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/ZipUtils.h"

#include <cstdlib>
#include <vector>

namespace bqfuzz {

int fuzzCompression(const uint8_t* data, size_t size)
{
    setUpEngine(false);
    // The decoders take writable buffers (ENZ deciphers in place): each gets its own copy.
    std::vector<unsigned char> copy(data, data + size);
    unsigned char* out = nullptr;
    (void)engine::ZipUtils::inflateMemory(copy.data(), static_cast<int64_t>(copy.size()), &out);
    std::free(out);
    out = nullptr;
    if (engine::ZipUtils::isENZBuffer(copy.data(), static_cast<int64_t>(copy.size()))) {
        std::vector<unsigned char> enz(data, data + size);
        (void)engine::ZipUtils::inflateENZBuffer(enz.data(), static_cast<int64_t>(enz.size()), &out);
        std::free(out);
        out = nullptr;
    }
    if (size <= UINT32_MAX) (void)engine::base64Decode(data, static_cast<uint32_t>(size), &out);
    std::free(out);
    if (size >= 4 && data[0] == 'P' && data[1] == 'K') {
        const std::string path = writeScratch("archive.zip", data, size);
        int64_t length = 0;
        std::free(engine::FileUtils::getInstance()->getFileDataFromZip(path, "a.txt", &length));
    }
    return 0;
}

} // namespace bqfuzz
