// The level runner on the castle ground (level 151) of the committed sample content: the lords' intro and the
// door's cutscene hide the interface, the door opens 2 s after the first wave starts and is gone 4.17 s after
// that, the cannons take turns shelling the towers from the first wave on and their block shows on a tower,
// the traffic guys walk in, and the lords come after the second wave is cleared, die to two scripted strikes
// and win the level 2 s after the second. One seed gives one trace and one report.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bqtest::framesOf;
using bqtest::TraceLine;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

// The script's frames.
constexpr int kFirstWave = 600;
constexpr int kFirstStrike = 3500;
constexpr int kSecondStrike = 3700;
// What a run goes on for after its level ends.
constexpr int kFramesAfterEnd = 301;

class CastleGroundRunTest : public bqtest::GroundRunTest {
protected:
    CastleGroundRunTest() : GroundRunTest("castle ground", "castle_ground.txt") {}

    static const ValueMap& line(const ValueMap& report, int index)
    {
        return report.at("unit_reports").asValueVector().at(static_cast<std::size_t>(index)).asValueMap();
    }
    static std::vector<std::string> enemyTypes(const ValueMap& line)
    {
        std::vector<std::string> types;
        for (const Value& unit : line.at("units").asValueVector()) {
            if (unit.asValueMap().at("army").asInt() == 0) types.push_back(unit.asValueMap().at("type").asString());
        }
        return types;
    }
    static int towersWith(const ValueMap& line, const std::string& modifier)
    {
        int count = 0;
        for (const Value& tower : line.at("towers").asValueVector()) {
            for (const Value& id : bqtest::at(tower.asValueMap(), "modifiers").asValueVector()) count += id.asString() == modifier;
        }
        return count;
    }
};

TEST_F(CastleGroundRunTest, TheDoorOpensTheCannonsShellTheTowersAndTheLordsComeAndFall)
{
    ValueMap first;
    ASSERT_NO_FATAL_FAILURE(playClean("first", first));
    const std::string text = read("first.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);
    EXPECT_EQ(output().find("no class for the key"), std::string::npos) << output();

    // The interface: hidden with its cover through the lords' intro and the door's cutscene, back after.
    EXPECT_TRUE(line(first, 0).at("interface_hidden").asBool());
    EXPECT_TRUE(line(first, 0).at("cover").asBool());
    EXPECT_TRUE(line(first, 1).at("interface_hidden").asBool()) << "the door's cutscene";
    EXPECT_FALSE(line(first, 2).at("interface_hidden").asBool());
    EXPECT_FALSE(line(first, 2).at("cover").asBool());

    // The door: 2 s after the wave's start it strains, bursts 1.17 s later and ends the cutscene 2 s after
    // that; it is gone 1 s later.
    const std::vector<int> open = framesOf(trace, {"object", "door_open", "BQCODoorOpen", "great_door", "", "", "open"});
    const std::vector<int> opened =
        framesOf(trace, {"object", "door_open", "BQCODoorOpen", "great_door", "", "", "opened"});
    const std::vector<int> gone = framesOf(trace, {"object", "door_open", "BQCODoorOpen", "great_door", "", "", "removed"});
    ASSERT_EQ(open.size(), 1u) << text;
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_NEAR(open[0] - kFirstWave, 120, 1);
    EXPECT_NEAR(opened[0] - open[0], 190, 2);
    EXPECT_NEAR(gone[0] - open[0], 250, 2);
    EXPECT_EQ(framesOf(trace, {"#-1", "door_open", "start"}), std::vector<int>{kFirstWave}) << "one cutscene";

    // The cannons: nothing before the first wave, then shots from both in turn, and their block on towers.
    const std::vector<int> charges = framesOf(trace, {"object", "cannon_darur", "BQCOCannonDarur", "", "", "", "charge"});
    const std::vector<int> seconds =
        framesOf(trace, {"object", "cannon_darur", "BQCOCannonDarur", "", "", "", "charge", "second"});
    const std::vector<int> shots = framesOf(trace, {"object", "cannon_darur", "BQCOCannonDarur", "", "", "", "shot"});
    const std::vector<int> impacts = framesOf(trace, {"object", "cannon_darur", "BQCOCannonDarur", "", "", "", "impact"});
    ASSERT_GE(shots.size(), 6u) << text;
    EXPECT_GT(shots.front(), kFirstWave + 360) << "a whole cooldown after the wave's start";
    EXPECT_EQ(impacts.size(), shots.size());
    EXPECT_EQ(impacts.front() - shots.front(), 48) << "0.8 s of flight";
    EXPECT_EQ(charges.size(), shots.size());
    EXPECT_EQ(seconds.size(), shots.size() / 2) << "the two cannons take turns";
    EXPECT_EQ(towersWith(line(first, 4), "cannon_block"), 1) << "the block of the last shell";

    // The traffic guys: one at once, one with the second wave.
    EXPECT_EQ(framesOf(trace, {"object", "cannon_traffic_guy", "BQCOCannonTrafficGuy", "traffic_guy_1", "", "", "walk"}),
              std::vector<int>{0});
    const std::vector<int> waveTwo = framesOf(trace, {"wave", "2", "launched"});
    ASSERT_EQ(waveTwo.size(), 1u);
    EXPECT_EQ(framesOf(trace, {"object", "cannon_traffic_guy", "BQCOCannonTrafficGuy", "traffic_guy_2", "", "", "walk"}),
              waveTwo);

    // The lords: after the second wave is cleared, with the third wave; each strike kills one.
    const std::vector<int> pending =
        framesOf(trace, {"object", "lords_afterlife_controller", "", "lords", "", "", "boss", "fight", "pending"});
    const std::vector<int> lords = framesOf(trace, {"object", "lords_afterlife_controller", "", "lords", "", "", "lords"});
    ASSERT_EQ(pending.size(), 1u) << text;
    ASSERT_EQ(lords.size(), 1u);
    EXPECT_GT(pending[0], waveTwo[0]);
    EXPECT_EQ(framesOf(trace, {"wave", "3", "launched"}), lords);
    EXPECT_EQ(framesOf(trace, {"unit", "lord_of_afterlife", "path", "", "", "", "", "spawned"}), lords);
    EXPECT_EQ(framesOf(trace, {"unit", "lord_of_afterlife_2", "path", "", "", "", "", "spawned"}), lords);
    EXPECT_EQ(enemyTypes(line(first, 3)).size(), 4u);
    const std::vector<std::string> after = enemyTypes(line(first, 4));
    ASSERT_EQ(after.size(), 1u) << "one lord is left";
    EXPECT_EQ(after[0].rfind("lord_of_afterlife", 0), 0u);
    const std::vector<int> deaths = framesOf(trace, {"object", "lords_afterlife_controller", "", "lords", "", "", "lord", "died"});
    EXPECT_EQ(deaths, (std::vector<int>{kFirstStrike, kSecondStrike}));

    EXPECT_EQ(first.at("outcome").asString(), "victory");
    EXPECT_EQ(first.at("end_frame").asInt(), kSecondStrike + 120 + kFramesAfterEnd) << "won 2 s after the second";

    ValueMap second;
    ASSERT_NO_FATAL_FAILURE(playClean("second", second));
    EXPECT_EQ(read("second.txt"), text);
    EXPECT_EQ(second, first);
}

// The second wave called at 885, while the door still opens (from 720 to its burst and the scene's end at 910):
// the wave's start finds the door on its way and plays no second scene, so the interface comes back at 910 and
// stays, the lords' scene later hiding and giving it back once.
TEST_F(CastleGroundRunTest, AWaveStartedWhileTheDoorOpensLeavesTheInterfaceBackAfterIt)
{
    ASSERT_EQ(runText("door", "600 call_wave\n885 call_wave\n1000 report\n3600 report\n4000 end\n"), 0) << output();
    const ValueMap result = report("door");
    EXPECT_EQ(result.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << output();
    const std::string text = read("door.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    EXPECT_EQ(framesOf(trace, {"wave", "2", "launched"}), std::vector<int>{885}) << text;
    EXPECT_EQ(framesOf(trace, {"#-1", "door_open", "start"}), std::vector<int>{600}) << text;
    EXPECT_EQ(framesOf(trace, {"#-1", "door_open", "interface", "back"}), std::vector<int>{910}) << text;
    const ValueVector& notes = result.at("unit_reports").asValueVector();
    ASSERT_EQ(notes.size(), 2u);
    for (const Value& note : notes) {
        SCOPED_TRACE(note.asValueMap().at("frame").asInt());
        EXPECT_FALSE(note.asValueMap().at("interface_hidden").asBool());
        EXPECT_FALSE(note.asValueMap().at("cover").asBool());
    }
}

} // namespace
