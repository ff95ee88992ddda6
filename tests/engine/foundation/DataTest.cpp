/*
 * Pins down how a Data object owns its byte buffer through copying, adopting, moving, handing over
 * and clearing. Buffers meant for adoption are built with malloc by a small helper, since Data
 * frees what it owns and a caller frees a taken buffer with std::free. Several cases share one
 * check that empty means a null pointer, a size of zero and isNull() together. The fastSet cases
 * show that isNull() can also hold while a buffer is still kept.
 */
#include "engine/foundation/Data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

using engine::Data;

namespace {

unsigned char* mallocCopy(const std::string& text)
{
    // malloc(0) may return null, so an empty text still asks for one byte. The terminating zero is
    // not copied.
    auto* buffer = static_cast<unsigned char*>(std::malloc(text.size() == 0 ? 1 : text.size()));
    std::memcpy(buffer, text.data(), text.size());
    return buffer;
}

const unsigned char* bytesOf(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

std::string contentOf(const Data& data)
{
    // The explicit length matters because the buffer carries no terminating zero.
    return std::string(reinterpret_cast<const char*>(data.getBytes()), static_cast<std::size_t>(data.getSize()));
}

void expectEmpty(const Data& data)
{
    EXPECT_EQ(data.getBytes(), nullptr);
    EXPECT_EQ(data.getSize(), 0);
    EXPECT_TRUE(data.isNull());
}

} // namespace

TEST(DataTest, DefaultIsEmpty)
{
    Data data;
    expectEmpty(data);
}

TEST(DataTest, CopyMakesAnIndependentBuffer)
{
    std::string source = "hello";
    Data data;
    data.copy(bytesOf(source), 5);
    // Distinct pointers alone are not enough, so the source is altered next and the copy must
    // still read hello.
    ASSERT_NE(data.getBytes(), bytesOf(source));
    source[0] = 'J';
    EXPECT_EQ(contentOf(data), "hello");
    EXPECT_FALSE(data.isNull());
}

TEST(DataTest, CopyWithoutPositiveSizeOrBytesLeavesDataEmpty)
{
    const std::string source = "abc";
    struct Case {
        const unsigned char* bytes;
        std::int64_t size;
    };
    const Case cases[] = {
        {bytesOf(source), 0},
        {bytesOf(source), -1},
        {bytesOf(source), std::numeric_limits<std::int64_t>::min()},
        {nullptr, 3},
    };
    for (const Case& c : cases) {
        Data data;
        // Filling the object first shows that a rejected copy drops the old four bytes instead of
        // leaving them.
        data.copy(bytesOf("held"), 4);
        data.copy(c.bytes, c.size);
        expectEmpty(data);
    }
}

TEST(DataTest, CopyOfItsOwnBytesKeepsTheContent)
{
    Data data;
    data.copy(bytesOf("abcdef"), 6);
    // Source and destination are the same buffer here, so copy must not free the old bytes before
    // reading them.
    data.copy(data.getBytes(), data.getSize());
    EXPECT_EQ(contentOf(data), "abcdef");

    // A slice of its own buffer.
    data.copy(data.getBytes() + 2, 3);
    EXPECT_EQ(contentOf(data), "cde");
}

TEST(DataTest, CopyConstructorCopiesDeeply)
{
    Data original;
    original.copy(bytesOf("xyz"), 3);
    Data copied(original);
    EXPECT_NE(copied.getBytes(), original.getBytes());
    EXPECT_EQ(contentOf(copied), "xyz");
    EXPECT_EQ(contentOf(original), "xyz");

    Data empty;
    Data copiedEmpty(empty);
    expectEmpty(copiedEmpty);
}

TEST(DataTest, MoveConstructorHandsTheBufferOver)
{
    Data original;
    original.copy(bytesOf("move"), 4);
    unsigned char* pointer = original.getBytes();
    Data moved(std::move(original));
    EXPECT_EQ(moved.getBytes(), pointer);
    EXPECT_EQ(moved.getSize(), 4);
    expectEmpty(original);
}

TEST(DataTest, MoveAssignmentReplacesAndEmptiesTheSource)
{
    Data target;
    target.copy(bytesOf("old"), 3);
    Data source;
    source.copy(bytesOf("newer"), 5);
    unsigned char* pointer = source.getBytes();
    target = std::move(source);
    EXPECT_EQ(target.getBytes(), pointer);
    EXPECT_EQ(contentOf(target), "newer");
    expectEmpty(source);
}

TEST(DataTest, MoveAssignmentToItselfKeepsTheBuffer)
{
    Data data;
    data.copy(bytesOf("self"), 4);
    unsigned char* pointer = data.getBytes();
    // The reference gives a genuine self-move without the literal form that compilers may warn
    // about.
    Data& alias = data;
    data = std::move(alias);
    EXPECT_EQ(data.getBytes(), pointer);
    EXPECT_EQ(contentOf(data), "self");
}

TEST(DataTest, FastSetAdoptsTheBufferWithoutCopying)
{
    unsigned char* buffer = mallocCopy("adopted");
    Data data;
    data.fastSet(buffer, 7);
    EXPECT_EQ(data.getBytes(), buffer);
    EXPECT_EQ(contentOf(data), "adopted");
}

TEST(DataTest, FastSetWithNegativeSizeStoresZero)
{
    unsigned char* buffer = mallocCopy("x");
    Data data;
    data.fastSet(buffer, -8);
    EXPECT_EQ(data.getSize(), 0);
    EXPECT_TRUE(data.isNull());
    // The buffer stays owned (freed by the destructor; a sanitizer run would report a leak otherwise).
    EXPECT_EQ(data.getBytes(), buffer);
}

TEST(DataTest, TakeBufferHandsOwnershipToTheCaller)
{
    Data data;
    data.copy(bytesOf("take"), 4);
    unsigned char* pointer = data.getBytes();
    // Starts at -1 so that the 4 checked below can only have been written by takeBuffer.
    std::int64_t size = -1;
    unsigned char* taken = data.takeBuffer(&size);
    EXPECT_EQ(taken, pointer);
    EXPECT_EQ(size, 4);
    expectEmpty(data);
    std::free(taken);

    data.copy(bytesOf("again"), 5);
    taken = data.takeBuffer(nullptr);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(std::memcmp(taken, "again", 5), 0);
    expectEmpty(data);
    std::free(taken);
}

TEST(DataTest, IsNullForMissingBytesOrZeroSize)
{
    Data zeroSize;
    zeroSize.fastSet(mallocCopy("abc"), 0);
    EXPECT_TRUE(zeroSize.isNull());

    Data nullBytes;
    nullBytes.fastSet(nullptr, 5);
    EXPECT_TRUE(nullBytes.isNull());
    // Nothing needs freeing here, as the buffer handed back is the null one set above.
    nullBytes.takeBuffer(nullptr);

    Data filled;
    filled.fastSet(mallocCopy("abc"), 3);
    EXPECT_FALSE(filled.isNull());
}

TEST(DataTest, ClearFreesAndEmpties)
{
    Data data;
    data.copy(bytesOf("gone"), 4);
    data.clear();
    expectEmpty(data);
    // Clearing an object that is already empty must not free the old buffer a second time.
    data.clear();
    expectEmpty(data);
}
