// Standard base64 with padding, for tests that turn images into embedded texts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace bqtest {

template <typename Bytes>
std::string base64(const Bytes& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k) group = group << 8 | (k < n ? uint8_t(bytes[i + k]) : 0u);
        // A group of n bytes gives n + 1 letters, and '=' fills the rest. The single byte 0x41
        // makes the group 0x410000, whose first two six-bit values are both 16, so the text is
        // "QQ==".
        for (size_t k = 0; k < 4; ++k) out += k <= n ? alphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

inline std::string base64(const char* text) { return base64(std::string(text)); }

} // namespace bqtest
