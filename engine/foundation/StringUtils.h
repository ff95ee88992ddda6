// Shared text helpers: printf-style formatting, UTF-8 decoding and character classes, number parsing, clocks and language codes.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

enum class LanguageType : std::int32_t {
    ENGLISH = 0,
    CHINESE = 1,
    FRENCH = 2,
    ITALIAN = 3,
    GERMAN = 4,
    SPANISH = 5,
    DUTCH = 6,
    RUSSIAN = 7,
    KOREAN = 8,
    JAPANESE = 9,
    HUNGARIAN = 10,
    PORTUGUESE = 11,
    ARABIC = 12,
    NORWEGIAN = 13,
    POLISH = 14,
    TURKISH = 15,
    UKRAINIAN = 16,
    ROMANIAN = 17,
    BULGARIAN = 18,
    BELARUSIAN = 19,
    CHINESE_TRADITIONAL = 20,
    CHINESE_SIMPLIFIED = 21,
};

namespace utils {

// Reads a number keeping at most 7 digits after the first decimal point; 0 for null.
double atof(const char* text);
// Smallest power of two >= x; 0 for x <= 0.
int nextPOT(int x);
// Wall-clock seconds since 1970.
double gettime();
// Wall-clock milliseconds since 1970.
long long getTimeInMilliseconds();
// Maps the first two characters of an ISO 639-1 code; ENGLISH when unknown.
LanguageType getLanguageTypeByISO2(const char* code);

} // namespace utils

namespace StringUtils {

// printf-style formatting into a string; empty when the format cannot be formatted.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Strict UTF-8 decoding; on malformed input returns false and leaves outUtf32 unchanged.
bool UTF8ToUTF32(const std::string& utf8, std::u32string& outUtf32);
bool isUnicodeSpace(char32_t ch);
bool isCJKUnicode(char32_t ch);
bool isUnicodeNonBreaking(char32_t ch);

} // namespace StringUtils
} // namespace engine
