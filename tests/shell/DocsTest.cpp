// The README and the pages under docs/ stay true: the two set-up commands come first, every level of the sample
// content has its row among the proving grounds, and every script command the runner reads has its row on the
// runner's page.
#include "shell/LevelRunnerScript.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines(const std::string& path)
{
    std::vector<std::string> found;
    std::istringstream in(bqtest::TempDir::read(path));
    for (std::string line; std::getline(in, line);) found.push_back(line);
    return found;
}

bool hasRowStarting(const std::vector<std::string>& page, const std::string& start)
{
    for (const std::string& line : page) {
        if (line.compare(0, start.size(), start) == 0) return true;
    }
    return false;
}

TEST(DocsTest, TheReadmeShowsItsTwoCommandsFirst)
{
    const std::vector<std::string> readme = lines(BQ_SOURCE_DIR "/README.md");
    ASSERT_GE(readme.size(), 10u);
    const std::vector<std::string> top(readme.begin(), readme.begin() + 10);
    EXPECT_TRUE(hasRowStarting(top, "    scripts/play"));
    EXPECT_TRUE(hasRowStarting(top, "    scripts/test"));
}

TEST(DocsTest, EveryLevelHasItsRowAmongTheProvingGrounds)
{
    const std::vector<std::string> page = lines(BQ_SOURCE_DIR "/docs/proving-grounds.md");
    const engine::ValueMap levels =
        engine::FileUtils::getInstance()->getValueMapFromFile(BQ_SOURCE_ASSETS "BQ7/Level/levels.plist");
    const engine::ValueVector& list = levels.at("levels").asValueVector();
    ASSERT_FALSE(list.empty());
    for (const engine::Value& entry : list) {
        const engine::ValueMap& level = entry.asValueMap();
        const std::string row =
            "| " + std::to_string(level.at("number").asInt()) + " | " + level.at("name").asString() + " | ";
        EXPECT_TRUE(hasRowStarting(page, row)) << "no row " << row;
    }
}

TEST(DocsTest, EveryScriptCommandHasItsRowOnTheRunnersPage)
{
    const std::vector<std::string> page = lines(BQ_SOURCE_DIR "/docs/runner.md");
    const std::vector<std::string> names = LevelRunnerScript::commandNames();
    ASSERT_GE(names.size(), 19u);
    for (const std::string& name : names) {
        EXPECT_TRUE(hasRowStarting(page, "| `" + name + "` |")) << "no row for " << name;
    }
}

}  // namespace
