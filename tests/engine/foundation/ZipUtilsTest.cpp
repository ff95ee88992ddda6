/*
 * Checks inflating of zlib and gzip data, and unwrapping of a container with a 16-byte header
 * whose payload may be partly enciphered. Inputs are made at run time: text, noise or zeros go
 * through zlib, and the result is used whole, cut, damaged or wrapped in a header, then the answer
 * is compared with the original data or an expected failure. A separate cipher written out here
 * produces the enciphered files. The key given to setENZKey outlives the call, so a test that
 * expects an enciphered file to unwrap must set its key first.
 */
#include "engine/foundation/ZipUtils.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using engine::ZipUtils;

// Repetitive text: compresses well, so small inputs inflate to large outputs.
Bytes textData(size_t size) {
    Bytes data;
    // Whole lines are appended until the size is reached or passed, and resize cuts the surplus.
    // The first ten lines have 21 characters, so size 100 takes five of them, 105 bytes, and loses
    // 5.
    for (size_t line = 0; data.size() < size; ++line) {
        const std::string text = "line " + std::to_string(line) + " of the sample\n";
        data.insert(data.end(), text.begin(), text.end());
    }
    data.resize(size);
    return data;
}

// Pseudo-random bytes: deflate cannot shrink them.
Bytes noiseData(size_t size, uint32_t seed) {
    Bytes data(size);
    for (auto& b : data) {
        // The generator relies on unsigned wrap-around, and the same seed gives the same bytes on
        // each run. The top byte is used because the low bits of such a generator repeat after
        // short periods.
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(seed >> 24);
    }
    return data;
}

// Compresses all of data in one call through a stream set up by the caller, then ends the stream.
Bytes finishDeflate(z_stream& s, const Bytes& data) {
    // deflateBound gives the worst-case size for a single call, so one deflate with Z_FINISH must
    // reach Z_STREAM_END. The stream has to be initialised before this point.
    Bytes out(deflateBound(&s, data.size()) + 32);
    s.next_in = const_cast<unsigned char*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    // total_out counts the bytes really written, so the unused end of the buffer is cut off.
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

Bytes deflateWith(const Bytes& data, int windowBits) {
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    return finishDeflate(s, data);
}

// By zlib's convention, 15 window bits give a zlib wrapper, and adding 16 gives a gzip wrapper
// instead.
Bytes zlibData(const Bytes& data) { return deflateWith(data, 15); }
Bytes gzipData(const Bytes& data) { return deflateWith(data, 15 + 16); }

// Makes a stream that cannot be inflated without the same preset dictionary. The dictionary has to
// be set after deflateInit and before the first deflate, and its terminating null is left out.
Bytes zlibWithDictionary(const Bytes& data) {
    z_stream s{};
    EXPECT_EQ(deflateInit(&s, Z_DEFAULT_COMPRESSION), Z_OK);
    const unsigned char dictionary[] = "line of the sample";
    EXPECT_EQ(deflateSetDictionary(&s, dictionary, sizeof(dictionary) - 1), Z_OK);
    return finishDeflate(s, data);
}

// size must not exceed data.size(), or the range runs past the end.
Bytes prefix(const Bytes& data, size_t size) { return Bytes(data.begin(), data.begin() + size); }

// Changes eight bytes starting a third of the way in and keeps the length. The data needs at least
// 11 bytes; with 10 the loop would reach index 10, one past the last.
Bytes damaged(Bytes data) {
    for (size_t i = data.size() / 3; i < data.size() / 3 + 8; ++i) data[i] ^= 0x5A;
    return data;
}

// A block handed out by the code under test, freed with free().
struct Block {
    // Stays null until a call stores a block, and free(nullptr) does nothing, so failed calls need
    // no special handling. A Block must not be copied, because both copies would free the same
    // pointer.
    unsigned char* ptr = nullptr;
    ~Block() { std::free(ptr); }
    Bytes bytes(int64_t length) const { return Bytes(ptr, ptr + length); }
};

TEST(ZipUtilsInflate, GzipAndZlibOfTheSameDataGiveTheSameBytes) {
    const Bytes data = textData(10000);
    Bytes zlib = zlibData(data);
    Bytes gzip = gzipData(data);
    ASSERT_TRUE(ZipUtils::isGZipBuffer(gzip.data(), static_cast<int64_t>(gzip.size())));
    Block fromZlib;
    Block fromGzip;
    const int64_t zlibLength = ZipUtils::inflateMemory(zlib.data(), static_cast<int64_t>(zlib.size()), &fromZlib.ptr);
    const int64_t gzipLength = ZipUtils::inflateMemory(gzip.data(), static_cast<int64_t>(gzip.size()), &fromGzip.ptr);
    ASSERT_EQ(zlibLength, static_cast<int64_t>(data.size()));
    ASSERT_EQ(gzipLength, static_cast<int64_t>(data.size()));
    EXPECT_EQ(fromZlib.bytes(zlibLength), data);
    EXPECT_EQ(fromGzip.bytes(gzipLength), data);
}

TEST(ZipUtilsInflate, BlockDoublesFromTheHint) {
    // 600 KiB lies between 512 KiB and 1 MiB, so the block has to grow past 512 KiB to hold it.
    const Bytes data = textData(600 * 1024);
    Bytes zlib = zlibData(data);
    Block block;
    const int64_t length = ZipUtils::inflateMemory(zlib.data(), static_cast<int64_t>(zlib.size()), &block.ptr);
    ASSERT_EQ(length, 600 * 1024);
    EXPECT_EQ(block.bytes(length), data);
    // 256 KiB, 512 KiB, then 1 MiB, which it keeps.
    const size_t usable = malloc_usable_size(block.ptr);
    // The usable size is at least the size asked for and may be rounded up, hence the 64 KiB of
    // slack. A block trimmed to 600 KiB fails the first check, and one doubled once more fails the
    // second.
    EXPECT_GE(usable, 1024u * 1024u);
    EXPECT_LT(usable, 1024u * 1024u + 64u * 1024u);
}

TEST(ZipUtilsInflate, StatusFormReportsLengthForAnyHint) {
    const Bytes data = textData(50000);
    Bytes gzip = gzipData(data);
    // The hints are negative, zero, too small, exact and too large. Doubling a hint of zero or
    // less would never make room, yet these must give the same result as the others.
    for (int64_t hint : {int64_t{-5}, int64_t{0}, int64_t{1}, int64_t{1000}, int64_t{50000}, int64_t{1 << 20}}) {
        SCOPED_TRACE(hint);
        Block block;
        int64_t length = -1;
        EXPECT_EQ(ZipUtils::inflateMemoryWithHint(gzip.data(), static_cast<int64_t>(gzip.size()), &block.ptr,
                                                  &length, hint),
                  Z_OK);
        ASSERT_EQ(length, static_cast<int64_t>(data.size()));
        EXPECT_EQ(block.bytes(length), data);
    }
}

// A broken input with the zlib code it must produce. The name becomes part of the test name, so it
// has to be unique and made of letters, digits or underscores.
struct BadStream {
    const char* name;
    Bytes input;
    int status;
};

// GoogleTest finds this by argument-dependent lookup and prints the name; otherwise it would dump
// the raw bytes of the struct.
void PrintTo(const BadStream& c, std::ostream* os) { *os << c.name; }

class ZipUtilsInflateFailure : public testing::TestWithParam<BadStream> {};

TEST_P(ZipUtilsInflateFailure, StatusFormAnswersZlibCodeAndLengthFormFrees) {
    BadStream c = GetParam();
    const int64_t size = static_cast<int64_t>(c.input.size());
    {
        // A tiny hint makes the block grow, so a truncated stream must not grow it without end.
        Block block;
        // Starting at -1 shows that a failed call really stores 0. The pointer is not checked:
        // Block frees whatever the call leaves there, so it must be null or a live allocation.
        int64_t length = -1;
        EXPECT_EQ(ZipUtils::inflateMemoryWithHint(c.input.data(), size, &block.ptr, &length, 16), c.status);
        EXPECT_EQ(length, 0);
    }
    // Points out at itself, a non-null address that is no heap block, so the null check below
    // passes only if the failed call clears the pointer.
    unsigned char* out = reinterpret_cast<unsigned char*>(&out);
    EXPECT_EQ(ZipUtils::inflateMemory(c.input.data(), size, &out), 0);
    EXPECT_EQ(out, nullptr);
}

// A stream that ends early answers Z_BUF_ERROR, even when only the 4-byte Adler-32 trailer is gone
// and all 4000 bytes could be decoded. Altered bytes, plain text and a needed dictionary answer
// Z_DATA_ERROR.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipUtilsInflateFailure,
    testing::Values(
        BadStream{"TruncatedZlib", prefix(zlibData(textData(300000)), zlibData(textData(300000)).size() / 2),
                  Z_BUF_ERROR},
        BadStream{"TruncatedGzip", prefix(gzipData(noiseData(5000, 7)), 3000), Z_BUF_ERROR},
        BadStream{"ZlibWithoutTrailer", prefix(zlibData(textData(4000)), zlibData(textData(4000)).size() - 4),
                  Z_BUF_ERROR},
        BadStream{"EmptyInput", Bytes{}, Z_BUF_ERROR},
        BadStream{"DamagedZlib", damaged(zlibData(noiseData(4000, 3))), Z_DATA_ERROR},
        BadStream{"DamagedGzip", damaged(gzipData(noiseData(4000, 5))), Z_DATA_ERROR},
        BadStream{"NotCompressed", textData(100), Z_DATA_ERROR},
        BadStream{"NeedsDictionary", zlibWithDictionary(textData(2000)), Z_DATA_ERROR}),
    [](const testing::TestParamInfo<BadStream>& info) { return std::string(info.param.name); });

TEST(ZipUtilsInflate, RejectsNegativeOrMissingInput) {
    Bytes zlib = zlibData(textData(100));
    unsigned char* out = reinterpret_cast<unsigned char*>(&out);
    EXPECT_EQ(ZipUtils::inflateMemory(zlib.data(), -1, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ZipUtils::inflateMemory(nullptr, 10, &out), 0);
    EXPECT_EQ(out, nullptr);
    // With nowhere to store the block, the call must answer 0 instead of writing through null.
    EXPECT_EQ(ZipUtils::inflateMemory(zlib.data(), static_cast<int64_t>(zlib.size()), nullptr), 0);
}

TEST(ZipUtilsSignatures, RecognisesENZAndGzipHeaders) {
    struct Case {
        Bytes bytes;
        bool enz;
        bool gzip;
    };
    // The variants differ from this header in one byte. In the fourth byte 0x21 and 0x70 are both
    // accepted and 0x22 is not; 15 bytes of a good header are too few, while gzip needs just its
    // first two bytes.
    Bytes plain16 = {0x43, 0x43, 0x5A, 0x21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes enciphered16 = plain16;
    enciphered16[3] = 0x70;
    Bytes other16 = plain16;
    other16[3] = 0x22;
    Bytes lower16 = plain16;
    lower16[2] = 0x7A;
    const Case cases[] = {
        {prefix(plain16, 15), false, false},
        {plain16, true, false},
        {enciphered16, true, false},
        {other16, false, false},
        {lower16, false, false},
        {Bytes{0x1F}, false, false},
        {Bytes{0x1F, 0x8B}, false, true},
        {Bytes{0x1F, 0x8C}, false, false},
        {Bytes{0x8B, 0x1F}, false, false},
        {Bytes{}, false, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const int64_t size = static_cast<int64_t>(c.bytes.size());
        EXPECT_EQ(ZipUtils::isENZBuffer(c.bytes.data(), size), c.enz);
        EXPECT_EQ(ZipUtils::isGZipBuffer(c.bytes.data(), size), c.gzip);
    }
    EXPECT_FALSE(ZipUtils::isENZBuffer(nullptr, 16));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(nullptr, 2));
}

// The 16-byte header, big-endian, with a reserved field that must be ignored.
Bytes enzFile(unsigned char kind, uint16_t compression, uint16_t version, uint32_t claimed, const Bytes& payload) {
    Bytes file(16 + payload.size());
    // Bytes 0 to 3 hold the signature and kind, 4 to 5 the compression, 6 to 7 the version, 8 to
    // 11 the reserved field and 12 to 15 the claimed length. A claim of 5000 is 0x1388 and is
    // stored as 00 00 13 88.
    const unsigned char header[16] = {
        0x43, 0x43, 0x5A, kind,
        static_cast<unsigned char>(compression >> 8), static_cast<unsigned char>(compression),
        static_cast<unsigned char>(version >> 8), static_cast<unsigned char>(version),
        0xDE, 0xAD, 0xBE, 0xEF,
        static_cast<unsigned char>(claimed >> 24), static_cast<unsigned char>(claimed >> 16),
        static_cast<unsigned char>(claimed >> 8), static_cast<unsigned char>(claimed)};
    std::memcpy(file.data(), header, sizeof(header));
    // An empty vector may return null from data(), which memcpy does not accept even for zero
    // bytes.
    if (!payload.empty()) std::memcpy(file.data() + 16, payload.data(), payload.size());
    return file;
}

// Kind 0x21 marks a payload that is not enciphered, and the claim is the true inflated length.
Bytes plainENZ(const Bytes& data, uint16_t version = 0) {
    return enzFile(0x21, 0, version, static_cast<uint32_t>(data.size()), zlibData(data));
}

// Answers the unwrapped length, or -1 on failure. The file is passed by non-const reference
// because an enciphered one is deciphered in its own buffer.
int32_t unwrap(Bytes& file, Block& block) {
    return ZipUtils::inflateENZBuffer(file.data(), static_cast<int64_t>(file.size()), &block.ptr);
}

TEST(ZipUtilsENZ, PlainVersionsUpToTwoUnwrap) {
    const Bytes data = textData(70000);
    for (uint16_t version : {0, 1, 2}) {
        SCOPED_TRACE(version);
        Bytes file = plainENZ(data, version);
        ASSERT_TRUE(ZipUtils::isENZBuffer(file.data(), static_cast<int64_t>(file.size())));
        Block block;
        ASSERT_EQ(unwrap(file, block), 70000);
        EXPECT_EQ(block.bytes(70000), data);
    }
}

struct BadENZ {
    const char* name;
    Bytes file;
};

void PrintTo(const BadENZ& c, std::ostream* os) { *os << c.name; }

class ZipUtilsENZFailure : public testing::TestWithParam<BadENZ> {};

TEST_P(ZipUtilsENZFailure, AnswersMinusOneWithoutBlock) {
    Bytes file = GetParam().file;
    // Starts non-null, so a refused file has to clear the pointer and not merely leave it alone.
    unsigned char* out = reinterpret_cast<unsigned char*>(&out);
    EXPECT_EQ(ZipUtils::inflateENZBuffer(file.data(), static_cast<int64_t>(file.size()), &out), -1);
    EXPECT_EQ(out, nullptr);
}

// Constants at namespace scope are built in the order they are defined, so kSample must stay ahead
// of the two derived from it.
const Bytes kSample = textData(5000);
const Bytes kSampleZlib = zlibData(kSample);
const uint32_t kSampleSize = static_cast<uint32_t>(kSample.size());

Bytes withByte(Bytes file, size_t index, unsigned char value) {
    file[index] = value;
    return file;
}

// Enciphered files are accepted only with version 0, unlike plain ones, which may go up to 2. A
// claim of 0x80000000 does not fit the signed 32-bit answer. Deflate expands at most about 1032 to
// 1, so a payload made from 5000 bytes of text cannot reach 100000000 and that claim can be
// refused from the sizes alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipUtilsENZFailure,
    testing::Values(
        BadENZ{"PlainVersionThree", enzFile(0x21, 0, 3, kSampleSize, kSampleZlib)},
        BadENZ{"PlainCompressionOne", enzFile(0x21, 1, 0, kSampleSize, kSampleZlib)},
        BadENZ{"EncipheredVersionOne", enzFile(0x70, 0, 1, kSampleSize, kSampleZlib)},
        BadENZ{"EncipheredCompressionOne", enzFile(0x70, 1, 0, kSampleSize, kSampleZlib)},
        BadENZ{"UnknownKind", enzFile(0x22, 0, 0, kSampleSize, kSampleZlib)},
        BadENZ{"WrongFirstByte", withByte(plainENZ(kSample), 0, 0x44)},
        BadENZ{"WrongSecondByte", withByte(plainENZ(kSample), 1, 0x44)},
        BadENZ{"WrongThirdByte", withByte(plainENZ(kSample), 2, 0x5B)},
        BadENZ{"HeaderOnly", enzFile(0x21, 0, 0, 0, Bytes{})},
        BadENZ{"TruncatedHeader", prefix(plainENZ(kSample), 15)},
        BadENZ{"EmptyBuffer", Bytes{}},
        BadENZ{"TruncatedPayload", prefix(plainENZ(kSample), 16 + kSampleZlib.size() / 2)},
        BadENZ{"DamagedPayload", enzFile(0x21, 0, 0, kSampleSize, damaged(zlibData(noiseData(5000, 9))))},
        BadENZ{"ClaimShorterThanData", enzFile(0x21, 0, 0, kSampleSize - 1, kSampleZlib)},
        BadENZ{"ClaimBeyondSignedRange", enzFile(0x21, 0, 0, 0x80000000u, kSampleZlib)},
        BadENZ{"ClaimOfFourGigabytes", enzFile(0x21, 0, 0, 0xFFFFFFFFu, kSampleZlib)},
        BadENZ{"ClaimNoPayloadCanReach", enzFile(0x21, 0, 0, 100000000u, kSampleZlib)}),
    [](const testing::TestParamInfo<BadENZ>& info) { return std::string(info.param.name); });

TEST(ZipUtilsENZ, ClaimLongerThanDataAnswersClaimWithZeroedTail) {
    // The caller receives a block of the full claimed length, 5300 bytes, so the 300 bytes after
    // the decoded data must be zero rather than uninitialised.
    Bytes file = enzFile(0x21, 0, 0, kSampleSize + 300, kSampleZlib);
    Block block;
    ASSERT_EQ(unwrap(file, block), static_cast<int32_t>(kSampleSize + 300));
    Bytes expected = kSample;
    expected.resize(kSampleSize + 300, 0);
    EXPECT_EQ(block.bytes(kSampleSize + 300), expected);
}

TEST(ZipUtilsENZ, MostCompressibleDataStaysWithinTheClaimBound) {
    // Zeros compress close to deflate's limit, 4 MiB to roughly 4 KB. A limit on claims set much
    // below 1032 to 1 would wrongly refuse this file.
    const Bytes zeros(4 * 1024 * 1024, 0);
    Bytes file = plainENZ(zeros);
    Block block;
    ASSERT_EQ(unwrap(file, block), static_cast<int32_t>(zeros.size()));
    EXPECT_EQ(block.bytes(static_cast<int64_t>(zeros.size())), zeros);
}

// Corrected Block TEA written out from its published description.
void referenceBlockTEA(std::vector<uint32_t>& v, const uint32_t key[4]) {
    // Needs at least two words. Short blocks get more rounds: 6 + 52 / 2 = 32 for two words, but 6
    // for 1,024.
    const size_t n = v.size();
    uint32_t rounds = static_cast<uint32_t>(6 + 52 / n);
    uint32_t sum = 0;
    uint32_t y = 0;
    uint32_t z = v[n - 1];
    // Captures by reference, so each call sees the current sum and the current neighbours y and z.
    auto mx = [&](size_t p, uint32_t e) {
        return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
    };
    do {
        sum += 0x9E3779B9u;
        const uint32_t e = (sum >> 2) & 3;
        size_t p = 0;
        // Each word is changed using its right neighbour and its already changed left neighbour,
        // so the order of the loop is part of the cipher.
        for (; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += mx(p, e);
        }
        // The last word takes the first, already changed, as its right neighbour. p is now n - 1,
        // which the mix needs to pick its key word.
        y = v[0];
        z = v[n - 1] += mx(p, e);
    } while (--rounds);
}

// The enciphered files are built with this cipher, so it is checked on its own; a slip in it would
// otherwise look like a failure to unwrap.
TEST(ZipUtilsENZ, ReferenceCipherMatchesPublishedVector) {
    const uint32_t key[4] = {0, 0, 0, 0};
    std::vector<uint32_t> block = {0, 0};
    referenceBlockTEA(block, key);
    EXPECT_EQ(block, (std::vector<uint32_t>{0x053704ABu, 0x575D8C80u}));
}

// Enciphers the file from byte 12 on: the first 512 little-endian words, then every 64th word,
// each with the next of the 1,024 key-stream words; a trailing partial word stays as it is.
void encipher(Bytes& file, const uint32_t key[4]) {
    // Enciphering 1,024 zero words with the key gives the key stream that is combined with the
    // file.
    std::vector<uint32_t> stream(1024, 0);
    referenceBlockTEA(stream, key);
    const size_t words = (file.size() - 12) / 4;
    size_t used = 0;
    for (size_t w = 0; w < words; ++w) {
        if (w >= 512 && (w - 512) % 64 != 0) continue;
        // The stream index counts enciphered words, not positions: word 512 takes stream word 512,
        // but word 576 takes 513. It wraps to 0 at word 512 + 512 * 64 = 33280.
        const uint32_t k = stream[used++ % 1024];
        // Working byte by byte, lowest first, gives little-endian words on any host. XOR undoes
        // itself, so the same step also deciphers.
        for (size_t b = 0; b < 4; ++b) file[12 + 4 * w + b] ^= static_cast<unsigned char>(k >> (8 * b));
    }
}

// The length is written before enciphering because it sits at byte 12, where the enciphered part
// begins; the signature, kind, compression and version stay readable.
Bytes encipheredENZ(const Bytes& data, const uint32_t key[4]) {
    Bytes file = enzFile(0x70, 0, 0, static_cast<uint32_t>(data.size()), zlibData(data));
    encipher(file, key);
    return file;
}

const uint32_t kKey[4] = {0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u};

TEST(ZipUtilsENZ, EncipheredPayloadsOfEverySizeUnwrap) {
    ZipUtils::setENZKey(kKey[0], kKey[1], kKey[2], kKey[3]);
    // Collects how many bytes are left over after the last whole word, to prove at the end that
    // the chosen sizes really give all four remainders, 0 to 3.
    std::set<size_t> partialWords;
    // Noise keeps the payload as long as the data, so these sizes give short payloads, payloads
    // ending in a partial word of each length, and one long enough to wrap the key stream.
    for (size_t size : {size_t{0}, size_t{40}, size_t{1500}, size_t{1501}, size_t{1502}, size_t{1503},
                        size_t{3000}, size_t{200000}}) {
        SCOPED_TRACE(size);
        const Bytes data = noiseData(size, static_cast<uint32_t>(size) + 1);
        Bytes file = encipheredENZ(data, kKey);
        partialWords.insert((file.size() - 12) % 4);
        Block block;
        const int32_t length = unwrap(file, block);
        // For size 0 the right answer is 0, which must stay distinct from the -1 of a failure.
        ASSERT_EQ(length, static_cast<int32_t>(size));
        EXPECT_EQ(block.bytes(length), data);
        // Deciphered in place: the length field reads plain again.
        EXPECT_EQ(Bytes(file.begin() + 12, file.begin() + 16),
                  (Bytes{static_cast<unsigned char>(size >> 24), static_cast<unsigned char>(size >> 16),
                         static_cast<unsigned char>(size >> 8), static_cast<unsigned char>(size)}));
    }
    EXPECT_EQ(partialWords.size(), 4u);
}

TEST(ZipUtilsENZ, NewKeyReplacesTheKeyStream) {
    const uint32_t otherKey[4] = {0xCAFEF00Du, 1, 2, 3};
    const Bytes data = noiseData(9000, 11);
    ZipUtils::setENZKey(kKey[0], kKey[1], kKey[2], kKey[3]);
    Bytes first = encipheredENZ(data, kKey);
    Block firstBlock;
    // Unwrapping once here puts the first key's stream to use before the key changes.
    ASSERT_EQ(unwrap(first, firstBlock), 9000);

    // Still under the first key, so the length and payload decipher to wrong bytes and the file
    // must be refused.
    Bytes wrongKey = encipheredENZ(data, otherKey);
    Block wrongBlock;
    EXPECT_EQ(unwrap(wrongKey, wrongBlock), -1);
    EXPECT_EQ(wrongBlock.ptr, nullptr);

    // The new key must replace anything derived from the old one, or the second file would fail
    // like the one above.
    ZipUtils::setENZKey(otherKey[0], otherKey[1], otherKey[2], otherKey[3]);
    Bytes second = encipheredENZ(data, otherKey);
    Block secondBlock;
    ASSERT_EQ(unwrap(second, secondBlock), 9000);
    EXPECT_EQ(secondBlock.bytes(9000), data);
}

TEST(ZipUtilsENZ, RejectedEncipheredHeaderLeavesBufferUntouched) {
    ZipUtils::setENZKey(kKey[0], kKey[1], kKey[2], kKey[3]);
    // The version lies before byte 12 and is readable without the key, so the file can be refused
    // before any byte is deciphered in place.
    Bytes file = enzFile(0x70, 0, 1, kSampleSize, kSampleZlib);
    const Bytes before = file;
    Block block;
    EXPECT_EQ(unwrap(file, block), -1);
    EXPECT_EQ(file, before);
}

} // namespace
