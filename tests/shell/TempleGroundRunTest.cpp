// The level runner on the temple ground (level 123) of the committed sample content: the roots block their empty
// spot after their cooldown and building there is refused until the spot is cleared, and slow the tower built
// there afterwards, and take a tower without a main skill as well; the spider nest lays its webs; the fourth
// temple's abundance pays more gold than the same play without it; one seed gives one report.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/RunGame.h"
#include "tests/shell/TraceLines.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kScript = BQ_SOURCE_DIR "/tests/fixtures/levels/temple_ground.txt";
// The roots' cooldown in frames, and the frames of the script's lines on their spot.
constexpr int kRootsCooldown = 20 * 60;
constexpr int kRefusedBuild = 1300;
constexpr int kClearing = 1320;
// Longer than any gap between two shots.
constexpr int kNoGap = 1 << 20;

using bqtest::TraceLine;

using bqtest::framesOf;

class TempleGroundRunTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    int run(const std::string& name, const std::string& script = kScript)
    {
        return bqtest::runGame({"--headless", "--level", "123", "--seed", "7", "--script", script, "--report",
                                _dir.file(name + ".plist"), "--trace", _dir.file(name + ".txt")},
                               _dir.file(name + "_output.txt"));
    }
    std::string read(const std::string& name) const { return bqtest::TempDir::read(_dir.file(name)); }
    engine::ValueMap report(const std::string& name) const
    {
        return engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file(name + ".plist"));
    }

    // The script without the lines that build the fourth temple and buy its abundance.
    std::string scriptWithoutAbundance() const
    {
        std::istringstream in(bqtest::TempDir::read(kScript));
        std::ofstream out(_dir.file("without.txt"));
        for (std::string line; std::getline(in, line);) {
            if (line.find("shaolin_temple_level4") == std::string::npos && line.find("shaolin_abundance") == std::string::npos) {
                out << line << "\n";
            }
        }
        return _dir.file("without.txt");
    }

    bqtest::TempDir _dir;
};

TEST_F(TempleGroundRunTest, RootsBlockTheSpotWebsAreLaidAndAbundancePays)
{
    ASSERT_EQ(run("first"), 0) << read("first_output.txt");
    const engine::ValueMap first = report("first");
    const std::string output = read("first_output.txt");
    EXPECT_EQ(first.at("errors").asInt(), 0) << output;
    const std::string text = read("first.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);

    // The roots fire once their cooldown has run, on the empty spot: it turns into a blocked one.
    const std::vector<int> blocking = framesOf(lines, {"holder#0", "halloween_roots", "roots", "holder"});
    ASSERT_EQ(blocking.size(), 1u) << text;
    EXPECT_NEAR(blocking.front(), kRootsCooldown, 2);
    // Building on the blocked spot is refused; its clearing item is not, and the tower then goes up there.
    EXPECT_NE(output.find("frame " + std::to_string(kRefusedBuild) + ": tower 0 upgrade_tower \"arrow_tower_1\" refused"),
              std::string::npos)
        << output;
    size_t refusals = 0;
    for (size_t at = output.find("refused"); at != std::string::npos; at = output.find("refused", at + 1)) ++refusals;
    EXPECT_EQ(refusals, 1u) << output;
    EXPECT_GT(bqtest::countLines(lines, {"arrow_tower_1#0", "", "action"}), 0) << text;
    // The roots followed every replacement: they fire on the tower built after the clearing, which then shoots a
    // third as often.
    const std::vector<int> overgrown = framesOf(lines, {"arrow_tower_1#0", "halloween_roots", "roots", "arrow_tower_1"});
    ASSERT_FALSE(overgrown.empty()) << text;
    const std::vector<int> shots = framesOf(lines, {"arrow_tower_1#0", "range", "start"});
    int freeGap = kNoGap;
    int rootedGap = kNoGap;
    for (size_t k = 1; k < shots.size(); ++k) {
        // The shot after the roots came still ended a cooldown begun before them.
        if (shots[k - 1] > overgrown.front()) {
            rootedGap = std::min(rootedGap, shots[k] - shots[k - 1]);
        } else if (shots[k] < overgrown.front()) {
            freeGap = std::min(freeGap, shots[k] - shots[k - 1]);
        }
    }
    ASSERT_LT(freeGap, kNoGap) << text;
    ASSERT_LT(rootedGap, kNoGap) << text;
    EXPECT_NEAR(rootedGap, 3 * freeGap, 2) << text;

    // The bought webs: three laid by the nest's skill upgrade, which stay on the ground.
    EXPECT_EQ(bqtest::countLines(lines, {"spider_nest_1#3", "sticky_web", "web"}), 3) << text;
    int webs = 0;
    for (const engine::Value& object : first.at("level_objects").asValueVector()) {
        const engine::ValueMap& fields = object.asValueMap();
        EXPECT_FALSE(fields.at("key").asString().empty()) << fields.at("class").asString();
        if (fields.at("key").asString() == "fx_with_animation" && fields.at("layer").asString() == "decals") ++webs;
    }
    EXPECT_EQ(webs, 3);
    // The abundance counts kills round the temple.
    const int paid = bqtest::countLines(lines, {"shaolin_temple_level4#1", "shaolin_abundance", "gold"});
    EXPECT_GT(paid, 0) << text;
    EXPECT_GT(kClearing, blocking.front());

    ASSERT_EQ(run("without", scriptWithoutAbundance()), 0) << read("without_output.txt");
    EXPECT_GT(first.at("gold").asInt(), report("without").at("gold").asInt())
        << "the abundance pays more than the fourth level and its purchase cost";

    ASSERT_EQ(run("second"), 0) << read("second_output.txt");
    EXPECT_EQ(read("second.txt"), text);
    EXPECT_EQ(bqtest::readReport(_dir.file("second.plist")), bqtest::readReport(_dir.file("first.plist")));
}

// Roots put on a tower without a main skill, the spider nest, take it as they take any other, and are cleared
// from their own menu.
TEST_F(TempleGroundRunTest, RootsTakeATowerWithoutAMainSkill)
{
    ASSERT_EQ(run("nest", BQ_SOURCE_DIR "/tests/fixtures/levels/temple_ground_rooted_nest.txt"), 0)
        << read("nest_output.txt");
    const engine::ValueMap result = report("nest");
    EXPECT_EQ(result.at("errors").asInt(), 0) << read("nest_output.txt");
    const engine::ValueVector& notes = result.at("unit_reports").asValueVector();
    ASSERT_EQ(notes.size(), 2u);
    const auto nest = [&notes](std::size_t index) {
        const engine::ValueMap& towers = notes.at(index).asValueMap();
        const engine::ValueMap& tower = towers.at("towers").asValueVector().at(3).asValueMap();
        EXPECT_EQ(tower.at("type").asString(), "spider_nest_1");
        return tower.at("modifiers").asValueVector();
    };
    EXPECT_EQ(nest(0), engine::ValueVector{engine::Value("halloween_roots_block")});
    EXPECT_TRUE(nest(1).empty()) << "cleared from the roots' menu";
    EXPECT_EQ(notes.at(0).asValueMap().at("gold").asInt() - notes.at(1).asValueMap().at("gold").asInt(), 40)
        << "the clearing's price";
}

} // namespace
