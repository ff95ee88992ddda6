/*
 * Checks the Linux file utilities on a real folder tree: how the resource root is chosen, which
 * names are refused for climbing out of it, where the writable folder lies, and how folders are
 * made and removed. The tests work through the fixture's `fu`, with `base` as the temporary folder
 * and `root()` as the asset root inside it. Environment variables and the working folder belong to
 * the whole process, so a test that changes them first creates a ScopedEnvironment, which puts
 * them back even when an assertion ends the test early.
 */
#include "engine/platform/linux/FileUtilsLinux.h"

#include "engine/foundation/Value.h"
#include "tests/engine/foundation/FileUtilsTestSupport.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using engine::FileUtils;
using engine::FileUtilsLinux;

namespace {

class FileUtilsLinuxTest : public bqtest::FileUtilsFixture {};

// Restores an environment variable and the working folder when the test ends.
class ScopedEnvironment {
public:
    // Keeps the pointer, not a copy of the name, so pass a literal or a string that outlives this
    // object.
    explicit ScopedEnvironment(const char* name) : _name(name), _cwd(fs::current_path())
    {
        const char* value = std::getenv(name);
        // Unset and set-but-empty are told apart, so that the destructor can bring back exactly
        // the state it found.
        _had = value != nullptr;
        if (_had) _value = value;
    }
    ~ScopedEnvironment()
    {
        if (_had) setenv(_name, _value.c_str(), 1);
        else unsetenv(_name);
        fs::current_path(_cwd);
    }

private:
    const char* _name;
    fs::path _cwd;
    bool _had = false;
    std::string _value;
};

// Root cannot be refused by permissions; the immutable flag stops even root from removing a file.
bool setImmutable(const std::string& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // The present flags are read first so that only the immutable bit changes. If that read fails,
    // the short circuit below skips the write, and the zero in `flags` does not wipe the file's
    // other flags.
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

TEST_F(FileUtilsLinuxTest, ResourceRootIsTheOneSetThenTheEnvironmentVariable)
{
    ScopedEnvironment saved("BQ_ASSET_ROOT");
    const std::string fromEnvironment = base.path() + "env";
    setenv("BQ_ASSET_ROOT", fromEnvironment.c_str(), 1);
    // The fixture's root is still in force here, so it must win over the variable just set.
    EXPECT_EQ(FileUtilsLinux::getResourceRoot(), root());
    FileUtilsLinux::setResourceRoot("");
    EXPECT_EQ(FileUtilsLinux::getResourceRoot(), fromEnvironment + "/");

    // A relative root is taken from the current folder.
    fs::current_path(base.path());
    setenv("BQ_ASSET_ROOT", "rel/assets", 1);
    FileUtilsLinux::setResourceRoot("");
    // The expectation is built from current_path() rather than base.path(), because the system may
    // report the working folder with symbolic links resolved.
    EXPECT_EQ(FileUtilsLinux::getResourceRoot(), (fs::current_path() / "rel/assets/").string());
    FileUtilsLinux::setResourceRoot("given/");
    EXPECT_EQ(FileUtilsLinux::getResourceRoot(), (fs::current_path() / "given/").string());
}

TEST_F(FileUtilsLinuxTest, ResourceRootFallsBackToTheAssetsFolderInTheCurrentFolder)
{
    // A folder beside the executable would be chosen before the one in the working folder, so
    // whether this test can run depends on where the binary was built.
    const fs::path executable = fs::read_symlink("/proc/self/exe").parent_path();
    if (fs::is_directory(executable / "assets") || fs::is_directory(executable / ".." / "assets")) {
        GTEST_SKIP() << "an assets folder beside the test executable takes precedence";
    }
    ScopedEnvironment saved("BQ_ASSET_ROOT");
    unsetenv("BQ_ASSET_ROOT");
    fs::create_directories(base.path() + "cwd/assets");
    fs::current_path(base.path() + "cwd");
    FileUtilsLinux::setResourceRoot("");
    EXPECT_EQ(FileUtilsLinux::getResourceRoot(), (fs::current_path() / "assets/").string());
}

TEST_F(FileUtilsLinuxTest, NamesThatClimbOutOfTheRootAreRefused)
{
    // The file really exists, one level above the root. An empty answer below therefore means a
    // refusal and not a plain miss.
    base.write("secret.txt", "secret");
    asset("a/inside.txt", "inside");
    asset("..dots.txt", "dots");
    // "a/../a/inside.txt" and "../root/a/inside.txt" lead to a file inside the root and are still
    // refused: the ".." component decides, not the place where the path ends.
    const std::vector<std::string> refused = {
        "../secret.txt", "a/../../secret.txt", "a/../a/inside.txt", "..", "a/..", "../root/a/inside.txt",
    };
    for (const auto& name : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fu->fullPathForFilename(name), "");
        EXPECT_FALSE(fu->isFileExist(name));
        EXPECT_EQ(fu->getStringFromFile(name), "");
    }
    // Dots that are not a ".." component are ordinary names.
    EXPECT_EQ(fu->getStringFromFile("..dots.txt"), "dots");
    EXPECT_EQ(fu->getStringFromFile("a/inside.txt"), "inside");
}

TEST_F(FileUtilsLinuxTest, ClimbingOutThroughSearchPathsOrLookupIsRefusedToo)
{
    base.write("secret.txt", "secret");
    asset("ok.txt", "ok");
    fu->addSearchPath("..", true);
    fu->addSearchResolutionsOrder("../..", true);
    EXPECT_EQ(fu->fullPathForFilename("secret.txt"), "");
    EXPECT_FALSE(fu->isDirectoryExist("root"));

    engine::ValueMap lookup;
    // ok.txt itself exists, so the empty answer shows that the replacement name is checked too and
    // that there is no falling back to the requested one.
    lookup["ok.txt"] = engine::Value("../secret.txt");
    fu->setFilenameLookupDictionary(lookup);
    EXPECT_EQ(fu->getStringFromFile("ok.txt"), "");
}

TEST_F(FileUtilsLinuxTest, FoldersInsideTheRootResolveLikeFiles)
{
    const std::string folder = assetFolder("img");
    EXPECT_EQ(fu->fullPathForFilename("img"), folder);
    EXPECT_TRUE(fu->isDirectoryExist("img"));
}

TEST_F(FileUtilsLinuxTest, WritablePathIsUnderTheUserDataFolderUnlessSet)
{
    ScopedEnvironment saved("XDG_DATA_HOME");
    struct Case {
        const char* name;
        const char* xdgDataHome;  // null: unset
        std::string expected;
    };
    // "set" is a marker that the loop swaps for the real data folder. A relative XDG_DATA_HOME is
    // ignored, exactly as if it were unset.
    const std::vector<Case> cases = {
        {"XDG_DATA_HOME", "set", home.dataHome() + "bq7/"},
        {"relative XDG_DATA_HOME", "relative/data", home.dir().path() + ".local/share/bq7/"},
        {"no XDG_DATA_HOME", nullptr, home.dir().path() + ".local/share/bq7/"},
    };
    const std::string dataHome = home.dataHome();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.xdgDataHome == nullptr) unsetenv("XDG_DATA_HOME");
        else setenv("XDG_DATA_HOME", std::string(c.xdgDataHome) == "set" ? dataHome.c_str() : c.xdgDataHome, 1);
        EXPECT_EQ(fu->getWritablePath(), c.expected);
        // Asking for the path must also have created the folder.
        EXPECT_TRUE(fs::is_directory(c.expected));
    }
    fu->setWritablePath("x");
    EXPECT_EQ(fu->getWritablePath(), "x");
}

TEST_F(FileUtilsLinuxTest, CreateDirectoryMakesEveryMissingLevel)
{
    const std::string nested = base.path() + "made/a/b/c";
    EXPECT_TRUE(fu->createDirectory(nested));
    EXPECT_TRUE(fs::is_directory(nested));
    // A folder that already exists counts as success, so callers need not check first.
    EXPECT_TRUE(fu->createDirectory(nested));
    EXPECT_TRUE(fu->createDirectory(base.path() + "made/a/d/"));
    EXPECT_TRUE(fs::is_directory(base.path() + "made/a/d"));

    const std::string file = base.write("file", "x");
    // A regular file in the way fails both as the last component and as a parent of it.
    EXPECT_FALSE(fu->createDirectory(file));
    EXPECT_FALSE(fu->createDirectory(file + "/sub"));
    EXPECT_FALSE(fu->createDirectory(""));
}

TEST_F(FileUtilsLinuxTest, RemoveDirectoryRemovesTheTreeButNotWhatLinksPointAt)
{
    const std::string outside = base.write("outside/keep.txt", "keep");
    base.write("tree/a.txt", "a");
    base.write("tree/sub/b.txt", "b");
    const std::string tree = base.path() + "tree";
    // One link to a folder and one to a file: a removal that followed either would destroy
    // keep.txt.
    fs::create_directory_symlink(base.path() + "outside", tree + "/sub/link");
    fs::create_symlink(outside, tree + "/filelink");

    EXPECT_TRUE(fu->removeDirectory(tree + "/"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(bqtest::TempDir::read(outside), "keep");

    EXPECT_FALSE(fu->removeDirectory(""));
    EXPECT_FALSE(fu->removeDirectory(tree));
}

TEST_F(FileUtilsLinuxTest, RemoveDirectoryStopsAndLogsAtAnEntryThatCannotGo)
{
    const std::string stuck = base.write("tree/stuck.txt", "x");
    if (!setImmutable(stuck, true)) GTEST_SKIP() << "the file system here cannot mark a file immutable";
    bqtest::CaptureStdout capture;
    const bool removed = fu->removeDirectory(base.path() + "tree");
    const std::string output = capture.finish();
    // Cleared before the checks, since the fixture's temporary folder could not be deleted while
    // the flag is on.
    setImmutable(stuck, false);
    EXPECT_FALSE(removed);
    EXPECT_EQ(output, "Fail to remove: " + stuck + " \n");
    EXPECT_TRUE(fs::exists(stuck));
}
