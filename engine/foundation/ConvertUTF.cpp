/*
 * Decodes UTF-8 into UTF-32 one sequence at a time. The lead byte gives the sequence length, the
 * whole sequence is validated, and only then are its bytes folded into one code point. The loop
 * stops at the first sequence that is cut short, malformed or has no room left, with the source
 * pointer at that sequence's start and the earlier output kept.
 */
#include "engine/foundation/ConvertUTF.h"

namespace engine {
namespace {

// Subtracted after accumulating six bits per byte, indexed by the number of continuation bytes.
constexpr UTF32 kOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                       0x03C82080u, 0xFA082080u, 0x82082080u};

constexpr UTF32 kReplacementChar = 0xFFFD;
constexpr UTF32 kMaxLegalUTF32 = 0x10FFFF;
constexpr UTF32 kSurrogateLow = 0xD800;
constexpr UTF32 kSurrogateHigh = 0xDFFF;

// Goes by range alone: a stray continuation byte counts as 0 and leads from 0xF8 up give 4 or 5.
// isLegalUTF8 turns both down later.
int trailingBytesForUTF8(UTF8 lead)
{
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

bool isContinuation(UTF8 byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

// The first continuation byte is narrower after some leads: this rules out overlong forms,
// surrogates and code points above U+10FFFF.
bool isLegalSecondByte(UTF8 lead, UTF8 second)
{
    switch (lead) {
    case 0xE0: return second >= 0xA0;
    case 0xED: return second < 0xA0;
    case 0xF0: return second >= 0x90;
    case 0xF4: return second < 0x90;
    default: return true;
    }
}

bool isLegalLead(UTF8 lead)
{
    // 0xC0 and 0xC1 could only start overlong forms of values below 0x80; leads above 0xF4 would
    // exceed U+10FFFF.
    return lead < 0x80 || (lead >= 0xC2 && lead <= 0xF4);
}

} // namespace

bool isLegalUTF8(const UTF8* source, int length)
{
    if (length < 1 || length > 4) return false;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(source[i])) return false;
    }
    if (length >= 2 && !isLegalSecondByte(source[0], source[1])) return false;
    return isLegalLead(source[0]);
}

ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF32** targetStart, UTF32* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF8* source = *sourceStart;
    UTF32* target = *targetStart;
    while (source < sourceEnd) {
        const int extra = trailingBytesForUTF8(*source);
        // Equality already means one byte short, as extra leaves out the lead. This must come
        // before isLegalUTF8, which reads all the bytes.
        if (extra >= sourceEnd - source) {
            result = sourceExhausted;
            break;
        }
        if (!isLegalUTF8(source, extra + 1)) {
            result = sourceIllegal;
            break;
        }
        UTF32 ch = 0;
        for (int i = 0; i <= extra; ++i) {
            ch = (ch << 6) + *source++;
        }
        // Removes the marker bits summed in above: 0xC3 0xA9 gives 195 * 64 + 169 = 12649, less
        // 0x3080 (12416) is 233, U+00E9.
        ch -= kOffsetsFromUTF8[extra];

        if (target >= targetEnd) {
            // Steps back so that a further call with more room decodes this sequence again.
            source -= extra + 1;
            result = targetExhausted;
            break;
        }
        if (ch > kMaxLegalUTF32) {
            result = sourceIllegal;
            *target++ = kReplacementChar;
        } else if (ch >= kSurrogateLow && ch <= kSurrogateHigh) {
            if (flags == strictConversion) {
                source -= extra + 1;
                result = sourceIllegal;
                break;
            }
            *target++ = kReplacementChar;
        } else {
            *target++ = ch;
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

} // namespace engine
