// The level runner on the castle gate ground (level 153) of the committed sample content. Defended: once the
// fourth wave is fought off Dizezu summons the demon, which stands 13.5 s after its entrance while the king's
// champion walks out, drinks and grows; two knights that fall beyond node 25 each send the next one, the third's
// fall ends the chain and starts Dizezu's end cinematic (the field cleared, the waves stopped, the blocked towers
// freed, the demon held, the lines, the king's exit), and the demon's door break and Dizezu's teleport win the
// level. Lost: the demon felled on its road before the door loses the level. Each of these two suites shares one
// pair of runs of one seed, and the pair gives one trace and one report. Retreat, in one run: the demon's own stun
// stops it in its retreat and holds Dizezu's fire until the demon is out of it.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"
#include "tests/shell/TwinRuns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bqtest::countLines;
using bqtest::framesOf;
using bqtest::TraceLine;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

constexpr int kFramesPerSecond = 60;

std::vector<std::string> castleOptions(const char* script)
{
    return {"--headless", "--level", "castle gate ground", "--seed", "7", "--script",
            std::string(BQ_SOURCE_DIR "/tests/fixtures/levels/") + script};
}

// What the castle suites read from their shared runs.
template <class Suite>
class CastleGateRuns : public bqtest::TwinRunTest<Suite> {
protected:
    using Base = bqtest::TwinRunTest<Suite>;

    static const ValueMap& noteAt(int frame)
    {
        for (const Value& entry : Base::s_runs->report.at("unit_reports").asValueVector()) {
            if (entry.asValueMap().at("frame").asInt() == frame) return entry.asValueMap();
        }
        static const ValueMap none;
        ADD_FAILURE() << "no report at frame " << frame;
        return none;
    }
    // The path node of the noted unit of the type; -1 when the note has none alive.
    static int nodeAt(int frame, const std::string& type)
    {
        for (const ValueMap& unit : Base::notedAt(frame, "units")) {
            if (unit.at("type").asString() == type) return unit.at("node").asInt();
        }
        return -1;
    }
    static int blockedTowersAt(int frame)
    {
        int count = 0;
        for (const ValueMap& tower : Base::notedAt(frame, "towers")) count += Base::carries(tower, "tower_block_pay");
        return count;
    }
    static bool hiddenAt(int frame) { return bqtest::at(noteAt(frame), "interface_hidden").asBool(); }
    static std::vector<int> of(const std::string& who, const std::string& skill, std::vector<std::string> event)
    {
        event.insert(event.begin(), {who, skill});
        return framesOf(Base::trace(), event);
    }
    static std::vector<int> summon(const std::vector<std::string>& event)
    {
        return of("castle_gate_dizezu#-1", "dizezu_demon_spawn", event);
    }
    static std::vector<int> chain(const std::vector<std::string>& event)
    {
        return of("mega_knight#-1", "darur_guard_spawn", event);
    }
    static std::vector<int> door(const std::vector<std::string>& event)
    {
        return of("demon_dizezu#-1", "demon_dizezu_break_door", event);
    }
};

class CastleGateGroundRunTest : public CastleGateRuns<CastleGateGroundRunTest> {
public:
    static std::vector<std::string> options() { return castleOptions("castle_gate_ground.txt"); }

protected:
    // The script's strikes on the three knights.
    static constexpr int kStrikes[] = {4801, 5201, 5701};
    static std::vector<int> end(const std::vector<std::string>& event)
    {
        return of("castle_gate_dizezu#-1", "dizezu_end_cinematic", event);
    }
};

TEST_F(CastleGateGroundRunTest, TheDefendedRunWinsTheSameWayTwice)
{
    expectCleanVictoryTwice();
    EXPECT_EQ(s_runs->report.at("waves_launched").asInt(), 4) << "the end cinematic stopped the fifth wave";
}

TEST_F(CastleGateGroundRunTest, TheFourthWaveArmsTheSummonAndTheChampionWalksToItsDrink)
{
    const std::vector<int> fourth = framesOf(trace(), {"wave", "4", "launched"});
    ASSERT_EQ(fourth.size(), 1u) << text();
    EXPECT_EQ(summon({"armed"}), fourth);
    const std::vector<int> scene = summon({"summon", "scene"});
    ASSERT_EQ(scene.size(), 1u) << text();
    EXPECT_GT(scene[0], framesOf(trace(), {"unit", "grunt"}).back()) << "after the last grunt";
    EXPECT_TRUE(hiddenAt(3000)) << "during the scene";

    const std::vector<int> champion = summon({"mega", "knight"});
    const std::vector<int> drink = summon({"drink"});
    ASSERT_EQ(champion.size(), 1u);
    ASSERT_EQ(drink.size(), 1u) << "once";
    EXPECT_GT(drink[0], champion[0] + kFramesPerSecond) << "it walks from node 20 to node 30 first";
    EXPECT_EQ(framesOf(trace(), {"unit", "mega_knight", "path", "1.0"}), champion);
    const std::vector<int> back = summon({"interface", "back"});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(summon({"grown"}), back);
    EXPECT_FALSE(hiddenAt(4000));
    EXPECT_GE(nodeAt(4000, "mega_knight"), 30) << "grown and walking on past its drink";
    EXPECT_GT(blockedTowersAt(4000), 0) << "the cannon has blocked towers";
}

TEST_F(CastleGateGroundRunTest, TheDemonStandsThirteenAndAHalfSecondsAfterItsEntranceThenTheFightStarts)
{
    const std::vector<int> summoned = framesOf(trace(), {"castle_gate_dizezu#-1", "dizezu_demon_spawn", "demon"});
    const std::vector<int> entrance = framesOf(trace(), {"demon_dizezu#-1", "spawn", "finish"});
    const std::vector<int> fight = summon({"demon", "fight"});
    ASSERT_EQ(entrance.size(), 1u) << text();
    ASSERT_EQ(fight.size(), 1u) << text();
    ASSERT_EQ(summoned.size(), 2u) << "the demon, then its fight";
    EXPECT_EQ(framesOf(trace(), {"demon_dizezu#-1", "spawn", "start"}), std::vector<int>{summoned[0]});
    EXPECT_GT(entrance[0], summoned[0]) << "its entrance takes a moment";
    EXPECT_EQ(fight[0] - entrance[0], 810) << "13.5 s";
    EXPECT_LT(summon({"interface", "back"})[0], fight[0]) << "the scene may end first";

    // Held where it came out until then, walking the road back after.
    const int start = nodeAt(4000, "demon_dizezu");
    EXPECT_GT(start, 100) << "near the upper road's end";
    EXPECT_LT(nodeAt(4800, "demon_dizezu"), start);
    // The spell is back in demon mode with the demon power's 6 s.
    const std::vector<int> charged = framesOf(trace(), {"castle_gate_dizezu#-1", "dizezu_shoot", "charged"});
    ASSERT_EQ(bqtest::countWithin(charged, fight[0], fight[0] + 6 * kFramesPerSecond), 1) << text();
    EXPECT_EQ(bqtest::countWithin(charged, fight[0] + 6 * kFramesPerSecond - 2, fight[0] + 6 * kFramesPerSecond), 1);
}

TEST_F(CastleGateGroundRunTest, KnightsFallingBeyondNode25SendTheNextUntilTheThirdEndsTheChain)
{
    // Each strike lands on a knight beyond node 25, noted a frame before.
    for (int strike : kStrikes) EXPECT_GT(nodeAt(strike - 1, "mega_knight"), 25) << strike;
    EXPECT_EQ(chain({"spawner", "1"}), std::vector<int>{kStrikes[0]});
    EXPECT_EQ(chain({"spawner", "2"}), std::vector<int>{kStrikes[1]});
    EXPECT_EQ(chain({"last", "knight"}), std::vector<int>{kStrikes[2]});
    EXPECT_EQ(countLines(trace(), {"mega_knight#-1", "darur_guard_spawn", "spawner"}), 2) << "no third spawner";

    // The spawners send their knights down the fourth road 1 s later; none comes after the last.
    const std::vector<int> sent = framesOf(trace(), {"unit", "mega_knight", "path", "4.0"});
    EXPECT_EQ(sent, (std::vector<int>{kStrikes[0] + kFramesPerSecond, kStrikes[1] + kFramesPerSecond})) << text();
    EXPECT_EQ(nodeAt(kStrikes[2] + 1, "mega_knight"), -1);
    EXPECT_EQ(countLines(trace(), {"unit", "mega_knight"}), 3 + 3) << "three spawned, three killed";
}

TEST_F(CastleGateGroundRunTest, TheLastKnightsFallStartsTheEndCinematicAndTheDoorBreakWins)
{
    const int last = kStrikes[2];
    EXPECT_EQ(end({"start"}), std::vector<int>{last});
    EXPECT_EQ(end({"end", "cinematic"}), std::vector<int>{last + 240}) << "the camera stays: 4 s";
    EXPECT_EQ(framesOf(trace(), {"castle_gate_darur#-1", "taunt_end_cinematic", "say"}), std::vector<int>{last + 300});
    EXPECT_EQ(framesOf(trace(), {"castle_gate_dizezu#-1", "taunt_end_cinematic", "say", "DIZEZU_END_CINEMATIC_1"}),
              std::vector<int>{last + 600});
    EXPECT_EQ(end({"demon", "walks", "on"}), std::vector<int>{last + 720});
    EXPECT_EQ(end({"king", "leaves"}), std::vector<int>{last + 720});
    EXPECT_TRUE(hiddenAt(last + 1));
    EXPECT_GT(blockedTowersAt(last + 1), 0);
    EXPECT_TRUE(hiddenAt(6500)) << "the cinematic never gives it back";
    EXPECT_EQ(blockedTowersAt(6500), 0) << "freed";
    EXPECT_EQ(nodeAt(last + 1, "demon_dizezu"), nodeAt(last - 1, "demon_dizezu")) << "held";
    EXPECT_LT(nodeAt(6500, "demon_dizezu"), nodeAt(last + 1, "demon_dizezu")) << "walking on after the 8 s step";

    // The door: two blows per attack cycle, the lock on the fourth, the demon out, the teleport, the victory.
    const std::vector<int> blows = door({"blow"});
    const std::vector<int> attacks = door({"attack"});
    ASSERT_EQ(blows.size(), 4u) << text();
    ASSERT_EQ(attacks.size(), 2u);
    for (std::size_t i = 0; i < blows.size(); ++i) EXPECT_NEAR(blows[i] - attacks[i / 2], i % 2 == 0 ? 42 : 110, 1) << i;
    EXPECT_EQ(door({"lock", "broken"}), std::vector<int>{blows[3]});
    EXPECT_GT(attacks[0], last + 720);
    EXPECT_EQ(countLines(trace(), {"castle_gate_dizezu#-1", "taunt_end_cinematic", "say", "DIZEZU_END_CINEMATIC_2"}), 1);
    const std::vector<int> in = door({"teleport", "in"});
    const std::vector<int> won = door({"victory"});
    ASSERT_EQ(in.size(), 1u);
    ASSERT_EQ(won.size(), 1u);
    EXPECT_GT(won[0], in[0]);
}

class CastleGateGroundLostRunTest : public CastleGateRuns<CastleGateGroundLostRunTest> {
public:
    static std::vector<std::string> options() { return castleOptions("castle_gate_ground_lost.txt"); }
};

TEST_F(CastleGateGroundLostRunTest, TheDemonFelledBeforeTheDoorLosesTheLevelTheSameWayTwice)
{
    EXPECT_EQ(s_runs->report.at("errors").asInt(), 0) << s_runs->output;
    EXPECT_EQ(s_runs->output.find("refused"), std::string::npos) << s_runs->output;
    EXPECT_EQ(s_runs->report.at("outcome").asString(), "defeat");
    EXPECT_EQ(s_runs->report.at("lives").asInt(), 0);
    ASSERT_EQ(s_runs->againStatus, 0);
    EXPECT_EQ(s_runs->againText, text());
    EXPECT_EQ(Value(s_runs->againReport), Value(s_runs->report));

    // Walking the road, far from the door, still carrying the skill that loses the level; then felled.
    const int before = nodeAt(4800, "demon_dizezu");
    EXPECT_GT(before, 32) << "not yet at the door";
    bool carried = false;
    for (const Value& figure : bqtest::at(noteAt(4800), "awake_skills").asValueVector()) {
        if (figure.asValueMap().at("type").asString() != "demon_dizezu") continue;
        for (const Value& id : figure.asValueMap().at("skills").asValueVector()) carried |= id.asString() == "defeat_on_death";
    }
    EXPECT_TRUE(carried);
    EXPECT_EQ(nodeAt(4802, "demon_dizezu"), -1) << "felled";
    EXPECT_GT(nodeAt(4802, "mega_knight"), 0) << "the champion still stands";
    EXPECT_TRUE(door({}).empty()) << "no door break";
    EXPECT_TRUE(chain({"last", "knight"}).empty());
}

class CastleGateGroundRetreatRunTest : public bqtest::GroundRunTest {
protected:
    CastleGateGroundRetreatRunTest() : GroundRunTest("castle gate ground", "castle_gate_ground_retreat.txt") {}
};

TEST_F(CastleGateGroundRetreatRunTest, TheDemonsOwnStunStopsItInItsRetreatAndHoldsDizezusFireUntilItIsOut)
{
    ASSERT_EQ(run("retreat"), 0) << output();
    const ValueMap report = GroundRunTest::report("retreat");
    EXPECT_EQ(output().find("refused"), std::string::npos) << output();
    EXPECT_EQ(report.at("errors").asInt(), 0) << output();
    const std::string text = read("retreat.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);

    // The stun on the demon, its retreat, and the way out of it 2 s later.
    EXPECT_EQ(framesOf(lines, {"demon_dizezu#-1", "stun_demon_dizezu", "retreat"}), std::vector<int>{4500}) << text;
    const std::vector<int> out = framesOf(lines, {"demon_dizezu#-1", "demon_dizezu_retreat_out", "start"});
    ASSERT_EQ(out.size(), 1u) << text;
    EXPECT_NEAR(out[0], 4500 + 2 * kFramesPerSecond, 2);

    // Walking its road before, standing still in its retreat, walking on after it.
    auto demonAt = [&report](int frame) {
        for (const Value& note : report.at("unit_reports").asValueVector()) {
            if (note.asValueMap().at("frame").asInt() != frame) continue;
            for (const Value& unit : note.asValueMap().at("units").asValueVector()) {
                if (unit.asValueMap().at("type").asString() == "demon_dizezu") return unit.asValueMap();
            }
        }
        ADD_FAILURE() << "no demon noted at " << frame;
        return ValueMap();
    };
    const float before = demonAt(4440).at("x").asFloat();
    const float stunned = demonAt(4510).at("x").asFloat();
    EXPECT_LT(stunned, before) << "walking back towards the castle";
    EXPECT_EQ(demonAt(4600).at("x").asFloat(), stunned) << "still in its retreat";
    EXPECT_LT(demonAt(4760).at("x").asFloat(), stunned) << "on its way again";
    for (int frame : {4510, 4600}) {
        const ValueMap demon = demonAt(frame);
        const ValueVector& ids = demon.at("modifiers").asValueVector();
        EXPECT_EQ(ids.size(), 1u) << frame;
        if (!ids.empty()) {
            EXPECT_EQ(ids[0].asString(), "demon_retreat") << frame;
        }
    }
    EXPECT_TRUE(demonAt(4760).at("modifiers").asValueVector().empty());

    // Dizezu's spell, charged, waits while the demon is stunned: the tap at 4550 orders nothing, the one at 4700
    // fires.
    EXPECT_EQ(framesOf(lines, {"castle_gate_dizezu#-1", "dizezu_shoot", "fired"}), std::vector<int>{4700}) << text;
    // The order starts the demon's own fire.
    EXPECT_EQ(framesOf(lines, {"demon_dizezu#-1", "demon_dizezu_fire", "start"}), std::vector<int>{4700}) << text;
}

// Dizezu's spell tapped every 100 frames once the demon is out: each shot it fires orders the demon's fire, which
// the demon has, and no shot logs an error.
TEST_F(CastleGateGroundRetreatRunTest, EveryOrderOfDizezusSpellStartsTheDemonsFire)
{
    std::string script = "200 call_wave\n400 call_wave\n600 call_wave\n800 call_wave\n";
    for (int frame = 3000; frame <= 6000; frame += 100) script += std::to_string(frame) + " tap_map 948 418\n";
    script += "6100 end\n";
    ASSERT_EQ(runText("orders", script), 0) << output();
    EXPECT_EQ(GroundRunTest::report("orders").at("errors").asInt(), 0) << output();
    const std::string text = read("orders.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);
    const std::vector<int> fired = framesOf(lines, {"castle_gate_dizezu#-1", "dizezu_shoot", "fired"});
    EXPECT_GE(fired.size(), 2u) << text;
    EXPECT_EQ(framesOf(lines, {"demon_dizezu#-1", "demon_dizezu_fire", "start"}), fired) << text;
}

} // namespace
