// An asset root that is the committed sample content but for a few of its files, for runner tests that play the
// sample with damaged data: every other entry is a link to the committed one.
#pragma once

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace bqtest {

// The root ("assets/" in the test's folder, ending in "/") with each file (relative to "BQ7/") holding its map.
inline std::string assetRootWith(const TempDir& dir, const std::map<std::string, engine::ValueMap>& replacements)
{
    namespace fs = std::filesystem;
    const fs::path source = fs::path(BQ_SOURCE_ASSETS) / "BQ7";
    const fs::path root = fs::path(dir.file("assets"));
    // A folder of links to the source folder's entries; a link to the folder itself is made one.
    const auto linkedFolder = [](const fs::path& made, const fs::path& from) {
        if (fs::is_symlink(made)) fs::remove(made);
        if (fs::is_directory(made)) return;
        fs::create_directories(made);
        for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
            fs::create_symlink(entry.path(), made / entry.path().filename());
        }
    };
    linkedFolder(root / "BQ7", source);
    for (const auto& [relative, map] : replacements) {
        fs::path made = root / "BQ7";
        fs::path from = source;
        const fs::path target(relative);
        for (const fs::path& part : target.parent_path()) {
            made /= part;
            from /= part;
            linkedFolder(made, from);
        }
        const fs::path file = made / target.filename();
        fs::remove(file);
        EXPECT_TRUE(engine::FileUtils::getInstance()->writeToFile(map, file.string())) << relative;
    }
    return root.string() + "/";
}

// The committed sample's file (relative to "BQ7/"), to be edited and handed to assetRootWith.
inline engine::ValueMap sampleFile(const std::string& relative)
{
    return engine::FileUtils::getInstance()->getValueMapFromFile(BQ_SOURCE_ASSETS "BQ7/" + relative);
}

} // namespace bqtest
