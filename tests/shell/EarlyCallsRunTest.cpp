// The level runner on the boss grounds played with every wave called as early as its flag allows (a call every
// 300 frames from frame 600): each encounter still plays, after the last wave is out, before the level ends,
// and no scene asks for a wave the level does not have.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bqtest::TraceLine;

struct Encounter {
    const char* level;
    // The trace line's first words that say the encounter has played.
    std::vector<std::string> played;
};

class EarlyCallsRunTest : public ::testing::TestWithParam<Encounter> {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    TempDir _dir;
};

std::string earlyCalls()
{
    std::string script;
    for (int frame = 600; frame <= 4500; frame += 300) script += std::to_string(frame) + " call_wave\n";
    return script;
}

TEST_P(EarlyCallsRunTest, TheEncounterPlaysBeforeTheLevelEndsAndNoSceneAsksForAMissingWave)
{
    const Encounter& encounter = GetParam();
    const std::vector<std::string> args{"--headless", "--level", encounter.level, "--seed", "7", "--script",
                                        _dir.write("early.txt", earlyCalls()), "--report", _dir.file("report.plist"),
                                        "--trace", _dir.file("trace.txt")};
    ASSERT_EQ(bqtest::runGame(args, _dir.file("output.txt")), 0) << TempDir::read(_dir.file("output.txt"));
    const std::string output = TempDir::read(_dir.file("output.txt"));
    const engine::ValueMap report = engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file("report.plist"));
    const std::string text = TempDir::read(_dir.file("trace.txt"));
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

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
    ::testing::Values(Encounter{"swamp ground", {"anurian_boss#-1", "end", "spawned", "anurian_boss_fight"}},
                      Encounter{"castle hall ground", {"darur#-1", "wall_cutscene", "finish"}},
                      Encounter{"castle gate ground", {"castle_gate_dizezu#-1", "dizezu_demon_spawn", "summon", "scene"}},
                      Encounter{"castle ground", {"object", "lords_afterlife_controller", "", "", "", "", "lords"}},
                      Encounter{"ice ground", {"sample_sleeping_queen#-1", "end", "spawned", "winter_queen"}},
                      Encounter{"sea ground", {"boss_dragon_king#-1", "end", "battle"}}),
    [](const ::testing::TestParamInfo<Encounter>& info) {
        std::string name = info.param.level;
        for (char& c : name) {
            if (c == ' ') c = '_';
        }
        return name;
    });

} // namespace
