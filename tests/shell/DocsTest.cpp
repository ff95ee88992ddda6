// The README and the pages under docs/ stay true: the two set-up commands come first, every level of the sample
// content has its row among the proving grounds, every script command the runner reads has its row on the
// runner's page, every option the executable reads has its row (with its bounds) in the README's table of the
// game's options or the runner's page, the runner's page lists exactly the exit statuses a run ends with, and
// every environment variable of the game's own that the sources read has its row in the README.
#include "shell/CommandLineOptions.h"
#include "shell/LevelRunner.h"
#include "shell/LevelRunnerScript.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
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

// The lines of the page's section under the heading, up to the next heading of that level or above.
std::vector<std::string> section(const std::vector<std::string>& page, const std::string& heading)
{
    std::vector<std::string> found;
    bool inside = false;
    for (const std::string& line : page) {
        if (line == heading) {
            inside = true;
            continue;
        }
        if (inside && line.rfind("## ", 0) == 0) break;
        if (inside) found.push_back(line);
    }
    return found;
}

// The table row of the option ("| `--frames N` | ..."), or "".
std::string optionRow(const std::vector<std::string>& lines, const std::string& name)
{
    for (const std::string& line : lines) {
        const std::string start = "| `" + name;
        if (line.compare(0, start.size(), start) != 0) continue;
        const char next = line.size() > start.size() ? line[start.size()] : '\0';
        if (next == ' ' || next == '`') return line;
    }
    return "";
}

// The options a table names: the first word of each "| `--..." row.
std::set<std::string> optionsNamed(const std::vector<std::string>& lines)
{
    std::set<std::string> names;
    for (const std::string& line : lines) {
        if (line.compare(0, 5, "| `--") != 0) continue;
        const std::size_t end = line.find_first_of(" `", 3);
        names.insert(line.substr(3, end - 3));
    }
    return names;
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

// Every level's row names at least one fixture script, and each one it names is there.
TEST(DocsTest, EveryProvingGroundRowNamesFixtureScriptsThatExist)
{
    const std::vector<std::string> page = lines(BQ_SOURCE_DIR "/docs/proving-grounds.md");
    int rows = 0;
    for (const std::string& line : page) {
        if (line.size() < 3 || line[0] != '|' || !std::isdigit(static_cast<unsigned char>(line[2]))) continue;
        ++rows;
        // The fixtures are the row's last cell but one.
        const std::size_t last = line.rfind(" | ", line.size() - 2);
        const std::size_t before = line.rfind(" | ", last - 1);
        ASSERT_NE(before, std::string::npos) << line;
        const std::string cell = line.substr(before + 3, last - before - 3);
        int named = 0;
        for (std::size_t at = cell.find('`'); at != std::string::npos; at = cell.find('`', cell.find('`', at + 1) + 1)) {
            const std::string name = cell.substr(at + 1, cell.find('`', at + 1) - at - 1);
            EXPECT_TRUE(std::filesystem::is_regular_file(BQ_SOURCE_DIR "/tests/fixtures/levels/" + name))
                << name << " in " << line.substr(0, 40);
            ++named;
        }
        EXPECT_GT(named, 0) << "no fixture script in " << line.substr(0, 40);
    }
    EXPECT_GE(rows, 50);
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

// The option tables list what the executable reads, with each value's bounds as a refusal names them: the game's
// options in the README, the runner's on its page, and nothing either does not read.
TEST(DocsTest, EveryOptionHasItsRowWithItsBounds)
{
    const std::vector<std::string> readme = section(lines(BQ_SOURCE_DIR "/README.md"), "## Playing");
    const std::vector<std::string> runner = section(lines(BQ_SOURCE_DIR "/docs/runner.md"), "## Options");
    std::set<std::string> game;
    std::set<std::string> run;
    for (const CommandLineOption& option : commandLineOptions()) {
        const auto check = [&option](const std::vector<std::string>& table, const char* page) {
            const std::string row = optionRow(table, option.name);
            EXPECT_FALSE(row.empty()) << "no row for " << option.name << " in " << page;
            EXPECT_NE(row.find(std::string("`") + option.name + (*option.value != '\0' ? " " : "")), std::string::npos)
                << row;
            if (*option.bounds != '\0') {
                EXPECT_NE(row.find(option.bounds), std::string::npos)
                    << page << "'s row for " << option.name << " lacks \"" << option.bounds << "\": " << row;
            }
        };
        if (option.game) {
            check(readme, "README.md");
            game.insert(option.name);
        }
        if (option.runner) {
            check(runner, "docs/runner.md");
            run.insert(option.name);
        }
    }
    EXPECT_EQ(optionsNamed(readme), game) << "README.md's table of the game's options";
    EXPECT_EQ(optionsNamed(runner), run) << "docs/runner.md's table of options";
}

TEST(DocsTest, TheRunnersPageListsEveryExitStatusAndNoOther)
{
    const std::vector<std::string> table = section(lines(BQ_SOURCE_DIR "/docs/runner.md"), "## Exit status");
    std::set<std::string> listed;
    for (const std::string& line : table) {
        if (line.size() > 2 && line[0] == '|' && std::isdigit(static_cast<unsigned char>(line[2]))) {
            listed.insert(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    std::set<std::string> known;
    for (int status : LevelRunner::kExitStatuses) known.insert(std::to_string(status));
    EXPECT_EQ(listed, known);
}

// The variables the sources read: getenv("BQ..."), the helpers that wrap it and the constants that name one.
TEST(DocsTest, EveryEnvironmentVariableTheGameReadsHasItsRowInTheReadme)
{
    const std::vector<std::string> readers = {"getenv(", "overridden(", "environment(", "setting(", "Variable = "};
    std::set<std::string> variables;
    for (const char* folder : {"engine", "game", "shell"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(BQ_SOURCE_DIR "/") + folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            const std::string text = bqtest::TempDir::read(entry.path().string());
            for (std::size_t at = text.find("\"BQ"); at != std::string::npos; at = text.find("\"BQ", at + 1)) {
                const bool read = std::any_of(readers.begin(), readers.end(), [&text, at](const std::string& reader) {
                    return at >= reader.size() && text.compare(at - reader.size(), reader.size(), reader) == 0;
                });
                const std::size_t end = text.find('"', at + 1);
                const std::string name = text.substr(at + 1, end - at - 1);
                if (read && std::regex_match(name, std::regex("BQ7?_[A-Z_]+"))) variables.insert(name);
            }
        }
    }
    EXPECT_GE(variables.size(), 17u) << "the sources' variables were not found";
    const std::vector<std::string> table = section(lines(BQ_SOURCE_DIR "/README.md"), "## Environment");
    for (const std::string& variable : variables) {
        const bool listed = std::any_of(table.begin(), table.end(), [&variable](const std::string& line) {
            return line.rfind("| `", 0) == 0 && line.find("`" + variable + "`") < line.find(" | ", 2);
        });
        EXPECT_TRUE(listed) << "no row for " << variable << " in README.md's environment table";
    }
}

}  // namespace
