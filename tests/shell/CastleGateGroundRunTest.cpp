// The level runner on the castle gate ground (level 153) of the committed sample content: the fourth wave lets
// the demon out and sends the king's knight; the knight's fall ends the chain and starts Dizezu's end cinematic
// (the field cleared, the waves stopped, the blocked tower freed, the lines, the king's exit), and the demon's
// door break and Dizezu's teleport win the level. One seed gives one trace and one report.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using bqtest::countLines;
using bqtest::framesOf;
using bqtest::TraceLine;

class CastleGateGroundRunTest : public bqtest::GroundRunTest {
protected:
    CastleGateGroundRunTest() : GroundRunTest("castle gate ground", "castle_gate_ground.txt") {}

    static bool blocked(const engine::ValueMap& note)
    {
        for (const engine::Value& tower : note.at("towers").asValueVector()) {
            for (const engine::Value& id : tower.asValueMap().at("modifiers").asValueVector()) {
                if (id.asString() == "tower_block_pay") return true;
            }
        }
        return false;
    }
};

TEST_F(CastleGateGroundRunTest, TheLastKnightStartsTheEndCinematicAndTheDemonsDoorBreakWinsTheLevel)
{
    ASSERT_EQ(run("gate"), 0) << output();
    const engine::ValueMap result = report("gate");
    EXPECT_EQ(result.at("outcome").asString(), "victory");
    // Dizezu's spell is not in the level: the cinematic names it, and nothing else goes wrong.
    const std::string log = output();
    EXPECT_EQ(result.at("errors").asInt(), 3) << log;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("ERROR") != std::string::npos) EXPECT_NE(line.find("\"dizezu_shoot\""), std::string::npos) << line;
    }
    const std::string text = read("gate.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    const std::vector<int> fourth = framesOf(trace, {"wave", "4", "launched"});
    ASSERT_EQ(fourth.size(), 1u) << text;
    EXPECT_EQ(framesOf(trace, {"object", "demon_dizezu_spawn", "BQCOSpawnDemonDizezu", "", "", "", "spawn"}), fourth);
    EXPECT_EQ(countLines(trace, {"unit", "mega_knight"}), 2) << "spawned, then killed";
    EXPECT_TRUE(framesOf(trace, {"wave", "5", "launched"}).empty()) << "the waves stopped";

    // The knight falls at the castle, the chain ends: the cinematic clears the field at once.
    const std::vector<int> last = framesOf(trace, {"mega_knight#-1", "darur_guard_spawn", "last", "knight"});
    ASSERT_EQ(last, std::vector<int>{1000}) << text;
    EXPECT_EQ(framesOf(trace, {"castle_gate_dizezu#-1", "dizezu_end_cinematic", "start"}), last);
    EXPECT_EQ(framesOf(trace, {"unit", "grunt"}).back(), 1000) << "the grunts left die with it";
    EXPECT_EQ(framesOf(trace, {"castle_gate_dizezu#-1", "dizezu_end_cinematic", "end", "cinematic"}),
              std::vector<int>{1240}) << "the camera stays: 4 s";
    EXPECT_EQ(framesOf(trace, {"castle_gate_darur#-1", "taunt_end_cinematic", "say"}), std::vector<int>{1300});
    EXPECT_EQ(framesOf(trace, {"castle_gate_dizezu#-1", "taunt_end_cinematic", "say", "DIZEZU_END_CINEMATIC_1"}),
              std::vector<int>{1600});
    EXPECT_EQ(framesOf(trace, {"castle_gate_dizezu#-1", "dizezu_end_cinematic", "king", "leaves"}),
              std::vector<int>{1720});
    EXPECT_TRUE(framesOf(trace, {"object", "cannon_darur", "BQCOCannonDarur", "", "", "", "charge"}).back() < 1000)
        << "the cannon falls silent";

    // The interface goes with the cinematic and never comes back; the cannon's block goes at its callback.
    const engine::ValueVector& notes = result.at("unit_reports").asValueVector();
    ASSERT_EQ(notes.size(), 3u);
    const engine::ValueMap& before = notes[0].asValueMap();
    EXPECT_FALSE(before.at("interface_hidden").asBool());
    EXPECT_TRUE(blocked(before)) << "the cannon has blocked a tower";
    for (std::size_t i = 1; i < notes.size(); ++i) {
        const engine::ValueMap& note = notes[i].asValueMap();
        EXPECT_TRUE(note.at("interface_hidden").asBool());
        EXPECT_TRUE(note.at("cover").asBool());
    }
    EXPECT_TRUE(blocked(notes[1].asValueMap()));
    EXPECT_FALSE(blocked(notes[2].asValueMap())) << "freed";

    // The door: four blows in two attack cycles, the demon out, Dizezu's line, the teleport, the victory.
    const std::vector<int> blows = framesOf(trace, {"demon_dizezu#-1", "demon_dizezu_break_door", "blow"});
    ASSERT_EQ(blows.size(), 4u) << text;
    const std::vector<int> attacks = framesOf(trace, {"demon_dizezu#-1", "demon_dizezu_break_door", "attack"});
    ASSERT_EQ(attacks.size(), 2u);
    for (std::size_t i = 0; i < blows.size(); ++i) {
        EXPECT_NEAR(blows[i] - attacks[i / 2], i % 2 == 0 ? 42 : 110, 1) << i;
    }
    EXPECT_EQ(framesOf(trace, {"demon_dizezu#-1", "demon_dizezu_break_door", "lock", "broken"}),
              std::vector<int>{blows[3]});
    EXPECT_GT(blows[0], 1720) << "after the cinematic's last step";
    EXPECT_EQ(countLines(trace, {"castle_gate_dizezu#-1", "taunt_end_cinematic", "say", "DIZEZU_END_CINEMATIC_2"}), 1);
    const std::vector<int> won = framesOf(trace, {"demon_dizezu#-1", "demon_dizezu_break_door", "victory"});
    ASSERT_EQ(won.size(), 1u);
    EXPECT_GT(won[0], framesOf(trace, {"demon_dizezu#-1", "demon_dizezu_break_door", "teleport", "in"}).at(0));

    ASSERT_EQ(run("again"), 0) << output();
    EXPECT_EQ(engine::Value(report("again")), engine::Value(result));
    EXPECT_EQ(read("again.txt"), text);
}

} // namespace
