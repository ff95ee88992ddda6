/*
 * Runs engine::FileUtils against real files and folders: whole-file writes, renames, removals,
 * folder creation and listings. Before a test body the fixture points the asset root into the
 * test's own temporary folder and fetches the shared instance into fu; afterwards it destroys that
 * instance, so no state in it carries over to the next test. The writing tests then examine the
 * disk through std::filesystem and TempDir::read instead of asking fu what happened. Process-wide
 * state that a test changes, such as the file-size limit or the current folder, is put back before
 * the results are checked.
 */
#include "engine/foundation/FileUtils.h"

#include "tests/engine/foundation/FileUtilsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using engine::Data;
using engine::FileUtils;
using Strings = std::vector<std::string>;

namespace {

class FileUtilsWriteTest : public bqtest::FileUtilsFixture {};

// The length comes from text.size() and not from a terminator, so zero bytes inside the text count
// as contents.
Data dataOf(const std::string& text)
{
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>(text.data()), static_cast<std::int64_t>(text.size()));
    return data;
}

// Names come back sorted because directory_iterator gives no fixed order. It also skips the dot
// entries and does not descend, so the result can be compared directly with the files a test
// expects.
Strings namesIn(const std::string& folder)
{
    Strings names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Takes the list by value, so the caller's own list keeps its order. Listing results pass through
// here because the tests do not rely on the order in which a folder is read.
Strings sorted(Strings list)
{
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace

TEST_F(FileUtilsWriteTest, WritesCreateOrReplaceTheWholeFile)
{
    const std::string path = scratch("out.bin");
    // The explicit length 3 is needed: built from the bare literal, the string would end at the
    // zero byte and hold just "x".
    const std::string withZeros("x\0y", 3);
    EXPECT_TRUE(fu->writeStringToFile(withZeros, path));
    EXPECT_EQ(bqtest::TempDir::read(path), withZeros);
    EXPECT_TRUE(fu->writeDataToFile(dataOf("shorter"), path));
    EXPECT_EQ(bqtest::TempDir::read(path), "shorter");
    // Empty data is a valid write: the 7 bytes of "shorter" must give way to a file of length 0,
    // neither kept nor deleted.
    EXPECT_TRUE(fu->writeDataToFile(Data(), path));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    // Nothing but the target is left in the folder.
    EXPECT_EQ(namesIn(base.path() + "scratch"), Strings({"out.bin"}));
}

TEST_F(FileUtilsWriteTest, WriteStringLeavesTheStringAsItWas)
{
    const std::string text(1000, 'q');
    EXPECT_TRUE(fu->writeStringToFile(text, scratch("q.txt")));
    // Compared with a freshly built string, since comparing the file with text alone would still
    // pass if the write had altered both alike.
    EXPECT_EQ(text, std::string(1000, 'q'));
    EXPECT_EQ(bqtest::TempDir::read(scratch("q.txt")), text);
}

TEST_F(FileUtilsWriteTest, WriteIntoAMissingFolderFailsAndLeavesNothing)
{
    // The parent folder is not created on demand, and the failed write must not leave it behind.
    EXPECT_FALSE(fu->writeStringToFile("x", base.path() + "absent/out.txt"));
    EXPECT_FALSE(fs::exists(base.path() + "absent"));
    // With its trailing slash this path names a folder that already exists, so there is no file to
    // write and the folder must survive the attempt.
    const std::string folder = scratch("dir/");
    EXPECT_FALSE(fu->writeStringToFile("x", folder));
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(FileUtilsWriteTest, WriteToAFullDeviceAnswersFalse)
{
    if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    // Linux answers every write to /dev/full with "no space left". The large text and the single
    // byte differ in when that shows: a buffered byte may fail no earlier than the flush or close,
    // and that must be reported too.
    EXPECT_FALSE(fu->writeStringToFile(std::string(100000, 'x'), "/dev/full"));
    EXPECT_FALSE(fu->writeDataToFile(dataOf("x"), "/dev/full"));
    // A writer that renamed a finished temporary file over its target could replace the device
    // with a regular file.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// SIGXFSZ is ignored during the limited write because its default action ends the process; once
// ignored, the write call returns an error instead.
TEST_F(FileUtilsWriteTest, FailedWriteKeepsTheOldFileWhole)
{
    const std::string path = scratch("save.txt");
    ASSERT_TRUE(fu->writeStringToFile("good old contents", path));
    // A file-size limit makes the write fail part way, as a full disk would. Only the soft limit is lowered, so
    // that it can be lifted again for the tests that run after this one in the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // At most 10 of the 1000 bytes fit. The hard limit stays as it was, since an unprivileged
    // process could not raise it again.
    const rlimit limit{10, previous.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The answer is stored and checked after the limit is lifted, so that a failed check cannot
    // leave the process with the limit in place.
    const bool written = fu->writeStringToFile(std::string(1000, 'n'), path);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &previous), 0);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_TRUE(fu->writeStringToFile(std::string(1000, 'm'), scratch("after.txt")));
    // Removed so that the folder listing below can show just save.txt; a partial or temporary file
    // left by the failed write would appear there.
    ASSERT_TRUE(fu->removeFile(scratch("after.txt")));
    EXPECT_EQ(bqtest::TempDir::read(path), "good old contents");
    EXPECT_EQ(namesIn(base.path() + "scratch"), Strings({"save.txt"}));
}

TEST_F(FileUtilsWriteTest, WriteKeepsModeAndWritesThroughLinks)
{
    const std::string real = scratch("real.txt");
    ASSERT_TRUE(fu->writeStringToFile("one", real));
    // 0640 differs from the mode a new file usually gets, so a write that recreated the file
    // without copying its mode would show.
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    const std::string link = scratch("link.txt");
    fs::create_symlink(real, link);

    EXPECT_TRUE(fu->writeStringToFile("two", link));
    // Replacing the link itself would leave a regular file here and "one" in the real file.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(bqtest::TempDir::read(real), "two");
    struct stat info;
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    // The mask drops the file-type bits of st_mode and keeps the permission, set-id and sticky
    // bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(FileUtilsWriteTest, RenameAndRemoveFiles)
{
    const std::string dir = base.path() + "scratch/";
    base.write("scratch/a", "a");
    base.write("scratchc", "c");
    struct Case {
        std::string folder, oldName, newName;
        std::string expectedPath;
    };
    // Folder and name are joined as they stand, with no separator added: the second case joins
    // ".../scratch" and "c" to ".../scratchc", the file written beside the scratch folder.
    const std::vector<Case> cases = {
        {dir, "a", "b", dir + "b"},
        {base.path() + "scratch", "c", "d", base.path() + "scratchd"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(fu->renameFile(c.folder, c.oldName, c.newName));
        EXPECT_FALSE(fs::exists(c.folder + c.oldName));
        EXPECT_TRUE(fs::exists(c.expectedPath));
    }
    // The overload with two full paths. It moves the file that the first case left as b, so its
    // contents are still "a".
    EXPECT_TRUE(fu->renameFile(dir + "b", dir + "e"));
    EXPECT_EQ(bqtest::TempDir::read(dir + "e"), "a");
    EXPECT_FALSE(fu->renameFile(dir + "missing", dir + "f"));

    EXPECT_TRUE(fu->removeFile(dir + "e"));
    EXPECT_FALSE(fs::exists(dir + "e"));
    EXPECT_FALSE(fu->removeFile(dir + "e"));
}

TEST_F(FileUtilsWriteTest, GenericCreateDirectoryMakesEachLevel)
{
    const std::string top = base.path() + "gen/";
    fs::create_directories(top + "a");
    // The qualified call bypasses virtual dispatch, so the FileUtils version runs whatever the
    // object's own class overrides. Folder a exists already and must not count as a failure; b and
    // c are made below it.
    EXPECT_TRUE(fu->FileUtils::createDirectory(top + "a/b/c"));
    EXPECT_TRUE(fs::is_directory(top + "a/b/c"));
    base.write("gen/file", "f");
    // An existing regular file does not pass for a folder, either as the last level or as a
    // parent.
    EXPECT_FALSE(fu->FileUtils::createDirectory(top + "file"));
    EXPECT_FALSE(fu->FileUtils::createDirectory(top + "file/below"));

    // A name without any separator is one level of its own.
    const fs::path saved = fs::current_path();
    // The current folder belongs to the whole process, so it is restored before the outcome is
    // checked.
    fs::current_path(top);
    const bool made = fu->FileUtils::createDirectory("solo");
    fs::current_path(saved);
    EXPECT_TRUE(made);
    EXPECT_TRUE(fs::is_directory(top + "solo"));
}

TEST_F(FileUtilsWriteTest, GenericRemoveDirectoryRemovesTheTreeWithoutFollowingLinks)
{
    const std::string outside = base.write("outside/keep.txt", "keep");
    base.write("tree/sub/b.txt", "b");
    fs::create_directory_symlink(base.path() + "outside", base.path() + "tree/link");
    EXPECT_TRUE(fu->FileUtils::removeDirectory(base.path() + "tree"));
    // symlink_status does not follow links, so even a dangling link left under this name would be
    // noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(base.path() + "tree")));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_FALSE(fu->FileUtils::removeDirectory(base.path() + "tree"));
}

TEST_F(FileUtilsWriteTest, ListFilesGivesEveryEntryWithFoldersEndingInASlash)
{
    base.write("list/one.txt", "1");
    base.write("list/two.png", "2");
    base.write("list/sub/inner.txt", "3");
    const std::string folder = base.path() + "list";
    // Written in byte order to match sorted(): "../" precedes "./" because '.' sorts before '/'.
    const Strings expected = {folder + "/../", folder + "/./", folder + "/one.txt", folder + "/sub/",
                              folder + "/two.png"};
    EXPECT_EQ(sorted(fu->listFiles(folder)), expected);
    // Extra slashes at the end must not show up in the returned paths.
    EXPECT_EQ(sorted(fu->listFiles(folder + "//")), expected);
    EXPECT_TRUE(fu->listFiles(base.path() + "absent").empty());
    EXPECT_TRUE(fu->listFiles(folder + "/one.txt").empty());
}

TEST_F(FileUtilsWriteTest, ListFilesResolvesARelativeFolder)
{
    // A relative folder is looked up under the asset root, and the entries come back as full
    // paths.
    asset("data/a.txt");
    const std::string folder = root() + "data";
    EXPECT_EQ(sorted(fu->listFiles("data")), Strings({folder + "/../", folder + "/./", folder + "/a.txt"}));
}

TEST_F(FileUtilsWriteTest, RecursiveListingAppendsDepthFirstWithoutDotEntries)
{
    base.write("list/one.txt", "1");
    base.write("list/sub/inner.txt", "3");
    base.write("list/sub/deeper/last.txt", "4");
    const std::string folder = base.path() + "list";
    const Strings once = {folder + "/one.txt", folder + "/sub/", folder + "/sub/deeper/",
                          folder + "/sub/deeper/last.txt", folder + "/sub/inner.txt"};
    // Results are appended, not assigned: "kept" plus 5 entries makes 6, and a second run adds the
    // same 5 again for 11, without removing duplicates.
    Strings files = {"kept"};
    fu->listFilesRecursively(folder, &files);
    ASSERT_EQ(files.size(), 6u);
    EXPECT_EQ(files[0], "kept");
    EXPECT_EQ(sorted(Strings(files.begin() + 1, files.end())), once);
    // A folder comes before what is inside it.
    const auto position = [&](const std::string& path) { return std::find(files.begin(), files.end(), path); };
    EXPECT_LT(position(folder + "/sub/"), position(folder + "/sub/inner.txt"));
    EXPECT_LT(position(folder + "/sub/deeper/"), position(folder + "/sub/deeper/last.txt"));

    fu->listFilesRecursively(folder, &files);
    EXPECT_EQ(files.size(), 11u);
}

TEST_F(FileUtilsWriteTest, AnEntryThatCannotBeExaminedIsSkippedNotTheEnd)
{
    const std::string folder = base.path() + "list";
    for (const char* name : {"a.txt", "m.txt", "z.txt"}) base.write(std::string("list/") + name, name);
    for (const char* name : {"broken1", "broken2", "broken3"}) {
        // The target does not exist, so following the link to learn its type fails. With three
        // good and three broken names, a loop that stopped at the first failure would very likely
        // lose a good one.
        fs::create_symlink(base.path() + "nowhere", folder + "/" + name);
    }
    const Strings listed = fu->listFiles(folder);
    for (const char* name : {"/a.txt", "/m.txt", "/z.txt"}) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), folder + name), listed.end()) << name;
    }
    // The three good files and the two dot entries; the broken links are left out.
    EXPECT_EQ(listed.size(), 5u);

    Strings recursive;
    fu->listFilesRecursively(folder, &recursive);
    EXPECT_EQ(sorted(recursive), Strings({folder + "/a.txt", folder + "/m.txt", folder + "/z.txt"}));
}

TEST_F(FileUtilsWriteTest, RecursiveListingDoesNotEnterLinkedFolders)
{
    base.write("list/sub/inner.txt", "i");
    const std::string folder = base.path() + "list";
    // The target is relative to the folder holding the link, so loop leads back to list. Following
    // it would give sub/loop/sub/loop and so on; instead it is listed as a folder and not entered.
    fs::create_directory_symlink("..", folder + "/sub/loop");
    Strings files;
    fu->listFilesRecursively(folder, &files);
    EXPECT_EQ(sorted(files), Strings({folder + "/sub/", folder + "/sub/inner.txt", folder + "/sub/loop/"}));
}
