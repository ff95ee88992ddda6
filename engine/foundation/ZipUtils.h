// Inflates zlib and gzip data and unwraps ENZ containers into blocks the caller frees with free().
#pragma once

#include <cstdint>

namespace engine {

class ZipUtils {
public:
    // Inflates zlib or gzip data into a block that starts at the hint's size and doubles as needed.
    // Answers zlib's status; on success *outLength holds the inflated length. On most failures the
    // block stays in *out for the caller to free.
    static int inflateMemoryWithHint(unsigned char* in, int64_t inLength, unsigned char** out,
                                     int64_t* outLength, int64_t outLengthHint);
    // Same, answering the inflated length; on failure *out is freed and set to null and 0 is answered.
    static int64_t inflateMemoryWithHint(unsigned char* in, int64_t inLength, unsigned char** out,
                                         int64_t outLengthHint);
    // The length form with a 256 KiB hint.
    static int64_t inflateMemory(unsigned char* in, int64_t inLength, unsigned char** out);

    // At least a 16-byte header with the plain or the enciphered ENZ signature.
    static bool isENZBuffer(const unsigned char* buffer, int64_t length);
    // At least two bytes 0x1F 0x8B.
    static bool isGZipBuffer(const unsigned char* buffer, int64_t length);
    // Unwraps an ENZ buffer (deciphering an enciphered one in place); answers the uncompressed
    // length, or -1 with *out null on any failure.
    static int32_t inflateENZBuffer(unsigned char* buffer, int64_t length, unsigned char** out);

    // The process-wide 128-bit key of enciphered ENZ payloads (all zero until set).
    static void setENZKey(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3);
};

} // namespace engine
