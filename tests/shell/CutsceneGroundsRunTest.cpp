// The level runner on the cutscene grounds of the committed sample content: the cave boss's two scenes with the
// new boss walking its middle road (187), the tavern's walk-out, fighter, defeat and caged victory (188), and
// the ice queen's awakening with the hidden character's caged victory (189). One seed gives one trace and one
// report.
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

// Whether a report's note lists a unit of the type.
bool lists(const engine::ValueMap& note, const std::string& type)
{
    for (const engine::Value& unit : note.at("units").asValueVector()) {
        if (unit.asValueMap().at("type").asString() == type) return true;
    }
    return false;
}

std::vector<bool> hiddenAt(const engine::ValueMap& result)
{
    std::vector<bool> hidden;
    for (const engine::Value& note : result.at("unit_reports").asValueVector()) {
        const engine::ValueMap& map = note.asValueMap();
        EXPECT_EQ(map.at("interface_hidden").asBool(), map.at("cover").asBool()) << map.at("frame").asInt();
        hidden.push_back(map.at("interface_hidden").asBool());
    }
    return hidden;
}

class CaveGroundRunTest : public bqtest::GroundRunTest {
protected:
    CaveGroundRunTest() : GroundRunTest("cave ground", "cave_ground.txt") {}
};

TEST_F(CaveGroundRunTest, TheIntroAndTheEndingHideTheInterfaceAndTheNewBossWalksFromNode27AfterIt)
{
    ASSERT_EQ(run("cave"), 0) << output();
    const engine::ValueMap result = report("cave");
    // The boss carries the "speak_*" animations its ending gives its taunt: nothing is missing.
    EXPECT_EQ(result.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("has no animation"), std::string::npos) << output();
    const std::string text = read("cave.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    EXPECT_EQ(hiddenAt(result), (std::vector<bool>{true, true, false, true, false, false, false}));
    EXPECT_EQ(framesOf(trace, {"sample_cave_boss#-1", "intro", "say"}), (std::vector<int>{60, 180, 360})) << text;
    EXPECT_EQ(framesOf(trace, {"sample_cave_boss#-1", "intro", "interface", "back"}), std::vector<int>{600});

    const std::vector<int> start = framesOf(trace, {"sample_cave_boss#-1", "end", "start"});
    const std::vector<int> spawned = framesOf(trace, {"sample_cave_boss#-1", "end", "spawned", "boss_great_t"});
    const std::vector<int> back = framesOf(trace, {"sample_cave_boss#-1", "end", "interface", "back"});
    const std::vector<int> walks = framesOf(trace, {"sample_cave_boss#-1", "end", "new", "boss", "walks"});
    ASSERT_EQ(start.size(), 1u) << text;
    ASSERT_EQ(spawned.size(), 1u) << text;
    ASSERT_EQ(back.size(), 1u) << text;
    ASSERT_EQ(walks.size(), 1u) << text;
    EXPECT_NEAR(spawned[0] - start[0], 422, 1) << "6.533 s and the 0.5 s line list";
    EXPECT_NEAR(back[0] - spawned[0], 278, 1) << "4.633 s";
    EXPECT_NEAR(walks[0] - back[0], 120, 1);
    EXPECT_EQ(countLines(trace, {"sample_cave_boss#-1", "end", "cave"}), 8) << text;
    EXPECT_EQ(countLines(trace, {"unit", "boss_great_t", "path", "6.0"}), 1) << text;

    const engine::ValueVector& notes = result.at("unit_reports").asValueVector();
    EXPECT_FALSE(lists(notes[3].asValueMap(), "boss_great_t"));
    EXPECT_TRUE(lists(notes[6].asValueMap(), "boss_great_t")) << "the new boss fights on";
    EXPECT_FALSE(lists(notes[6].asValueMap(), "sample_cave_boss")) << "the old one is out of the armies";

    engine::ValueMap again;
    ASSERT_EQ(run("again"), 0);
    again = report("again");
    EXPECT_TRUE(engine::Value(again) == engine::Value(result));
    EXPECT_EQ(read("again.txt"), text);
}

// The new boss, out of the cave at 1436, is turned into a sheep while it waits: it leaves the level at once,
// and the ending still brings the interface back when it would have (1714) and lets the level be won.
TEST_F(CaveGroundRunTest, TheEndingEndsWhenTheNewBossIsTurnedIntoAnotherUnit)
{
    ASSERT_EQ(runText("sheep", "640 call_wave\n1000 call_wave\n1450 modifier figure:boss_great_t "
                               "modifier_sample_polymorph\n1451 report\n2050 report\n4000 end\n"),
              0)
        << output();
    const engine::ValueMap result = report("sheep");
    EXPECT_EQ(result.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("modifier: no"), std::string::npos) << output();
    const std::string text = read("sheep.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    const engine::ValueVector& notes = result.at("unit_reports").asValueVector();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_TRUE(lists(notes[0].asValueMap(), "sheep")) << "the polymorph took";
    EXPECT_FALSE(lists(notes[0].asValueMap(), "boss_great_t"));
    EXPECT_EQ(framesOf(trace, {"sample_cave_boss#-1", "end", "interface", "back"}), std::vector<int>{1714}) << text;
    EXPECT_EQ(hiddenAt(result), (std::vector<bool>{true, false}));
    EXPECT_TRUE(lists(notes[1].asValueMap(), "boss_great_t")) << "turned back, it fights on";
}

class TavernGroundRunTest : public bqtest::GroundRunTest {
protected:
    TavernGroundRunTest() : GroundRunTest("tavern ground", "tavern_ground.txt") {}
};

TEST_F(TavernGroundRunTest, TheWalkOutBringsTheFighterWhoseDefeatEndsInTheCagedVictory)
{
    engine::ValueMap result;
    ASSERT_NO_FATAL_FAILURE(playClean("tavern", result));
    const std::string text = read("tavern.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    // At 3000 the defeated figure's ending already covers the field: the mid-game scene's end leaves it hidden.
    EXPECT_EQ(hiddenAt(result), (std::vector<bool>{true, false, true, true, true}));
    EXPECT_EQ(framesOf(trace, {"sample_tavern_owner#-1", "intro", "interface", "back"}), std::vector<int>{555});
    // Two drinks, then the waiter, while the tavern waits.
    EXPECT_GE(countLines(trace, {"sample_tavern_owner#-1", "lightseeker_controller", "drink"}), 2) << text;
    const std::vector<int> walkOut = framesOf(trace, {"sample_tavern_owner#-1", "lightseeker_controller", "walk", "out"});
    const std::vector<int> back = framesOf(trace, {"sample_tavern_owner#-1", "mid", "finish"});
    ASSERT_EQ(walkOut.size(), 1u) << text;
    ASSERT_EQ(back.size(), 1u) << text;
    EXPECT_NEAR(back[0] - walkOut[0], 1950, 1) << "32.5 s";
    int runsAfter = 0;
    for (const TraceLine& line : trace) {
        runsAfter += line.frame > walkOut[0] && (line.is({"sample_tavern_owner#-1", "lightseeker_controller", "drink"}) ||
                                                 line.is({"sample_tavern_owner#-1", "lightseeker_controller", "waiter"}));
    }
    EXPECT_EQ(runsAfter, 0);
    const std::vector<int> climbed = framesOf(trace, {"sample_tavern_owner#-1", "lightseeker_controller", "climbed"});
    const std::vector<int> spawned = framesOf(trace, {"unit", "lightseeker", "path"});
    ASSERT_EQ(climbed.size(), 1u);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0] - climbed[0], 30) << "its 0.5 s \"delay\"";

    const std::vector<int> killed = framesOf(trace, {"unit", "lightseeker"});
    const std::vector<int> handOff = framesOf(trace, {"lightseeker#-1", "lightseeker_defeat", "defeated", "figure"});
    const std::vector<int> victory = framesOf(trace, {"lightseeker_defeat#-1", "lightseeker_cutscene_end", "victory"});
    ASSERT_EQ(handOff.size(), 1u) << text;
    ASSERT_EQ(victory.size(), 1u) << text;
    EXPECT_NEAR(victory[0] - handOff[0], 612, 1) << "10.2 s on the full view";
    EXPECT_EQ(result.at("outcome").asString(), "victory");

    engine::ValueMap again;
    ASSERT_NO_FATAL_FAILURE(playClean("again", again));
    EXPECT_TRUE(engine::Value(again) == engine::Value(result));
}

class IceGroundRunTest : public bqtest::GroundRunTest {
protected:
    IceGroundRunTest() : GroundRunTest("ice ground", "ice_ground.txt") {}
};

TEST_F(IceGroundRunTest, TheQueenWakesAfterTheFirstWaveAndTheHiddenCharacterWinsTheEmptyField)
{
    engine::ValueMap result;
    ASSERT_NO_FATAL_FAILURE(playClean("ice", result));
    const std::string text = read("ice.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    EXPECT_EQ(hiddenAt(result), (std::vector<bool>{true, true, false, true, false}));
    EXPECT_EQ(framesOf(trace, {"sample_sleeping_queen#-1", "intro", "finish"}), std::vector<int>{495}) << "8.25 s";
    const std::vector<int> start = framesOf(trace, {"sample_sleeping_queen#-1", "end", "start"});
    const std::vector<int> spawned = framesOf(trace, {"sample_sleeping_queen#-1", "end", "spawned", "winter_queen"});
    ASSERT_EQ(start.size(), 1u) << text;
    ASSERT_EQ(spawned.size(), 1u) << text;
    // The fighting queen and the next wave in the same step, at the sleeper's feet.
    EXPECT_EQ(framesOf(trace, {"wave", "2", "launched"}), spawned);
    EXPECT_EQ(countLines(trace, {"unit", "winter_queen", "path", "0.0", "gems", "0", "519.88,470.31"}), 1) << text;
    EXPECT_EQ(countLines(trace, {"sample_sleeping_queen#-1", "taunt_battle"}) > 0, true);
    int battleAfter = 0;
    for (const TraceLine& line : trace) battleAfter += line.frame > start[0] && line.is({"sample_sleeping_queen#-1", "taunt_battle"});
    EXPECT_EQ(battleAfter, 0) << "her battle taunts stop";

    const std::vector<int> cage = framesOf(trace, {"sample_hidden_character#-1", "end", "cage"});
    const std::vector<int> victory = framesOf(trace, {"sample_hidden_character#-1", "end", "victory"});
    ASSERT_EQ(cage.size(), 1u) << text;
    ASSERT_EQ(victory.size(), 1u) << text;
    EXPECT_EQ(victory[0] - cage[0], 300);
    EXPECT_EQ(result.at("outcome").asString(), "victory");

    engine::ValueMap again;
    ASSERT_NO_FATAL_FAILURE(playClean("again", again));
    EXPECT_TRUE(engine::Value(again) == engine::Value(result));
}

// The queen comes out with the second wave at 2504, whose second grunt follows 79 frames later. A tap on the
// wave flag as the interface comes back finds none: the third wave waits for the second's last grunt, and a
// call once its flag is up brings it with both of its own.
TEST_F(IceGroundRunTest, TheFlagWaitsForTheWaveTheQueenComesWith)
{
    ASSERT_EQ(runText("early", "1020 call_wave\n2506 call_wave\n2760 call_wave\n7200 end\n"), 0) << output();
    const engine::ValueMap result = report("early");
    EXPECT_EQ(result.at("errors").asInt(), 0) << output();
    EXPECT_NE(output().find("frame 2506: call_wave refused"), std::string::npos) << output();
    EXPECT_EQ(output().find("frame 2760: call_wave refused"), std::string::npos) << output();
    const std::string text = read("early.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    const std::vector<int> second = framesOf(trace, {"wave", "2", "launched"});
    const std::vector<int> third = framesOf(trace, {"wave", "3", "launched"});
    ASSERT_EQ(second.size(), 1u) << text;
    ASSERT_EQ(third.size(), 1u) << text;
    EXPECT_EQ(third[0], 2760) << text;
    const std::vector<int> grunts = framesOf(trace, {"unit", "grunt", "path"});
    EXPECT_EQ(bqtest::countWithin(grunts, second[0], third[0] - 1), 2) << "the second wave's two grunts: " << text;
    EXPECT_EQ(bqtest::countWithin(grunts, third[0], 7200), 2) << text;
    EXPECT_EQ(result.at("enemies_spawned").asInt(), 7);
    EXPECT_EQ(result.at("outcome").asString(), "victory");
}

} // namespace
