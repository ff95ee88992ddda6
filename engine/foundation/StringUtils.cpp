/*
 * Parses and formats text, rounds sizes up to powers of two, reads the wall clock, maps language
 * codes and classifies code points. The functions share no mutable state and work on their
 * arguments and local buffers. A call to format hands its variadic arguments to formatList, which
 * runs formatInto again when the first buffer was too small or formatting failed.
 */
#include "engine/foundation/StringUtils.h"

#include "engine/foundation/ConvertUTF.h"

#include <sys/time.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace engine {
namespace utils {

double atof(const char* text)
{
    if (text == nullptr) return 0.0;

    // Always terminated: texts come from settings files and remote configuration.
    constexpr std::size_t kBufferSize = 256;
    char buffer[kBufferSize];
    // Text beyond 255 characters is cut off, which leaves room for the terminator.
    const std::size_t length = strnlen(text, kBufferSize - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';

    // Keep at most 7 digits after the decimal point.
    const char* dot = std::strchr(buffer, '.');
    // The limit keeps the written index at 255 or less. For "3.14159265" the dot is at 1, so the
    // terminator lands at 9 and "3.1415926" remains; with fewer digits it falls behind the
    // existing end and changes nothing.
    if (dot != nullptr && dot - buffer <= 247) {
        buffer[dot - buffer + 8] = '\0';
    }
    return std::atof(buffer);
}

int nextPOT(int x)
{
    if (x <= 0) return 0;
    // Unsigned steps avoid signed overflow; above 2^30 the result wraps to 0x80000000.
    std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) - 1u);
    // The shifts copy the top set bit into all lower ones. For 5, v starts as 4 (binary 100),
    // becomes 110 and then 111, and adding 1 gives 8. Because 1 was subtracted first, 8 stays 8.
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(static_cast<std::uint32_t>(v) + 1u);
}

// Wall-clock seconds since the Unix epoch; a clock adjustment can make a later call return less,
// so differences may be negative.
double gettime()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1000000.0;
}

long long getTimeInMilliseconds()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    // Widening before the multiplication keeps the product from overflowing where time_t is 32
    // bits. Leftover microseconds are dropped.
    return static_cast<long long>(tv.tv_sec) * 1000 + static_cast<long long>(tv.tv_usec) / 1000;
}

LanguageType getLanguageTypeByISO2(const char* code)
{
    struct Entry {
        const char* iso2;
        LanguageType type;
    };
    static const Entry kEntries[] = {
        {"zh", LanguageType::CHINESE},    {"ja", LanguageType::JAPANESE},
        {"fr", LanguageType::FRENCH},     {"it", LanguageType::ITALIAN},
        {"de", LanguageType::GERMAN},     {"es", LanguageType::SPANISH},
        {"nl", LanguageType::DUTCH},      {"ru", LanguageType::RUSSIAN},
        {"hu", LanguageType::HUNGARIAN},  {"pt", LanguageType::PORTUGUESE},
        {"ko", LanguageType::KOREAN},     {"ar", LanguageType::ARABIC},
        {"nb", LanguageType::NORWEGIAN},  {"pl", LanguageType::POLISH},
        {"tr", LanguageType::TURKISH},    {"uk", LanguageType::UKRAINIAN},
        {"ro", LanguageType::ROMANIAN},   {"bg", LanguageType::BULGARIAN},
        {"be", LanguageType::BELARUSIAN},
    };
    if (code == nullptr) return LanguageType::ENGLISH;
    for (const Entry& entry : kEntries) {
        // Only the first two characters count, so "zh-Hans" matches "zh". Case matters: "ZH"
        // matches nothing and gives English.
        if (std::strncmp(code, entry.iso2, 2) == 0) return entry.type;
    }
    return LanguageType::ENGLISH;
}

} // namespace utils

namespace StringUtils {
namespace {

constexpr std::size_t kInitialFormatLength = 512;
// A formatting error (say, an unencodable wide character) does not clear with more room.
constexpr int kMaxFormatRetries = 3;

// Formats into the whole of buffer (plus its terminator); a copy keeps args usable again.
int formatInto(std::string& buffer, const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(&buffer[0], buffer.size() + 1, format, copy);
    va_end(copy);
    return n;
}

// vsnprintf returns the full length needed even when it truncates, so a 600-character result fails
// to fit 512, and a second pass runs at exactly 600. Negative results instead grow the buffer to
// 768, 1152 and 1728 before giving up with an empty string.
std::string formatList(const char* format, va_list args)
{
    std::string buffer(kInitialFormatLength, '\0');
    int n = formatInto(buffer, format, args);
    for (int retry = 0; n < 0 && retry < kMaxFormatRetries; ++retry) {
        buffer.resize(buffer.size() * 3 / 2);
        n = formatInto(buffer, format, args);
    }
    if (n < 0) return std::string();

    const auto length = static_cast<std::size_t>(n);
    if (length > buffer.size()) {
        buffer.resize(length);
        formatInto(buffer, format, args);
    } else {
        buffer.resize(length);
    }
    return buffer;
}

} // namespace

std::string format(const char* format, ...)
{
    if (format == nullptr) return std::string();
    va_list args;
    va_start(args, format);
    std::string result = formatList(format, args);
    va_end(args);
    return result;
}

// On malformed input this returns false and leaves outUtf32 as it was, because the result is built
// in a separate string and moved over only on success.
bool UTF8ToUTF32(const std::string& utf8, std::u32string& outUtf32)
{
    if (utf8.empty()) {
        outUtf32.clear();
        return true;
    }
    // One code point never needs more than one byte, so this can never be too short.
    std::u32string working(utf8.size(), U'\0');
    const auto* source = reinterpret_cast<const UTF8*>(utf8.data());
    UTF32* target = &working[0];
    const ConversionResult result = ConvertUTF8toUTF32(
        &source, source + utf8.size(), &target, target + working.size(), strictConversion);
    if (result != conversionOK) return false;

    // The converter advances target past the last code point written, so three bytes holding "é"
    // and "a" shrink to two elements.
    working.resize(static_cast<std::size_t>(target - &working[0]));
    outUtf32 = std::move(working);
    return true;
}

bool isUnicodeSpace(char32_t ch)
{
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 ||
           ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 ||
           ch == 0x202F || ch == 0x205F || ch == 0x3000;
}

bool isCJKUnicode(char32_t ch)
{
    return (ch >= 0x2E80 && ch <= 0x2FDF) || (ch >= 0x2FF0 && ch <= 0x9FBF) ||
           (ch >= 0xAC00 && ch <= 0xD7AF) || (ch >= 0xF900 && ch <= 0xFAFF) ||
           (ch >= 0xFE30 && ch <= 0xFE4F) || (ch >= 0x1F004 && ch <= 0x1F682);
}

// Apart from U+2060, these also satisfy isUnicodeSpace, so code that breaks lines at spaces has to
// test both.
bool isUnicodeNonBreaking(char32_t ch)
{
    return ch == 0x00A0 || ch == 0x2007 || ch == 0x202F || ch == 0x2060;
}

} // namespace StringUtils
} // namespace engine
