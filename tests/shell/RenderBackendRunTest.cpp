// The null render back end, which a run that shows and reads no pixel draws through: every level of the level list
// played by its script (tests/fixtures/levels/every_level.txt) gives the same report (but its load time), trace and
// state hashes with it as with GL, which $BQ_RENDERER=gl asks for.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/RunGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kFixtures = BQ_SOURCE_DIR "/tests/fixtures/levels/";
// The first 12 s of each level: its load, its first wave and the scripts' first commands.
const char* const kFrames = "720";
// The cases are played in this many suites, which ctest runs side by side.
constexpr size_t kGroups = 4;

struct ListedLevel {
    std::string level;
    std::string script;
    std::vector<std::string> options;
};

std::vector<ListedLevel> listedLevels()
{
    std::vector<ListedLevel> levels;
    std::ifstream file(kFixtures + "every_level.txt");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        ListedLevel entry;
        words >> entry.level >> entry.script;
        for (std::string word; words >> word;) entry.options.push_back(word);
        levels.push_back(std::move(entry));
    }
    return levels;
}

std::vector<ListedLevel> group(size_t index)
{
    std::vector<ListedLevel> levels;
    const std::vector<ListedLevel> all = listedLevels();
    for (size_t i = index; i < all.size(); i += kGroups) levels.push_back(all[i]);
    return levels;
}

class RenderBackendRunTest : public ::testing::TestWithParam<ListedLevel> {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }
    void TearDown() override { unsetenv("BQ_RENDERER"); }

    // The listed level played with the back end the runner picks, or with GL; the exit status.
    int run(const std::string& name, bool gl)
    {
        const ListedLevel& entry = GetParam();
        const std::string script = entry.script == "-" ? _dir.write("script.txt", "60 call_wave\n") : kFixtures + entry.script;
        std::vector<std::string> args = {"--headless", "--level", entry.level, "--seed", "7", "--script", script,
                                         "--frames", kFrames, "--report", _dir.file(name + ".plist"), "--trace",
                                         _dir.file(name + ".trace"), "--verbose"};
        args.insert(args.end(), entry.options.begin(), entry.options.end());
        if (gl) {
            setenv("BQ_RENDERER", "gl", 1);
        } else {
            unsetenv("BQ_RENDERER");
        }
        return bqtest::runGame(args, _dir.file(name + ".log"));
    }
    std::string read(const std::string& name) const { return bqtest::TempDir::read(_dir.file(name)); }

    bqtest::TempDir _dir;
};

TEST_P(RenderBackendRunTest, PlaysAsWithGL)
{
    const int status = run("null", false);
    ASSERT_EQ(run("gl", true), status) << read("gl.log");
    EXPECT_NE(read("null.log").find("LevelRunner: drawing nothing, through the null render back end"),
              std::string::npos)
        << read("null.log");
    EXPECT_EQ(read("gl.log").find("null render back end"), std::string::npos);
    const std::string report = bqtest::readReport(_dir.file("null.plist"));
    ASSERT_NE(report.find("state_hashes"), std::string::npos) << read("null.log");
    EXPECT_EQ(report, bqtest::readReport(_dir.file("gl.plist")));
    EXPECT_EQ(read("null.trace"), read("gl.trace"));
}

std::string levelName(const ::testing::TestParamInfo<ListedLevel>& info)
{
    return "level" + info.param.level;
}

INSTANTIATE_TEST_SUITE_P(First, RenderBackendRunTest, ::testing::ValuesIn(group(0)), levelName);
INSTANTIATE_TEST_SUITE_P(Second, RenderBackendRunTest, ::testing::ValuesIn(group(1)), levelName);
INSTANTIATE_TEST_SUITE_P(Third, RenderBackendRunTest, ::testing::ValuesIn(group(2)), levelName);
INSTANTIATE_TEST_SUITE_P(Fourth, RenderBackendRunTest, ::testing::ValuesIn(group(3)), levelName);

// The list names every level of the game's level list once, and only those.
TEST(RenderBackendLevelList, NamesEveryLevelOnce)
{
    const engine::ValueMap list =
        engine::FileUtils::getInstance()->getValueMapFromFile(BQ_SOURCE_ASSETS "BQ7/Level/levels.plist");
    std::multiset<std::string> expected;
    for (const engine::Value& level : list.at("levels").asValueVector()) {
        expected.insert(std::to_string(level.asValueMap().at("number").asInt()));
    }
    ASSERT_FALSE(expected.empty());
    std::multiset<std::string> listed;
    for (const ListedLevel& entry : listedLevels()) {
        listed.insert(entry.level);
        if (entry.script != "-") {
            EXPECT_TRUE(std::ifstream(kFixtures + entry.script).good()) << entry.script << " is not a fixture";
        }
    }
    EXPECT_EQ(listed, expected);
}

} // namespace
