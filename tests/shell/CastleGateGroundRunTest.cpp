// The level runner on the castle gate ground (level 153) of the committed sample content: once the fourth wave
// is fought off Dizezu summons the demon and the king's champion drinks and grows; the champion's fall ends the
// chain and starts Dizezu's end cinematic (the field cleared, the waves stopped, the blocked towers freed, the
// demon held, the lines, the king's exit), and the demon's door break and Dizezu's teleport win the level. One
// seed gives one trace and one report.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bqtest::countLines;
using bqtest::framesOf;
using bqtest::TraceLine;

class CastleGateGroundRunTest : public bqtest::GroundRunTest {
protected:
    CastleGateGroundRunTest() : GroundRunTest("castle gate ground", "castle_gate_ground.txt") {}

    static int blockedTowers(const engine::ValueMap& note)
    {
        int count = 0;
        for (const engine::Value& tower : note.at("towers").asValueVector()) {
            for (const engine::Value& id : tower.asValueMap().at("modifiers").asValueVector()) {
                count += id.asString() == "tower_block_pay" ? 1 : 0;
            }
        }
        return count;
    }
    static int demonNode(const engine::ValueMap& note)
    {
        for (const engine::Value& unit : note.at("units").asValueVector()) {
            const engine::ValueMap& map = unit.asValueMap();
            if (map.at("type").asString() == "demon_dizezu") return map.at("node").asInt();
        }
        return -1;
    }
    std::vector<int> summon(const std::vector<TraceLine>& trace, const std::vector<std::string>& event) const
    {
        std::vector<std::string> start{"castle_gate_dizezu#-1", "dizezu_demon_spawn"};
        start.insert(start.end(), event.begin(), event.end());
        return framesOf(trace, start);
    }
    std::vector<int> ending(const std::vector<TraceLine>& trace, const std::vector<std::string>& event) const
    {
        std::vector<std::string> start{"castle_gate_dizezu#-1", "dizezu_end_cinematic"};
        start.insert(start.end(), event.begin(), event.end());
        return framesOf(trace, start);
    }
    std::vector<int> door(const std::vector<TraceLine>& trace, const std::vector<std::string>& event) const
    {
        std::vector<std::string> start{"demon_dizezu#-1", "demon_dizezu_break_door"};
        start.insert(start.end(), event.begin(), event.end());
        return framesOf(trace, start);
    }
};

TEST_F(CastleGateGroundRunTest, TheSummonTheChampionsFallTheEndCinematicAndTheDoorBreakWinTheLevel)
{
    engine::ValueMap result;
    ASSERT_NO_FATAL_FAILURE(playClean("gate", result));
    EXPECT_EQ(result.at("outcome").asString(), "victory");
    const std::string text = read("gate.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);
    const engine::ValueVector& notes = result.at("unit_reports").asValueVector();
    ASSERT_EQ(notes.size(), 4u);

    // Armed by the fourth wave, the scene waits for the field to be clear; the demon comes, then the champion.
    const std::vector<int> fourth = framesOf(trace, {"wave", "4", "launched"});
    ASSERT_EQ(fourth.size(), 1u) << text;
    EXPECT_EQ(summon(trace, {"armed"}), fourth);
    const std::vector<int> scene = summon(trace, {"summon", "scene"});
    ASSERT_EQ(scene.size(), 1u) << text;
    EXPECT_GT(scene[0], framesOf(trace, {"unit", "grunt"}).back()) << "after the last grunt";
    EXPECT_TRUE(notes[0].asValueMap().at("interface_hidden").asBool()) << "during the scene";
    const std::vector<int> demon = summon(trace, {"demon"});
    const std::vector<int> champion = summon(trace, {"mega", "knight"});
    ASSERT_EQ(demon.size(), 1u);
    ASSERT_EQ(champion.size(), 1u);
    EXPECT_LT(demon[0], champion[0]);
    EXPECT_EQ(summon(trace, {"drink"}), champion) << "it appears where it drinks";
    const std::vector<int> back = summon(trace, {"interface", "back"});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(summon(trace, {"grown"}), back);
    const engine::ValueMap& fought = notes[1].asValueMap();
    EXPECT_FALSE(fought.at("interface_hidden").asBool());
    EXPECT_GT(blockedTowers(fought), 0) << "the cannon has blocked towers";

    // The champion falls by the castle, the chain ends, and the end cinematic clears the field.
    EXPECT_EQ(framesOf(trace, {"mega_knight#-1", "darur_guard_spawn", "last", "knight"}), std::vector<int>{3900});
    EXPECT_EQ(ending(trace, {"start"}), std::vector<int>{3900});
    EXPECT_EQ(ending(trace, {"end", "cinematic"}), std::vector<int>{4140}) << "the camera stays: 4 s";
    EXPECT_EQ(framesOf(trace, {"castle_gate_darur#-1", "taunt_end_cinematic", "say"}), std::vector<int>{4200});
    EXPECT_EQ(framesOf(trace, {"castle_gate_dizezu#-1", "taunt_end_cinematic", "say", "DIZEZU_END_CINEMATIC_1"}),
              std::vector<int>{4500});
    EXPECT_EQ(ending(trace, {"demon", "walks", "on"}), std::vector<int>{4620});
    EXPECT_EQ(ending(trace, {"king", "leaves"}), std::vector<int>{4620});
    EXPECT_TRUE(framesOf(trace, {"wave", "5", "launched"}).empty()) << "the waves stopped";
    const engine::ValueMap& held = notes[2].asValueMap();
    EXPECT_TRUE(held.at("interface_hidden").asBool());
    EXPECT_GT(blockedTowers(held), 0);
    const engine::ValueMap& after = notes[3].asValueMap();
    EXPECT_TRUE(after.at("interface_hidden").asBool()) << "the cinematic never gives it back";
    EXPECT_EQ(blockedTowers(after), 0) << "freed";
    EXPECT_LT(demonNode(after), demonNode(held)) << "walking on after the 8 s step";

    // The door: two blows per attack cycle, the lock on the fourth, the demon out, the teleport, the victory.
    const std::vector<int> blows = door(trace, {"blow"});
    const std::vector<int> attacks = door(trace, {"attack"});
    ASSERT_EQ(blows.size(), 4u) << text;
    ASSERT_EQ(attacks.size(), 2u);
    for (std::size_t i = 0; i < blows.size(); ++i) EXPECT_NEAR(blows[i] - attacks[i / 2], i % 2 == 0 ? 42 : 110, 1) << i;
    EXPECT_EQ(door(trace, {"lock", "broken"}), std::vector<int>{blows[3]});
    EXPECT_GT(attacks[0], 4620);
    EXPECT_EQ(countLines(trace, {"castle_gate_dizezu#-1", "taunt_end_cinematic", "say", "DIZEZU_END_CINEMATIC_2"}), 1);
    const std::vector<int> in = door(trace, {"teleport", "in"});
    const std::vector<int> won = door(trace, {"victory"});
    ASSERT_EQ(in.size(), 1u);
    ASSERT_EQ(won.size(), 1u);
    EXPECT_GT(won[0], in[0]);

    engine::ValueMap again;
    ASSERT_NO_FATAL_FAILURE(playClean("again", again));
    EXPECT_TRUE(engine::Value(again) == engine::Value(result));
    EXPECT_EQ(read("again.txt"), text);
}

} // namespace
