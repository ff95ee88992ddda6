// The level runner on the castle hall ground (level 199) of the committed sample content: the king's
// introduction hides and covers the interface while the king and then his ally say their two lines each, and
// gives it back at 17.75 s; Dizezu's spell, charged at 20 s, fires on a tap and falls on a grunt; once the second
// wave is fought off the wall scene moves the fight to the left half, takes the right half's towers and sets the
// gold to 1500; there the spell falls on a grunt of the third wave. One seed gives one trace and one report.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace {

using bqtest::framesOf;
using bqtest::TraceLine;

class CastleHallGroundRunTest : public bqtest::GroundRunTest {
protected:
    CastleHallGroundRunTest() : GroundRunTest("castle hall ground", "castle_hall_ground.txt") {}
};

TEST_F(CastleHallGroundRunTest, TheKingThenHisAllySpeakWhileTheInterfaceIsAwayUntil17Point75Seconds)
{
    engine::ValueMap result;
    ASSERT_NO_FATAL_FAILURE(playClean("hall", result));
    EXPECT_EQ(output().find("ERROR"), std::string::npos) << output();
    const std::string text = read("hall.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    const engine::ValueVector& notes = result.at("unit_reports").asValueVector();
    ASSERT_EQ(notes.size(), 8u);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const engine::ValueMap& note = notes[i].asValueMap();
        SCOPED_TRACE(note.at("frame").asInt());
        const bool speaking = i < 4 || i == 6;
        EXPECT_EQ(note.at("interface_hidden").asBool(), speaking);
        EXPECT_EQ(note.at("cover").asBool(), speaking);
    }
    EXPECT_EQ(framesOf(trace, {"darur#-1", "taunt_intro", "say"}), (std::vector<int>{45, 285})) << text;
    EXPECT_EQ(framesOf(trace, {"dizezu#-1", "taunt_intro", "say"}), (std::vector<int>{555, 795})) << text;
    const std::vector<int> back = framesOf(trace, {"darur#-1", "intro", "interface", "back"});
    ASSERT_EQ(back.size(), 1u) << text;
    EXPECT_NEAR(back[0], 1065, 2) << "17.75 s";
    EXPECT_EQ(framesOf(trace, {"wave", "1", "launched"}).size(), 1u) << "the flag answers once the scene is over";

    // The spell: charged at 20 s, so only the second tap fires it; it falls where a grunt walks and kills it.
    // Charged again 20 s after the shot (its cooldown re-armed then), and left so until the wall scene, which
    // re-arms it: charged 20 s after the scene, the tap on Dizezu at his new place fires it onto the left half.
    EXPECT_EQ(framesOf(trace, {"dizezu#-1", "dizezu_shoot", "charged"}), (std::vector<int>{1200, 2529, 7366})) << text;
    EXPECT_EQ(framesOf(trace, {"dizezu#-1", "dizezu_shoot", "fired"}), (std::vector<int>{1330, 7500})) << text;
    std::vector<float> landings;
    for (const TraceLine& line : trace) {
        if (line.is({"dizezu#-1", "dizezu_shoot", "falling", "at"}) && line.words.size() == 6) {
            landings.push_back(std::stof(line.words[4]));
        }
    }
    const std::vector<int> impacts = framesOf(trace, {"dizezu#-1", "dizezu_shoot", "impact"});
    ASSERT_EQ(landings.size(), 2u) << text;
    ASSERT_EQ(impacts.size(), 2u) << text;
    EXPECT_GT(landings[0], 1024.0f) << "on the right half, where the first waves walk";
    EXPECT_LE(landings[1], 1024.0f) << "on the left half after the wall scene";
    for (std::size_t shot = 0; shot < impacts.size(); ++shot) {
        SCOPED_TRACE(shot);
        // A grunt inside the ellipse (80 wide) dies in the impact's frame.
        int killedThere = 0;
        for (const TraceLine& line : trace) {
            if (line.frame == impacts[shot] && line.is({"unit", "grunt", "", "killed"})) {
                killedThere += std::fabs(std::stof(line.words[2]) - landings[shot]) <= 40.0f ? 1 : 0;
            }
        }
        EXPECT_EQ(killedThere, 1) << text;
    }
    EXPECT_EQ(framesOf(trace, {"wave", "3", "launched"}), std::vector<int>{7100});

    // The wall scene: after the second wave is cleared, once.
    const std::vector<int> cleared = framesOf(trace, {"darur#-1", "wall_cutscene", "wave", "cleared"});
    ASSERT_EQ(cleared.size(), 1u) << text;
    const std::vector<int> secondWave = framesOf(trace, {"wave", "2", "launched"});
    ASSERT_EQ(secondWave.size(), 1u);
    EXPECT_GT(cleared[0], secondWave[0]);
    EXPECT_EQ(framesOf(trace, {"darur#-1", "wall_cutscene", "wall", "gone"}).size(), 1u);
    EXPECT_EQ(framesOf(trace, {"darur#-1", "wall_cutscene", "interface", "back"}).size(), 1u);
    const auto towersRight = [](const engine::ValueMap& note) {
        int right = 0;
        for (const engine::Value& tower : note.at("towers").asValueVector()) {
            right += tower.asValueMap().at("holder").asInt() < 3 ? 1 : 0;
        }
        return right;
    };
    EXPECT_EQ(towersRight(notes[5].asValueMap()), 3) << "two towers and a build site on the right half";
    EXPECT_EQ(towersRight(notes[7].asValueMap()), 0) << "all taken with the right half";
    EXPECT_EQ(notes[7].asValueMap().at("towers").asValueVector().size(), 3u) << "the left half's stay";
    EXPECT_NE(notes[5].asValueMap().at("gold").asInt(), 1500) << "before the scene";
    EXPECT_EQ(notes[7].asValueMap().at("gold").asInt(), 1500) << "after it";

    engine::ValueMap again;
    ASSERT_NO_FATAL_FAILURE(playClean("again", again));
    EXPECT_TRUE(engine::Value(again) == engine::Value(result));
    EXPECT_EQ(read("again.txt"), text);
}

} // namespace
