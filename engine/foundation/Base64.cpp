#include "engine/foundation/Base64.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {

constexpr unsigned char kNotInAlphabet = 0xFF;

struct DecodeTable {
    unsigned char value[256];
};

// Built once at compile time: concurrent decodes then share it without writing to it.
constexpr DecodeTable makeDecodeTable() {
    DecodeTable table{};
    for (unsigned char& v : table.value) v = kNotInAlphabet;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned char i = 0; i < 64; ++i) table.value[static_cast<unsigned char>(alphabet[i])] = i;
    return table;
}

constexpr DecodeTable kDecodeTable = makeDecodeTable();

// Writes what the characters pending before a "=" still carry; one character carries no whole byte.
bool finishAtPad(uint32_t bits, int pending, unsigned char* dst, int& written) {
    switch (pending) {
    case 0:
        return true;
    case 1:
        std::fputs("base64Decode: encoding incomplete: at least 2 bits missing", stderr);
        return false;
    case 2:
        dst[written++] = static_cast<unsigned char>(bits >> 4);
        return true;
    default:
        dst[written++] = static_cast<unsigned char>(bits >> 10);
        dst[written++] = static_cast<unsigned char>(bits >> 2);
        return true;
    }
}

bool decodeInto(const unsigned char* in, uint32_t inLength, unsigned char* dst, int& written) {
    uint32_t bits = 0;
    int pending = 0;
    for (uint32_t i = 0; i < inLength; ++i) {
        if (in[i] == '=') return finishAtPad(bits, pending, dst, written);
        const unsigned char value = kDecodeTable.value[in[i]];
        if (value == kNotInAlphabet) continue;
        bits = (bits << 6) | value;
        if (++pending < 4) continue;
        dst[written++] = static_cast<unsigned char>(bits >> 16);
        dst[written++] = static_cast<unsigned char>(bits >> 8);
        dst[written++] = static_cast<unsigned char>(bits);
        bits = 0;
        pending = 0;
    }
    // Without a "=", an incomplete last group is dropped.
    return true;
}

} // namespace

int base64Decode(const unsigned char* in, uint32_t inLength, unsigned char** out) {
    if (!out) return 0;
    *out = nullptr;
    if (!in && inLength > 0) return 0;
    // Every group of four characters gives three bytes; the extra byte covers a padded ending.
    const uint64_t capacity = uint64_t{inLength} / 4 * 3 + 1;
    if (capacity > static_cast<uint64_t>(INT_MAX)) return 0;
    auto* block = static_cast<unsigned char*>(std::malloc(capacity));
    if (!block) return 0;

    int written = 0;
    if (!decodeInto(in, inLength, block, written)) {
        std::fputs("Base64Utils: error decoding", stdout);
        std::fflush(stdout);
        std::free(block);
        return 0;
    }
    *out = block;
    return written;
}

} // namespace engine
