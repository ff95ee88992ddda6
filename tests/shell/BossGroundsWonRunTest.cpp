// The level runner on the boss grounds played as a player wins them: towers built or upgraded on their holders,
// the hero where the level puts it, the first wave called once the introduction is over and no strike from the
// script. Each ground is won with no error logged, and where the sample lets its boss be struck down, the
// towers and the hero do.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Win {
    const char* level;
    // Towers built or upgraded: "<frame> <holder> <tower type>".
    std::vector<std::string> towers;
    int firstWave;
    // The boss the towers and the hero strike down; empty where the level is won otherwise.
    const char* boss;
};

class BossGroundsWonRunTest : public ::testing::TestWithParam<Win> {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    TempDir _dir;
};

std::string scriptOf(const Win& win)
{
    std::string script = std::to_string(win.firstWave) + " call_wave\n";
    // The builds come first at their frames; the run takes the lines in frame order.
    std::string builds;
    for (const std::string& tower : win.towers) {
        const std::size_t first = tower.find(' ');
        const std::size_t second = tower.find(' ', first + 1);
        const int frame = std::stoi(tower.substr(0, first));
        const std::string line = tower.substr(0, first) + " tower " + tower.substr(first + 1, second - first - 1) +
                                 " upgrade_tower " + tower.substr(second + 1) + "\n";
        if (frame < win.firstWave) {
            builds += line;
        } else {
            script += line;
        }
    }
    return builds + script;
}

TEST_P(BossGroundsWonRunTest, TheTowersAndTheHeroWinTheGround)
{
    const Win& win = GetParam();
    const std::vector<std::string> args{"--headless", "--level", win.level, "--seed", "7", "--script",
                                        _dir.write("won.txt", scriptOf(win)), "--report", _dir.file("report.plist"),
                                        "--trace", _dir.file("trace.txt")};
    ASSERT_EQ(bqtest::runGame(args, _dir.file("output.txt")), 0) << TempDir::read(_dir.file("output.txt"));
    const std::string output = TempDir::read(_dir.file("output.txt"));
    const engine::ValueMap report = engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file("report.plist"));
    const std::string text = TempDir::read(_dir.file("trace.txt"));

    EXPECT_EQ(output.find("refused"), std::string::npos) << output;
    EXPECT_EQ(report.at("errors").asInt(), 0) << output;
    EXPECT_EQ(report.at("outcome").asString(), "victory");
    EXPECT_EQ(report.at("waves_launched").asInt(), report.at("waves_total").asInt());
    if (std::string(win.boss).empty()) return;
    const std::vector<bqtest::TraceLine> trace = bqtest::traceLines(text);
    EXPECT_EQ(bqtest::countLines(trace, {"unit", win.boss, "", "killed"}), 1) << text;
    EXPECT_EQ(bqtest::countLines(trace, {"unit", win.boss, "escaped"}), 0) << text;
}

INSTANTIATE_TEST_SUITE_P(
    BossGrounds, BossGroundsWonRunTest,
    ::testing::Values(
        Win{"sea ground",
            {"100 0 arrow_tower_1", "100 1 arrow_tower_1", "100 2 arrow_tower_1", "100 3 arrow_tower_1",
             "900 0 arrow_tower_2", "1400 1 arrow_tower_2"},
            620, "boss_dragon_king"},
        Win{"ice ground", {"100 0 arrow_tower_2", "100 1 arrow_tower_2", "100 2 arrow_tower_2", "100 3 arrow_tower_2"}, 1020,
            "winter_queen"},
        Win{"tavern ground", {}, 620, "lightseeker"},
        Win{"castle gate ground", {}, 620, ""},
        Win{"castle hall ground", {}, 1100, ""},
        Win{"castle ground", {"100 0 arrow_tower_2", "100 1 arrow_tower_2", "100 2 arrow_tower_2", "100 3 arrow_tower_2"}, 620, ""},
        Win{"phase ground", {}, 1100, ""},
        Win{"swamp ground",
            {"100 0 arrow_tower_1", "100 1 arrow_tower_1", "100 2 arrow_tower_1", "100 3 arrow_tower_1", "100 4 arrow_tower_1",
             "100 5 arrow_tower_1"},
            620, ""}),
    [](const ::testing::TestParamInfo<Win>& info) {
        std::string name = info.param.level;
        for (char& c : name) {
            if (c == ' ') c = '_';
        }
        return name;
    });

} // namespace
