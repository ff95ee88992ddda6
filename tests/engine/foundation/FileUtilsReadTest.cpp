/*
 * Checks reading: whole files into buffers, strings and Data, file sizes and extensions, and
 * single entries of zip archives. getContents asks a ResizableBuffer for room, so FailingBuffer
 * and ShrinkingBuffer use that call to cause a failure in the middle of a read. Archives come from
 * two sources: writeZip makes honest ones with the zip library, while storedZip lays out the bytes
 * by hand so that the headers can lie. Raw blocks handed back by the utilities belong to the
 * caller, and takeBlock copies and frees them.
 */
#include "engine/foundation/FileUtils.h"

#include "tests/engine/foundation/FileUtilsTestSupport.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

using engine::Data;
using engine::FileUtils;
using engine::ResizableBuffer;
using engine::ResizableBufferAdapter;
using Status = engine::FileUtils::Status;

namespace {

class FileUtilsReadTest : public bqtest::FileUtilsFixture {};

// Takes the length from getSize(), so zero bytes inside the data do not cut the text short.
std::string textOf(const Data& data)
{
    return std::string(reinterpret_cast<const char*>(data.getBytes()), static_cast<std::size_t>(data.getSize()));
}

// A buffer that can never grow, as when memory runs out.
class FailingBuffer : public ResizableBuffer {
public:
    bool resize(std::size_t size) override
    {
        // Recorded before refusing, so a test can see how often and for how much the reader asked.
        requested.push_back(size);
        return false;
    }
    void* buffer() const override { return nullptr; }
    std::vector<std::size_t> requested;
};

// Shrinks the file on disk while it is being read, so fewer bytes arrive than its size said.
class ShrinkingBuffer : public ResizableBuffer {
public:
    // The adapter points at this object's own `text`, so a copy of this buffer would still write
    // into the original.
    explicit ShrinkingBuffer(std::string path) : _path(std::move(path)), _adapter(&text) {}
    bool resize(std::size_t size) override
    {
        // The resize request comes once the size is known but before the bytes are read. For 10
        // bytes the file is cut to 5 while the buffer still gets 10. `_shrunk` keeps a later
        // resize to 5 from cutting the file again, to 2.
        if (!_shrunk && size > 0 && truncate(_path.c_str(), static_cast<off_t>(size / 2)) == 0) _shrunk = true;
        return _adapter.resize(size);
    }
    void* buffer() const override { return _adapter.buffer(); }
    std::string text;

private:
    std::string _path;
    ResizableBufferAdapter<std::string> _adapter;
    bool _shrunk = false;
};

// Appends the low byte first whatever the host's byte order, and drops bits above the sixteenth:
// 10 becomes 0a 00.
void put16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

// The low half goes first, so 0x04034b50 is written as 50 4b 03 04.
void put32(std::string& out, std::uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// One stored (uncompressed) entry whose headers claim the given size and checksum.
std::string storedZip(const std::string& name, const std::string& bytes, std::uint32_t claimedSize, std::uint32_t crc)
{
    // The same claim goes into both size fields of both headers. They agree with each other, and
    // only the stored bytes can contradict them.
    const auto stored = static_cast<std::uint32_t>(claimedSize);
    std::string zip;
    put32(zip, 0x04034b50);
    put16(zip, 10);
    put16(zip, 0);
    put16(zip, 0);  // stored
    put16(zip, 0);
    put16(zip, 0x21);
    put32(zip, crc);
    put32(zip, stored);
    put32(zip, stored);
    put16(zip, static_cast<unsigned>(name.size()));
    put16(zip, 0);
    zip += name + bytes;
    // Measured from the bytes really written, not from the claim, so the directory can be found
    // even when the size is a lie. For "e.txt" holding "stored bytes" it is 30 + 5 + 12 = 47.
    const auto centralStart = static_cast<std::uint32_t>(zip.size());
    put32(zip, 0x02014b50);
    put16(zip, 20);
    put16(zip, 10);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0x21);
    put32(zip, crc);
    put32(zip, stored);
    put32(zip, stored);
    put16(zip, static_cast<unsigned>(name.size()));
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0);
    put32(zip, 0);
    // Offset of the local header, which is zero because the only entry opens the archive.
    put32(zip, 0);
    zip += name;
    const auto centralSize = static_cast<std::uint32_t>(zip.size()) - centralStart;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    // One entry on this disk and one in total, followed by the size and start of the directory.
    put16(zip, 1);
    put16(zip, 1);
    put32(zip, centralSize);
    put32(zip, centralStart);
    put16(zip, 0);
    return zip;
}

std::uint32_t crcOf(const std::string& bytes)
{
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// A deflated archive written with the zip library itself.
bool writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) return false;
    bool ok = true;
    for (const auto& [name, bytes] : entries) {
        // After a failure the short circuit skips the remaining calls, but the loop still runs out
        // so that the archive is closed below.
        ok = ok && zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands first in the condition so that it runs, and releases the handle, even when
    // an entry failed.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Takes ownership of the block: it is freed here and must not be used afterwards.
std::string takeBlock(unsigned char* block, std::int64_t size)
{
    std::string text(reinterpret_cast<const char*>(block), static_cast<std::size_t>(size));
    std::free(block);
    return text;
}

}  // namespace

TEST_F(FileUtilsReadTest, StatusForEachKindOfFile)
{
    // The explicit length is needed, because a string made from the bare literal would end at the
    // first zero and hold just "a".
    const std::string withZeros("a\0b\0c", 5);
    asset("zeros.bin", withZeros);
    asset("empty.txt", "");
    assetFolder("folder");
    const std::string file = asset("plain.txt", "plain");
    struct Case {
        std::string name;
        Status status;
        std::string contents;  // "keep" when the buffer must be left untouched
    };
    // A relative name that the search cannot find ends as NotExists. An absolute name skips the
    // search and fails only when opened. A folder is found, but fails when read.
    const std::vector<Case> cases = {
        {"", Status::NotExists, "keep"},
        {"missing.txt", Status::NotExists, "keep"},
        {root() + "missing.txt", Status::OpenFailed, "keep"},
        {file + "/below", Status::OpenFailed, "keep"},
        {"folder", Status::ReadFailed, ""},
        {"empty.txt", Status::OK, ""},
        {"zeros.bin", Status::OK, withZeros},
        {file, Status::OK, "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "keep";
        ResizableBufferAdapter<std::string> buffer(&text);
        EXPECT_EQ(fu->getContents(c.name, &buffer), c.status);
        // After a failed read the contents are left open, so the empty text given for "folder" is
        // not compared.
        if (c.status != Status::ReadFailed) {
            EXPECT_EQ(text, c.contents);
        }

        // Starts at a value that no case expects, so a zero afterwards shows that the call wrote
        // it.
        std::int64_t size = 99;
        unsigned char* block = fu->getFileData(c.name, "r", &size);
        if (c.status == Status::OK && !c.contents.empty()) {
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(takeBlock(block, size), c.contents);
        } else {
            EXPECT_EQ(size, 0);
            // An empty file may give a null or a real block. free accepts both, so the test does
            // not settle which.
            std::free(block);
        }
    }
}

TEST_F(FileUtilsReadTest, StringAndDataReadsKeepEveryByte)
{
    std::string bytes;
    // Each of the 256 byte values appears, and then the sequence is doubled to 512 bytes. Text
    // conversion or stopping at a zero would show up as a difference.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    bytes += bytes;
    asset("all.bin", bytes);
    EXPECT_EQ(fu->getStringFromFile("all.bin"), bytes);
    EXPECT_EQ(textOf(fu->getDataFromFile("all.bin")), bytes);

    const Data missing = fu->getDataFromFile("missing.bin");
    EXPECT_EQ(missing.getBytes(), nullptr);
    EXPECT_EQ(missing.getSize(), 0);
    EXPECT_EQ(fu->getStringFromFile("missing.bin"), "");
}

TEST_F(FileUtilsReadTest, BufferThatCannotGrowStopsTheRead)
{
    asset("ten.txt", "0123456789");
    FailingBuffer buffer;
    EXPECT_EQ(fu->getContents("ten.txt", &buffer), Status::ReadFailed);
    // Exactly one request, for the file's full size: after the refusal there is no second try with
    // less.
    EXPECT_EQ(buffer.requested, std::vector<std::size_t>({10}));
}

TEST_F(FileUtilsReadTest, ShortReadKeepsOnlyTheBytesThatArrived)
{
    const std::string path = asset("shrinks.txt", "0123456789");
    ShrinkingBuffer buffer(path);
    EXPECT_EQ(fu->getContents("shrinks.txt", &buffer), Status::ReadFailed);
    // The file was cut to 5 bytes after 10 had been promised. The call reports failure, yet the
    // buffer is trimmed to what arrived instead of keeping five stale bytes.
    EXPECT_EQ(buffer.text, "01234");
}

TEST_F(FileUtilsReadTest, DataAdapterResizesInPlaceAndEmptiesAtZero)
{
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>("abc"), 3);
    ResizableBufferAdapter<Data> adapter(&data);
    ASSERT_TRUE(adapter.resize(5));
    EXPECT_EQ(data.getSize(), 5);
    // Only the first three bytes are defined after growing from 3 to 5, so only those are
    // compared.
    EXPECT_EQ(textOf(data).substr(0, 3), "abc");
    EXPECT_EQ(adapter.buffer(), data.getBytes());
    ASSERT_TRUE(adapter.resize(0));
    EXPECT_EQ(data.getBytes(), nullptr);
    EXPECT_EQ(data.getSize(), 0);
}

TEST_F(FileUtilsReadTest, FileSizeOfRelativeAndAbsoluteNames)
{
    const std::string file = asset("five.txt", "12345");
    // The two kinds of miss differ: a relative name that is not found gives 0, like an empty file,
    // while a missing absolute path gives -1.
    const std::vector<std::pair<std::string, std::int64_t>> cases = {
        {"five.txt", 5}, {file, 5}, {"missing.txt", 0}, {root() + "missing.txt", -1},
    };
    for (const auto& [name, size] : cases) EXPECT_EQ(fu->getFileSize(name), size) << name;
}

TEST_F(FileUtilsReadTest, ExtensionIsFromTheLastDotLowerCased)
{
    // The last dot of the whole path counts, even one in a folder name, so "Folder.old/File" gives
    // ".old/file".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Folder.old/File", ".old/file"}, {"IMAGE.PNG", ".png"}, {"noext", ""},
        {"a.tar.GZ", ".gz"}, {"", ""}, {"/x/.Hidden", ".hidden"},
    };
    for (const auto& [path, extension] : cases) EXPECT_EQ(fu->getFileExtension(path), extension) << path;
}

TEST_F(FileUtilsReadTest, SuitableOpenPathIsThePathItself)
{
    EXPECT_EQ(fu->getSuitableFOpen("/a b/ü.txt"), "/a b/ü.txt");
}

TEST_F(FileUtilsReadTest, ZipEntriesAreFoundByExactName)
{
    std::string big;
    // Makes 18890 bytes of text, so that one entry is far larger than the others.
    for (int i = 0; i < 2000; ++i) big += "line " + std::to_string(i) + "\n";
    const std::string archive = scratch("pack.zip");
    ASSERT_TRUE(writeZip(archive, {{"data.txt", big}, {"dir/inner.bin", std::string("\0\1\2", 3)}, {"empty", ""}}));
    const std::string notZip = base.write("scratch/not.zip", "not a zip at all");
    struct Case {
        std::string archive;
        std::string entry;
        bool found;
        std::string contents;
    };
    const std::vector<Case> cases = {
        {archive, "data.txt", true, big},
        {archive, "dir/inner.bin", true, std::string("\0\1\2", 3)},
        {archive, "empty", true, ""},
        {archive, "Data.txt", false, ""},
        {archive, "missing", false, ""},
        {"", "data.txt", false, ""},
        {notZip, "data.txt", false, ""},
        {root() + "missing.zip", "data.txt", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive + " " + c.entry);
        std::int64_t size = 99;
        unsigned char* block = fu->getFileDataFromZip(c.archive, c.entry, &size);
        // An empty entry still gives a non-null block with size 0, so null is reserved for
        // failure.
        EXPECT_EQ(block != nullptr, c.found);
        if (block == nullptr) {
            EXPECT_EQ(size, 0);
            continue;
        }
        EXPECT_EQ(takeBlock(block, size), c.contents);
    }
}

TEST_F(FileUtilsReadTest, ZipEntryWhoseHeaderDisagreesWithItsBytesIsRefused)
{
    const std::string bytes = "stored bytes";
    const auto length = static_cast<std::uint32_t>(bytes.size());
    struct Case {
        const char* name;
        std::uint32_t claimedSize;
        std::uint32_t crc;
        bool accepted;
    };
    // The true length is 12. The claims are 112, which runs past the entry's bytes; 10, whose
    // bytes do not match the checksum of all 12; and almost 4 GiB, which must be refused. The last
    // case flips one bit of the checksum.
    const std::vector<Case> cases = {
        {"honest", length, crcOf(bytes), true},
        {"claims more", length + 100, crcOf(bytes), false},
        {"claims less", length - 2, crcOf(bytes), false},
        {"claims gigabytes", 0xfffffff0u, crcOf(bytes), false},
        {"wrong checksum", length, crcOf(bytes) ^ 1u, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string archive = base.write(std::string("scratch/") + c.name + ".zip",
                                               storedZip("e.txt", bytes, c.claimedSize, c.crc));
        std::int64_t size = 99;
        unsigned char* block = fu->getFileDataFromZip(archive, "e.txt", &size);
        EXPECT_EQ(block != nullptr, c.accepted);
        if (block == nullptr) EXPECT_EQ(size, 0);
        else EXPECT_EQ(takeBlock(block, size), bytes);
    }
}
