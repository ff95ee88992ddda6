// Shared set-up for the file-utilities tests: a private asset root, home and scratch folder per test.
#pragma once

#include "engine/foundation/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace bqtest {

// Opens the protected steps of the Linux kind to the tests.
class OpenFileUtils : public engine::FileUtilsLinux {
public:
    using engine::FileUtils::init;
    using engine::FileUtils::getPathForFilename;
    using engine::FileUtilsLinux::isFileExistInternal;
    using engine::FileUtilsLinux::getFullPathForDirectoryAndFilename;
    std::string genericJoin(const std::string& directory, const std::string& filename) const
    {
        return engine::FileUtils::getFullPathForDirectoryAndFilename(directory, filename);
    }
};

class FileUtilsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(root());
        engine::FileUtilsLinux::setResourceRoot(root());
        fu = engine::FileUtils::getInstance();
        ASSERT_NE(fu, nullptr);
    }

    void TearDown() override
    {
        engine::FileUtils::destroyInstance();
        engine::FileUtilsLinux::setResourceRoot("");
    }

    // The asset root: a folder inside the test's own folder, so the tests can place files beside it.
    std::string root() const { return base.path() + "root/"; }
    // Writes a file under the asset root and answers its absolute path.
    std::string asset(const std::string& relative, const std::string& bytes = "x") const
    {
        return base.write("root/" + relative, bytes);
    }
    std::string assetFolder(const std::string& relative) const
    {
        std::filesystem::create_directories(root() + relative);
        return root() + relative;
    }
    // An absolute path in the scratch folder, parents created.
    std::string scratch(const std::string& relative) const { return base.file("scratch/" + relative); }

    ScopedHome home;
    TempDir base;
    engine::FileUtils* fu = nullptr;
};

}  // namespace bqtest
