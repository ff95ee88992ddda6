// A runner test whose runs each have a name: the game executable headless with seed 7 on the committed sample
// content, its script, report, output and screenshots kept in the test's own folder under that name.
#pragma once

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/RunGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace bqtest {

class NamedRunTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    // The start (such as "--level", "1"), then the common options, then more (such as a save folder).
    int run(const std::string& name, std::vector<std::string> start, const std::string& script,
            const std::vector<std::string>& more = {})
    {
        std::vector<std::string> args = {"--headless", "--seed", "7", "--script", _dir.write(name + "_script.txt", script),
                                         "--report", _dir.file(name + ".plist")};
        args.insert(args.begin() + 1, start.begin(), start.end());
        args.insert(args.end(), more.begin(), more.end());
        return runGame(args, _dir.file(name + ".txt"));
    }
    std::string output(const std::string& name) const { return TempDir::read(_dir.file(name + ".txt")); }
    engine::ValueMap report(const std::string& name) const
    {
        return engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file(name + ".plist"));
    }
    std::string shot(const std::string& name) const { return _dir.file(name + ".png"); }

    TempDir _dir;
};

} // namespace bqtest
