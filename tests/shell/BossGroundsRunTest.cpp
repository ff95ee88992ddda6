// The level runner on the boss grounds played as players play them. With every wave called as early as its
// flag allows (a call every 300 frames from frame 600), each encounter still plays, after the last wave is
// out, before the level ends, and no scene asks for a wave the level does not have. With towers built or
// upgraded on their holders, the hero where the level puts it, the first wave called once the introduction is
// over and no strike from the script, each ground is won with no error logged, and where the sample lets its
// boss be struck down, the towers and the hero do.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using bqtest::TraceLine;

// One headless run of the level with the script, seed 7, in the test's own folder.
class BossGroundRun {
public:
    BossGroundRun(const std::string& level, const std::string& script)
    {
        setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1);
        const std::vector<std::string> args{"--headless", "--level", level, "--seed", "7", "--script",
                                            _dir.write("script.txt", script), "--report", _dir.file("report.plist"),
                                            "--trace", _dir.file("trace.txt")};
        status = bqtest::runGame(args, _dir.file("output.txt"));
        output = bqtest::TempDir::read(_dir.file("output.txt"));
        report = engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file("report.plist"));
        text = bqtest::TempDir::read(_dir.file("trace.txt"));
        trace = bqtest::traceLines(text);
    }

    int status = 0;
    std::string output;
    engine::ValueMap report;
    std::string text;
    std::vector<TraceLine> trace;

private:
    bqtest::TempDir _dir;
};

// A test name of the level's ("castle_hall_ground").
template <class Param>
std::string levelName(const ::testing::TestParamInfo<Param>& info)
{
    std::string name = info.param.level;
    for (char& c : name) {
        if (c == ' ') c = '_';
    }
    return name;
}

struct Encounter {
    const char* level;
    // The trace line's first words that say the encounter has played.
    std::vector<std::string> played;
};

// A failing case names its ground.
void PrintTo(const Encounter& encounter, std::ostream* out) { *out << encounter.level; }

class EarlyCallsRunTest : public ::testing::TestWithParam<Encounter> {};

std::string earlyCalls()
{
    std::string script;
    for (int frame = 600; frame <= 4500; frame += 300) script += std::to_string(frame) + " call_wave\n";
    return script;
}

TEST_P(EarlyCallsRunTest, TheEncounterPlaysBeforeTheLevelEndsAndNoSceneAsksForAMissingWave)
{
    const Encounter& encounter = GetParam();
    const BossGroundRun run(encounter.level, earlyCalls());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string& output = run.output;
    const engine::ValueMap& report = run.report;
    const std::string& text = run.text;
    const std::vector<TraceLine>& trace = run.trace;

    EXPECT_EQ(report.at("errors").asInt(), 0) << output;
    EXPECT_EQ(output.find("no wave left"), std::string::npos) << output;
    const std::string outcome = report.at("outcome").asString();
    EXPECT_TRUE(outcome == "victory" || outcome == "defeat") << outcome;
    const int waves = report.at("waves_total").asInt();
    ASSERT_GT(waves, 1);
    EXPECT_EQ(report.at("waves_launched").asInt(), waves);

    // Every wave was out well before the field was ever clear; the encounter came after the last, and the
    // level ended only after it.
    const std::vector<int> last = bqtest::framesOf(trace, {"wave", std::to_string(waves), "launched"});
    const std::vector<int> played = bqtest::framesOf(trace, encounter.played);
    ASSERT_EQ(last.size(), 1u) << text;
    ASSERT_EQ(played.size(), 1u) << text;
    EXPECT_LT(last[0], played[0]);
    EXPECT_LT(played[0], report.at("end_frame").asInt());
}

INSTANTIATE_TEST_SUITE_P(
    BossGrounds, EarlyCallsRunTest,
    ::testing::Values(
        Encounter{"swamp ground", {"anurian_boss#-1", "end", "spawned", "anurian_boss_fight"}},
        Encounter{"castle hall ground", {"darur#-1", "wall_cutscene", "finish"}},
        Encounter{"castle gate ground", {"castle_gate_dizezu#-1", "dizezu_demon_spawn", "summon", "scene"}},
        Encounter{"castle ground", {"object", "lords_afterlife_controller", "", "", "", "", "lords"}},
        Encounter{"ice ground", {"sample_sleeping_queen#-1", "end", "spawned", "winter_queen"}},
        Encounter{"sea ground", {"boss_dragon_king#-1", "end", "battle"}}),
    levelName<Encounter>);

struct Win {
    const char* level;
    // Towers built or upgraded: "<frame> <holder> <tower type>".
    std::vector<std::string> towers;
    int firstWave;
    // The boss the towers and the hero strike down; empty where the level is won otherwise.
    const char* boss;
    // The ground's end scene stops the waves, so the level may be won before its last one.
    bool endSceneStopsWaves = false;
};

void PrintTo(const Win& win, std::ostream* out) { *out << win.level; }

class BossGroundsWonRunTest : public ::testing::TestWithParam<Win> {};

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
    const BossGroundRun run(win.level, scriptOf(win));
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string& output = run.output;
    const engine::ValueMap& report = run.report;
    const std::string& text = run.text;

    EXPECT_EQ(output.find("refused"), std::string::npos) << output;
    EXPECT_EQ(report.at("errors").asInt(), 0) << output;
    EXPECT_EQ(report.at("outcome").asString(), "victory");
    if (win.endSceneStopsWaves) {
        EXPECT_GE(bqtest::countLines(run.trace, {"castle_gate_dizezu#-1", "taunt_end_cinematic", "say"}), 1) << text;
    } else {
        EXPECT_EQ(report.at("waves_launched").asInt(), report.at("waves_total").asInt());
    }
    if (std::string(win.boss).empty()) return;
    EXPECT_EQ(bqtest::countLines(run.trace, {"unit", win.boss, "", "killed"}), 1) << text;
    EXPECT_EQ(bqtest::countLines(run.trace, {"unit", win.boss, "escaped"}), 0) << text;
}

INSTANTIATE_TEST_SUITE_P(
    BossGrounds, BossGroundsWonRunTest,
    ::testing::Values(
        Win{"sea ground",
            {"100 0 arrow_tower_1", "100 1 arrow_tower_1", "100 2 arrow_tower_1", "100 3 arrow_tower_1",
             "900 0 arrow_tower_2", "1400 1 arrow_tower_2"},
            620, "boss_dragon_king"},
        Win{"ice ground",
            {"100 0 arrow_tower_2", "100 1 arrow_tower_2", "100 2 arrow_tower_2", "100 3 arrow_tower_2"},
            1020, "winter_queen"},
        Win{"tavern ground", {}, 620, "lightseeker"},
        Win{"castle gate ground", {}, 620, "", true},
        Win{"castle hall ground", {}, 1100, ""},
        Win{"castle ground",
            {"100 0 arrow_tower_2", "100 1 arrow_tower_2", "100 2 arrow_tower_2", "100 3 arrow_tower_2"},
            620, ""},
        Win{"phase ground", {}, 1100, ""},
        // Its own towers hold the road; its boss vanishes into the cave and a new one walks out.
        Win{"cave ground", {}, 700, ""},
        Win{"swamp ground",
            {"100 0 arrow_tower_1", "100 1 arrow_tower_1", "100 2 arrow_tower_1", "100 3 arrow_tower_1",
             "100 4 arrow_tower_1", "100 5 arrow_tower_1"},
            620, ""}),
    levelName<Win>);

} // namespace
