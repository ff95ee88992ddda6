// The level runner on the swamp ground (level 157) of the committed sample content: the boss's introduction
// covers the start, the boss jumps out of its pool onto path 2 and at node 60 onto path 3 and never again, and
// once the second wave is cleared its end scene lets its fighting self out on the lower road with the third wave
// at once, where the towers by the road fight it; the interface comes back after each scene. The cases share one
// pair of runs of one seed. Called early, the last wave finds the boss at its road's end with grunts still on the
// field: it waits there for its scene, and the fight still comes; a boss struck down before its scene leaves the
// fight to come without it.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"
#include "tests/shell/TwinRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

using bqtest::TraceLine;
using bqtest::countLines;
using bqtest::framesOf;
using engine::Value;
using engine::ValueMap;

const std::string kBoss = "anurian_boss#-1";

std::vector<int> bossFramesIn(const std::vector<TraceLine>& trace, const std::vector<std::string>& words)
{
    std::vector<std::string> start{kBoss};
    start.insert(start.end(), words.begin(), words.end());
    return framesOf(trace, start);
}

class SwampGroundRunTest : public bqtest::TwinRunTest<SwampGroundRunTest> {
public:
    static std::vector<std::string> options()
    {
        return {"--headless", "--level", "swamp ground", "--seed", "7", "--script",
                BQ_SOURCE_DIR "/tests/fixtures/levels/swamp_ground.txt"};
    }

protected:
    static std::vector<int> bossFrames(const std::vector<std::string>& words)
    {
        std::vector<std::string> start{kBoss};
        start.insert(start.end(), words.begin(), words.end());
        return framesOf(trace(), start);
    }
    static const ValueMap& noteAt(int frame)
    {
        for (const Value& entry : s_runs->report.at("unit_reports").asValueVector()) {
            if (entry.asValueMap().at("frame").asInt() == frame) return entry.asValueMap();
        }
        static const ValueMap none;
        ADD_FAILURE() << "no report at frame " << frame;
        return none;
    }
    // The awake skill ids of the noted figure of the type; "-" when the note has no such figure.
    static std::vector<std::string> awakeSkills(int frame, const std::string& type)
    {
        for (const Value& entry : bqtest::at(noteAt(frame), "awake_skills").asValueVector()) {
            const ValueMap& figure = entry.asValueMap();
            if (figure.at("type").asString() != type) continue;
            std::vector<std::string> ids;
            for (const Value& id : figure.at("skills").asValueVector()) ids.push_back(id.asString());
            return ids;
        }
        return {"-"};
    }
    static bool hasAwake(int frame, const std::string& type, const std::string& id)
    {
        const std::vector<std::string> ids = awakeSkills(frame, type);
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    static bool interfaceHidden(int frame)
    {
        const ValueMap& note = noteAt(frame);
        EXPECT_EQ(bqtest::at(note, "cover").asBool(), bqtest::at(note, "interface_hidden").asBool()) << frame;
        return bqtest::at(note, "interface_hidden").asBool();
    }
};

TEST_F(SwampGroundRunTest, TheRunEndsCleanlyAndOneSeedGivesOneTraceAndOneReport)
{
    ASSERT_NO_FATAL_FAILURE(expectCleanVictoryTwice());
    EXPECT_EQ(s_runs->report.at("waves_launched").asInt(), 3);
    EXPECT_EQ(s_runs->output.find("ERROR"), std::string::npos) << s_runs->output;
}

TEST_F(SwampGroundRunTest, TheIntroductionSaysItsTwoLinesBehindTheCoverAndGivesTheInterfaceBack)
{
    EXPECT_EQ(countLines(trace(), {kBoss, "taunt_intro", "say"}), 2) << text();
    EXPECT_EQ(bossFrames({"intro", "interface", "back"}), std::vector<int>{495}) << text();
    EXPECT_TRUE(interfaceHidden(300));
    EXPECT_FALSE(interfaceHidden(640));
}

TEST_F(SwampGroundRunTest, TheBossJumpsOutOfItsPoolAndAtNode60OfPath2ThenNeverAgain)
{
    const std::vector<int> starts = bossFrames({"teleport", "start"});
    const std::vector<int> finishes = bossFrames({"teleport", "finish"});
    ASSERT_EQ(starts.size(), 2u) << text();
    ASSERT_EQ(finishes.size(), 2u);
    EXPECT_EQ(starts[0], 495) << "as soon as the introduction lets it go, where it stands";
    EXPECT_GT(starts[1], finishes[0] + 60) << "after a walk along path 2";
    // Each jump ends one node short of its node, in its burst of effects.
    const struct {
        const char* arrival;
        const char* place;
    } jumps[] = {{"2,30", "163.00,440.00"}, {"3,90", "583.00,330.00"}};
    for (const auto& jump : jumps) {
        SCOPED_TRACE(jump.arrival);
        const std::vector<int> arrived = bossFrames({"teleport", "arrived", jump.arrival});
        ASSERT_EQ(arrived.size(), 1u) << text();
        EXPECT_EQ(framesOf(trace(), {"object", "fx_with_animation", "BQCOWithAnimation", "-", jump.place, "top",
                                     "created"}),
                  arrived);
    }
    // Awake between the jumps, asleep after the last.
    EXPECT_TRUE(hasAwake(640, "anurian_boss", "teleport"));
    EXPECT_FALSE(hasAwake(1900, "anurian_boss", "teleport"));
    EXPECT_TRUE(hasAwake(1900, "anurian_boss", "end"));
}

TEST_F(SwampGroundRunTest, AfterTheSecondWaveIsClearedTheFightingBossTakesItsPlaceWithTheThirdWaveAtOnce)
{
    const std::vector<int> cleared = bossFrames({"end", "wave", "cleared"});
    ASSERT_EQ(cleared.size(), 1u) << text();
    EXPECT_GT(cleared[0], 1800) << "after the strike on the second wave";
    EXPECT_LE(cleared[0], 1800 + 60) << "checked every second";
    EXPECT_TRUE(interfaceHidden(1900));

    const std::vector<int> rise = bossFrames({"end", "rise"});
    ASSERT_EQ(rise.size(), 1u);
    EXPECT_EQ(framesOf(trace(), {"object", "fx_with_animation", "BQCOWithAnimation", "water_anurian", "", "decals",
                                 "removed"}),
              std::vector<int>{rise[0] + 60})
        << "faded in a second";
    const std::vector<int> spawned = bossFrames({"end", "spawned", "anurian_boss_fight"});
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0], rise[0] + 201) << "2 s up, 0.25 s, 1.1 s vanishing";
    EXPECT_EQ(framesOf(trace(), {"wave", "3", "launched"}), spawned) << "the next wave at once";
    EXPECT_EQ(countLines(trace(), {"unit", "anurian_boss_fight", "path", "0.0", "gems", "0", "170.00,560.00",
                                   "spawned"}),
              1)
        << "at node 30 of the lower road";
    EXPECT_EQ(bossFrames({"end", "successor", "joins"}), std::vector<int>{spawned[0] + 51});
    EXPECT_EQ(bossFrames({"end", "interface", "back"}), std::vector<int>{spawned[0] + 51});

    // The old boss gone, its fighting self an enemy in the field, struck down at the end.
    EXPECT_FALSE(interfaceHidden(2600));
    EXPECT_EQ(awakeSkills(2600, "anurian_boss"), std::vector<std::string>{"-"});
    bool listed = false;
    for (const Value& unit : bqtest::at(noteAt(2600), "units").asValueVector()) {
        listed = listed || unit.asValueMap().at("type").asString() == "anurian_boss_fight";
    }
    EXPECT_TRUE(listed) << "an enemy of the level";
    // The towers by the lower road fight it before the strike.
    const std::vector<int> killed = framesOf(trace(), {"unit", "anurian_boss_fight", "", "killed"});
    ASSERT_EQ(killed.size(), 1u) << text();
    const std::vector<int> hits = framesOf(trace(), {"bullet", "parabole", "hit", "anurian_boss_fight"});
    EXPECT_GE(bqtest::countWithin(hits, spawned[0], killed[0] - 1), 3) << text();
}

// A script of wave calls at the frames, ended at the last frame.
std::string callsAt(const std::vector<int>& frames, int end)
{
    std::string script;
    for (int frame : frames) script += std::to_string(frame) + " call_wave\n";
    return script + std::to_string(end) + " end\n";
}

std::vector<int> everyFrom(int first, int gap, int last)
{
    std::vector<int> frames;
    for (int frame = first; frame <= last; frame += gap) frames.push_back(frame);
    return frames;
}

// The won-swamp fixture with one more line, put in frame order.
std::string fixtureWith(int frame, const std::string& command)
{
    std::ifstream in(BQ_SOURCE_DIR "/tests/fixtures/levels/swamp_ground.txt");
    std::string script;
    bool added = false;
    for (std::string line; std::getline(in, line);) {
        const bool isCommand = !line.empty() && line[0] != '#';
        if (isCommand && !added && std::atoi(line.c_str()) > frame) {
            script += std::to_string(frame) + " " + command + "\n";
            added = true;
        }
        script += line + "\n";
    }
    return script;
}

struct EarlyCall {
    const char* name;
    int seed;
    std::string script;
    // The boss struck down before its scene: the fight comes without the scene.
    bool bossStruck = false;
};

void PrintTo(const EarlyCall& call, std::ostream* out)
{
    *out << call.name;
}

class SwampEarlyCallRunTest : public bqtest::GroundRunTest, public ::testing::WithParamInterface<EarlyCall> {
protected:
    SwampEarlyCallRunTest() : GroundRunTest("swamp ground", "") {}
};

TEST_P(SwampEarlyCallRunTest, TheFightWithTheSwampBossComesHoweverEarlyTheLastWaveIsCalled)
{
    const EarlyCall& call = GetParam();
    const std::vector<std::string> args{"--headless", "--level", "swamp ground", "--seed", std::to_string(call.seed),
                                        "--script", _dir.write("script.txt", call.script), "--report",
                                        _dir.file("run.plist"), "--trace", _dir.file("run.txt"), "--frames", "16000"};
    ASSERT_EQ(bqtest::runGame(args, _dir.file("output.txt")), 0) << output();
    const ValueMap result = report("run");
    EXPECT_EQ(result.at("errors").asInt(), 0) << output();
    const std::string text = read("run.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    const std::vector<int> armed = framesOf(trace, {kBoss, "end", "armed"});
    ASSERT_EQ(armed.size(), 1u) << text;
    int fightersSpawned = 0;
    for (const TraceLine& line : trace) {
        fightersSpawned += line.is({"unit", "anurian_boss_fight"}) && line.words.back() == "spawned" ? 1 : 0;
    }
    EXPECT_EQ(fightersSpawned, 1) << "the fighting boss came: " << text;
    EXPECT_EQ(framesOf(trace, {"wave", "3", "launched"}).size(), 1u) << text;
    if (call.bossStruck) {
        EXPECT_EQ(countLines(trace, {kBoss, "end", "start"}), 0) << text;
        EXPECT_EQ(countLines(trace, {"", "end", "played", "without", "its", "speaker"}), 1) << text;
    } else {
        EXPECT_EQ(countLines(trace, {kBoss, "end", "start"}), 1) << "the scene played: " << text;
        EXPECT_EQ(bossFramesIn(trace, {"end", "spawned", "anurian_boss_fight"}).size(), 1u) << text;
    }
    const std::string outcome = result.at("outcome").asString();
    EXPECT_TRUE(outcome == "victory" || outcome == "defeat") << outcome;
    EXPECT_EQ(result.at("enemies_spawned").asInt(), result.at("enemies_killed").asInt() +
                                                        result.at("enemies_escaped").asInt() +
                                                        result.at("enemies_removed").asInt());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, SwampEarlyCallRunTest,
    ::testing::Values(EarlyCall{"Seed3", 3, callsAt({660, 2460}, 9000)},
                      EarlyCall{"Seed7", 7, callsAt({660, 2460}, 9000)},
                      EarlyCall{"Seed23", 23, callsAt({660, 2460}, 9000)},
                      EarlyCall{"LastAt1860", 7, callsAt({660, 1860}, 9000)},
                      EarlyCall{"LastAt2200", 7, callsAt({660, 2200}, 9000)},
                      EarlyCall{"LastAt3000", 7, callsAt({660, 3000}, 9000)},
                      EarlyCall{"Every600", 7, callsAt(everyFrom(660, 600, 6000), 9000)},
                      EarlyCall{"Every900", 7, callsAt(everyFrom(660, 900, 6000), 9000)},
                      EarlyCall{"WonScriptCalledAt2000", 7, fixtureWith(2000, "call_wave")},
                      EarlyCall{"BossStruckBeforeItsScene", 7,
                                "660 call_wave\n1300 modifier figure:anurian_boss modifier_castle_gate_strike\n"
                                "1400 call_wave\n9000 end\n",
                                true}),
    [](const ::testing::TestParamInfo<EarlyCall>& info) { return std::string(info.param.name); });

} // namespace
