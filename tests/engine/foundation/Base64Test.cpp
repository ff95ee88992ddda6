/*
 * Runs engine::base64Decode over a table of good and odd inputs, then over failures and one long
 * text, checking the returned length, the block handed back and anything printed. The decode
 * helper captures both output streams around one call and returns the lot. A block that comes back
 * non-null belongs to the test, which releases it with std::free.
 */
#include "engine/foundation/Base64.h"

#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct Decoded {
    int length = 0;
    unsigned char* block = nullptr;
    std::string out;
    std::string err;
};

// The stderr capture starts last and is read first, so the two captures nest. The block stays null
// unless the decoder sets it.
Decoded decode(const std::string& text) {
    Decoded d;
    bqtest::CaptureStdout capture;
    testing::internal::CaptureStderr();
    d.length = engine::base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                    static_cast<uint32_t>(text.size()), &d.block);
    d.err = testing::internal::GetCapturedStderr();
    d.out = capture.finish();
    return d;
}

// Input and expected are std::string because both can hold zero bytes, which a C string would cut
// short.
struct DecodeCase {
    const char* name;
    std::string input;
    std::string expected;
};

// GoogleTest finds this by argument lookup and prints the case name instead of dumping the raw
// bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Base64DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(Base64DecodeTest, DecodesSilentlyIntoAnOwnedBlock) {
    const DecodeCase& c = GetParam();
    Decoded d = decode(c.input);
    // Even empty output needs a block: "" and "=" must give length 0 with a non-null pointer.
    ASSERT_NE(d.block, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d.block), static_cast<size_t>(d.length)), c.expected);
    EXPECT_EQ(d.out, "");
    EXPECT_EQ(d.err, "");
    std::free(d.block);
}

// The explicit 48 is needed because the first byte is zero, so a plain C string would end up
// empty. 64 characters of 6 bits make 384 bits, or 48 bytes.
const std::string kAlphabetBytes(
    "\x00\x10\x83\x10\x51\x87\x20\x92\x8B\x30\xD3\x8F\x41\x14\x93\x51\x55\x97\x61\x96\x9B\x71\xD7\x9F"
    "\x82\x18\xA3\x92\x59\xA7\xA2\x9A\xAB\xB2\xDB\xAF\xC3\x1C\xB3\xD3\x5D\xB7\xE3\x9E\xBB\xF3\xDF\xBF",
    48);

// A short last group counts only if padding follows it: "QUJDRA" loses the 12 bits of "RA", while
// "QQ=" yields "A" although one pad is absent. '-' and '_' are skipped like other foreign bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Base64DecodeTest,
    testing::Values(
        // RFC 4648 section 10.
        DecodeCase{"RfcEmpty", "", ""},
        DecodeCase{"RfcF", "Zg==", "f"},
        DecodeCase{"RfcFo", "Zm8=", "fo"},
        DecodeCase{"RfcFoo", "Zm9v", "foo"},
        DecodeCase{"RfcFoob", "Zm9vYg==", "foob"},
        DecodeCase{"RfcFooba", "Zm9vYmE=", "fooba"},
        DecodeCase{"RfcFoobar", "Zm9vYmFy", "foobar"},
        DecodeCase{"WholeAlphabet",
                   "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", kAlphabetBytes},
        DecodeCase{"ThreeBytes", "QUJD", "ABC"},
        DecodeCase{"OnePad", "QUI=", "AB"},
        DecodeCase{"TwoPads", "QQ==", "A"},
        DecodeCase{"MissingPadDropsPartialGroup", "QUJDRA", "ABC"},
        DecodeCase{"DanglingCharacterDropped", "QUJDR", "ABC"},
        DecodeCase{"LineBreakSkipped", "QUJD\nRA==", "ABCD"},
        DecodeCase{"ForeignBytesSkipped", std::string(" Q\tU\0J-_D\r\n\xFF", 12), "ABC"},
        DecodeCase{"TextAfterPadIgnored", "QQ==QUJD", "A"},
        DecodeCase{"PadAloneIsEmpty", "=", ""},
        DecodeCase{"NoAlphabetCharacter", "!!\n", ""},
        // Shortest inputs for their output: the block must hold the padded ending.
        DecodeCase{"TightSingleByte", "QQ=", "A"},
        DecodeCase{"TightAfterGroup", "QUJDQQ=", "ABCA"},
        DecodeCase{"TightTwoBytesAfterGroup", "QUJDQUI=", "ABCAB"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// One character carries 6 bits and a byte needs 8, hence the 2 missing bits. The pad makes this an
// error: "QUJDR" decodes to "ABC", but "QUJDR=" gives nothing, not even its complete first group.
TEST(Base64Decode, PadAfterSingleCharacterFailsWithBothMessages) {
    for (const char* text : {"Q===", "QUJDR=", "R="}) {
        SCOPED_TRACE(text);
        Decoded d = decode(text);
        EXPECT_EQ(d.length, 0);
        EXPECT_EQ(d.block, nullptr);
        EXPECT_EQ(d.err, "base64Decode: encoding incomplete: at least 2 bits missing");
        EXPECT_EQ(d.out, "Base64Utils: error decoding");
    }
}

TEST(Base64Decode, NullInputWithLengthFailsWithoutReading) {
    // Starts as a non-null pointer to itself, so finding null afterwards proves that the decoder
    // cleared it on failure.
    unsigned char* block = reinterpret_cast<unsigned char*>(&block);
    EXPECT_EQ(engine::base64Decode(nullptr, 8, &block), 0);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(engine::base64Decode(reinterpret_cast<const unsigned char*>("QUJD"), 4, nullptr), 0);
}

// Each round adds 9 characters, one of them a skipped line break, and 6 output bytes: 45000 in,
// 30000 out.
TEST(Base64Decode, LongTextDecodesEveryGroup) {
    std::string text;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        text += "Zm9vYmFy\n";
        expected += "foobar";
    }
    Decoded d = decode(text);
    ASSERT_NE(d.block, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d.block), static_cast<size_t>(d.length)), expected);
    std::free(d.block);
}

} // namespace
