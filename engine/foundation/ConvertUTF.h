// Low-level strict UTF-8 to UTF-32 decoding used by the string helpers.
#pragma once

namespace engine {

using UTF8 = unsigned char;
using UTF32 = char32_t;

enum ConversionResult {
    conversionOK = 0,     // every source byte consumed
    sourceExhausted = 1,  // a sequence runs past the end of the source
    targetExhausted = 2,  // no room left in the target
    sourceIllegal = 3,    // a malformed sequence or an invalid code point
};

enum ConversionFlags {
    strictConversion = 0,
    lenientConversion,
};

// Decodes [*sourceStart, sourceEnd) into [*targetStart, targetEnd); both pointers are advanced
// past what was consumed and produced.
ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF32** targetStart, UTF32* targetEnd, ConversionFlags flags);

// Whether the sequence of the given length (1 to 4) is well-formed UTF-8.
bool isLegalUTF8(const UTF8* source, int length);

} // namespace engine
