/*
 * Inflates zlib, gzip and ENZ data into malloc-family blocks. The inflateMemory forms funnel into
 * the status-returning inflateMemoryWithHint(), which loops over inflate(), feeding input in
 * chunks and doubling the block. inflateENZBuffer() instead checks a 16-byte header, deciphers the
 * payload if needed and inflates once into a block of the claimed size. The key and the stream
 * derived from it are process-wide state behind one mutex, so setENZKey() must run before an
 * enciphered buffer is unwrapped.
 */
#include "engine/foundation/ZipUtils.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

namespace engine {

namespace {

constexpr int64_t kDefaultHint = 256 * 1024;
// zlib counts input and free output space per call in a uInt.
constexpr uint64_t kMaxChunk = std::numeric_limits<uInt>::max();

constexpr int64_t kENZHeaderSize = 16;
constexpr unsigned char kENZPlain = 0x21;
constexpr unsigned char kENZEnciphered = 0x70;
constexpr uint16_t kENZMaxPlainVersion = 2;
// Deflate cannot expand one input byte to more than 1,032 output bytes; a header claiming more
// than that is damaged, and trusting it would allocate without bound.
constexpr uint64_t kMaxDeflateRatio = 1032;

// The first 512 payload words are all enciphered, after that only one word in 64; the key stream
// repeats after 1,024 used words.
constexpr size_t kKeyStreamWords = 1024;
constexpr size_t kFullyDecodedWords = 512;
constexpr size_t kSparseStride = 64;

uint16_t readBigEndian16(const unsigned char* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Each byte is widened to unsigned before shifting; as a plain int, a top byte of 0x80 or more
// would run into the sign bit.
uint32_t readBigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Corrected Block TEA over n >= 2 words.
void xxteaEncipher(uint32_t* v, size_t n, const uint32_t key[4]) {
    const uint32_t delta = 0x9E3779B9u;
    // The key stream's 1,024 words give 6 + 0 = 6 rounds; n = 2 would give 32.
    unsigned rounds = static_cast<unsigned>(6 + 52 / n);
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    while (rounds-- > 0) {
        sum += delta;
        const unsigned e = (sum >> 2) & 3;
        for (size_t p = 0; p < n; ++p) {
            // The neighbour of the last word wraps round to v[0], which this round has already
            // changed, so the order of the loop matters.
            const uint32_t y = v[(p + 1) % n];
            const uint32_t mx = (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^
                                ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
            z = v[p] += mx;
        }
    }
}

// The mutex guards all other members. While built is false, stream does not match key and must not
// be used.
struct ENZCipher {
    std::mutex mutex;
    uint32_t key[4] = {0, 0, 0, 0};
    uint32_t stream[kKeyStreamWords] = {};
    bool built = false;
};

// A function-local static is built on first use, and C++ makes that thread-safe, so the key can be
// set even during static initialisation.
ENZCipher& enzCipher() {
    static ENZCipher cipher;
    return cipher;
}

// Caller holds the cipher's mutex; the stream is rebuilt only after the key changed.
const uint32_t* keyStream(ENZCipher& cipher) {
    if (!cipher.built) {
        // The encipher step works in place, so it must start from zeros again; otherwise the
        // stream would also depend on the previous key.
        std::fill(std::begin(cipher.stream), std::end(cipher.stream), 0u);
        xxteaEncipher(cipher.stream, kKeyStreamWords, cipher.key);
        cipher.built = true;
    }
    return cipher.stream;
}

// Words are taken in little-endian byte order, byte by byte, so the data need not be aligned.
void xorWord(unsigned char* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] ^= static_cast<unsigned char>(value >> (8 * i));
}

// XOR is its own inverse, so a second pass over the same buffer would scramble it again. The lock
// is held throughout because the stream is read from shared state. One to three bytes after the
// last whole word stay as they are.
void decodeEncipheredPayload(unsigned char* data, uint64_t length) {
    ENZCipher& cipher = enzCipher();
    std::lock_guard<std::mutex> lock(cipher.mutex);
    const uint32_t* stream = keyStream(cipher);
    const uint64_t words = length / 4;
    size_t next = 0;
    auto decodeWord = [&](uint64_t word) {
        xorWord(data + word * 4, stream[next]);
        // Advances per decoded word, not per position: word 512 uses stream[512], but the next one
        // decoded, word 576, uses stream[513].
        next = (next + 1) % kKeyStreamWords;
    };
    const uint64_t head = std::min<uint64_t>(words, kFullyDecodedWords);
    for (uint64_t w = 0; w < head; ++w) decodeWord(w);
    for (uint64_t w = kFullyDecodedWords; w < words; w += kSparseStride) decodeWord(w);
}

// Reads bytes 4 to 7, so the caller must have checked the length. Enciphered data must have
// version 0, plain data 0 to 2.
bool hasENZHeaderFields(const unsigned char* buffer, bool enciphered) {
    const uint16_t compression = readBigEndian16(buffer + 4);
    const uint16_t version = readBigEndian16(buffer + 6);
    if (compression != 0) return false;
    return enciphered ? version == 0 : version <= kENZMaxPlainVersion;
}

// Call only when avail_in is 0, or the unread count is lost. next_in is left alone because
// inflate() has already advanced it to the next chunk.
void feedInput(z_stream& stream, uint64_t& remaining) {
    const uint64_t chunk = std::min(remaining, kMaxChunk);
    stream.avail_in = static_cast<uInt>(chunk);
    remaining -= chunk;
}

// Only for use after inflateInit2 succeeded; it frees zlib's own state and leaves the output block
// to the caller.
int endWith(z_stream& stream, int code) {
    inflateEnd(&stream);
    return code;
}

// Doubles the block; answers false (block freed, *out null) when it cannot grow.
bool growOutput(z_stream& stream, unsigned char** out, uint64_t& size) {
    // The added half equals the old size and must fit avail_out, a uInt.
    if (size > kMaxChunk) {
        std::free(*out);
        *out = nullptr;
        return false;
    }
    auto* grown = static_cast<unsigned char*>(std::realloc(*out, size * 2));
    if (!grown) {
        std::free(*out);
        *out = nullptr;
        return false;
    }
    *out = grown;
    // Expects a full block, so writing resumes at the old end; realloc may have moved the block,
    // hence the fresh pointer.
    stream.next_out = grown + size;
    stream.avail_out = static_cast<uInt>(size);
    size *= 2;
    return true;
}

} // namespace

int ZipUtils::inflateMemoryWithHint(unsigned char* in, int64_t inLength, unsigned char** out,
                                    int64_t* outLength, int64_t outLengthHint) {
    if (!out || !outLength) return Z_STREAM_ERROR;
    *out = nullptr;
    *outLength = 0;
    if (inLength < 0 || (!in && inLength > 0)) return Z_STREAM_ERROR;

    // A hint below one byte could never double into room for output.
    uint64_t size = static_cast<uint64_t>(std::max<int64_t>(outLengthHint, 1));
    size = std::min(size, kMaxChunk);
    *out = static_cast<unsigned char*>(std::malloc(size));
    if (!*out) return Z_MEM_ERROR;

    // Zeroed allocator fields make zlib use its default ones.
    z_stream stream{};
    uint64_t remainingIn = static_cast<uint64_t>(inLength);
    stream.next_in = in;
    feedInput(stream, remainingIn);
    stream.next_out = *out;
    stream.avail_out = static_cast<uInt>(size);

    // 15 is the largest window, 32 KiB; adding 32 makes zlib detect a zlib or gzip header by
    // itself.
    int err = inflateInit2(&stream, 15 + 32);
    if (err != Z_OK) return err;

    for (;;) {
        if (stream.avail_in == 0 && remainingIn > 0) feedInput(stream, remainingIn);
        err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END) {
            *outLength = static_cast<int64_t>(size - stream.avail_out);
            return inflateEnd(&stream);
        }
        if (err == Z_NEED_DICT) return endWith(stream, Z_DATA_ERROR);
        // Z_BUF_ERROR only means no progress was possible; the checks below decide whether more
        // output room or input can help.
        if (err != Z_OK && err != Z_BUF_ERROR) return endWith(stream, err);
        if (stream.avail_out == 0) {
            if (!growOutput(stream, out, size)) return endWith(stream, Z_MEM_ERROR);
        } else if (remainingIn == 0) {
            // The input ended inside the stream: growing the block would never help.
            return endWith(stream, Z_BUF_ERROR);
        }
    }
}

int64_t ZipUtils::inflateMemoryWithHint(unsigned char* in, int64_t inLength, unsigned char** out,
                                        int64_t outLengthHint) {
    if (!out) return 0;
    int64_t outLength = 0;
    const int err = inflateMemoryWithHint(in, inLength, out, &outLength, outLengthHint);
    // Freeing is fine even when the call above already left *out null.
    if (err != Z_OK) {
        std::free(*out);
        *out = nullptr;
        return 0;
    }
    // A valid stream that inflates to nothing also answers 0, but leaves a block in *out to be
    // freed.
    return *out ? outLength : 0;
}

int64_t ZipUtils::inflateMemory(unsigned char* in, int64_t inLength, unsigned char** out) {
    return inflateMemoryWithHint(in, inLength, out, kDefaultHint);
}

// Looks at the signature only; inflateENZBuffer() can still reject the buffer for its other fields
// or its payload.
bool ZipUtils::isENZBuffer(const unsigned char* buffer, int64_t length) {
    if (!buffer || length < kENZHeaderSize) return false;
    return buffer[0] == 0x43 && buffer[1] == 0x43 && buffer[2] == 0x5A &&
           (buffer[3] == kENZPlain || buffer[3] == kENZEnciphered);
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, int64_t length) {
    if (!buffer || length < 2) return false;
    return buffer[0] == 0x1F && buffer[1] == 0x8B;
}

int32_t ZipUtils::inflateENZBuffer(unsigned char* buffer, int64_t length, unsigned char** out) {
    if (!out) return -1;
    *out = nullptr;
    // Shorter than the header: nothing to read the fields from.
    if (!buffer || length < kENZHeaderSize) return -1;
    if (buffer[0] != 0x43 || buffer[1] != 0x43 || buffer[2] != 0x5A) return -1;
    const bool enciphered = buffer[3] == kENZEnciphered;
    if (!enciphered && buffer[3] != kENZPlain) return -1;
    if (!hasENZHeaderFields(buffer, enciphered)) return -1;
    // Starts at byte 12 because the length field is enciphered along with the data, so this must
    // come before claimed is read.
    if (enciphered) decodeEncipheredPayload(buffer + 12, static_cast<uint64_t>(length - 12));

    const uint32_t claimed = readBigEndian32(buffer + 12);
    const uint64_t payloadLength = static_cast<uint64_t>(length - kENZHeaderSize);
    // The answer must stay positive, and the payload must be able to produce the claim.
    if (claimed > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return -1;
    // Rounds up: a claim of 1,033 bytes needs at least 2 payload bytes, while a claim of 0 passes
    // with none.
    if ((uint64_t{claimed} + kMaxDeflateRatio - 1) / kMaxDeflateRatio > payloadLength) return -1;

    // Zeroed, so a payload shorter than the claim leaves no stale bytes in the tail.
    auto* block = static_cast<unsigned char*>(std::calloc(std::max<uint32_t>(claimed, 1), 1));
    if (!block) return -1;
    uLongf destLength = claimed;
    // A payload that inflates to more than the claim fails here, since destLength caps the output.
    if (uncompress(block, &destLength, buffer + kENZHeaderSize, payloadLength) != Z_OK) {
        std::free(block);
        return -1;
    }
    *out = block;
    return static_cast<int32_t>(claimed);
}

// Clearing built under the lock makes the next decode derive a new stream; a decode already
// running finishes with the old key.
void ZipUtils::setENZKey(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3) {
    ENZCipher& cipher = enzCipher();
    std::lock_guard<std::mutex> lock(cipher.mutex);
    cipher.key[0] = k0;
    cipher.key[1] = k1;
    cipher.key[2] = k2;
    cipher.key[3] = k3;
    cipher.built = false;
}

} // namespace engine
