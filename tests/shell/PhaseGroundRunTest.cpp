// The level runner on the phase ground (level 155) of the committed sample content: the colour-phase boss opens
// with its introduction, changes colour on the waves its table lists (the reports' awake skills follow it), sends
// its ladle, brings a golem out of a house, and after the last wave plays its end scene, leaves the level and the
// level is won, the interface given back after each scene. One seed gives one run.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using bqtest::countLines;
using bqtest::framesOf;
using bqtest::TraceLine;

const std::vector<std::string> kBoss = {"boss_vovaza#-1"};
const std::set<std::string> kColourSkills = {"block_tower", "shield", "spoon", "golem_spawner"};

std::vector<std::string> with(const std::vector<std::string>& start, const std::vector<std::string>& more)
{
    std::vector<std::string> words = start;
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// The boss's awake skills among the four the waves switch, or "gone" when the note has no boss.
std::string awakeColourSkills(const engine::ValueMap& note)
{
    for (const engine::Value& figure : note.at("awake_skills").asValueVector()) {
        const engine::ValueMap& entry = figure.asValueMap();
        if (entry.at("type").asString() != "boss_vovaza") continue;
        std::string awake;
        for (const engine::Value& id : entry.at("skills").asValueVector()) {
            if (kColourSkills.count(id.asString()) != 0) awake += (awake.empty() ? "" : " ") + id.asString();
        }
        return awake;
    }
    return "gone";
}

class PhaseGroundRunTest : public bqtest::GroundRunTest {
protected:
    PhaseGroundRunTest() : GroundRunTest("phase ground", "phase_ground.txt") {}
};

TEST_F(PhaseGroundRunTest, TheBossChangesColourByWaveSendsItsLadleAndGolemAndLeavesInItsEndScene)
{
    engine::ValueMap result;
    ASSERT_NO_FATAL_FAILURE(playClean("phase", result));
    EXPECT_EQ(output().find("ERROR"), std::string::npos) << output();
    const std::string text = read("phase.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    // The introduction: two lines, then the interface back before the first wave.
    EXPECT_EQ(countLines(trace, with(kBoss, {"taunt_intro", "say"})), 2) << text;
    const std::vector<int> introBack = framesOf(trace, with(kBoss, {"intro", "interface", "back"}));
    ASSERT_EQ(introBack.size(), 1u) << text;
    EXPECT_LT(introBack[0], 800);

    // The colour of each wave, as the controller's table has it: none, blue, orange, violet, none.
    const std::vector<std::string> colours = {"0", "1", "2", "3", "0"};
    for (std::size_t wave = 1; wave <= colours.size(); ++wave) {
        SCOPED_TRACE(wave);
        const std::vector<int> launched = framesOf(trace, {"wave", std::to_string(wave), "launched"});
        ASSERT_EQ(launched.size(), 1u);
        EXPECT_EQ(framesOf(trace, with(kBoss, {"controller", "wave", std::to_string(wave), "colour", colours[wave - 1]})),
                  launched);
    }
    // Each colour opens with its "_in" and closes with its "_out"; the boss opens once and closes once.
    for (const char* skill : {"anim_idle_out", "anim_blue_in", "anim_blue_out", "anim_orange_in", "anim_orange_out",
                              "anim_violet_in", "anim_violet_out", "anim_idle_in"}) {
        EXPECT_EQ(countLines(trace, with(kBoss, {skill, "start"})), 1) << skill;
    }

    // What the reports note of the boss's four switched skills, wave by wave; gone after its end scene.
    const engine::ValueVector& notes = result.at("unit_reports").asValueVector();
    ASSERT_EQ(notes.size(), 10u);
    const std::vector<std::string> awake = {"", "", "", "block_tower", "shield", "spoon", "", "", "", "gone"};
    // The cover is up while a scene plays (the won level hides the interface at the end, without a cover).
    const std::vector<bool> cover = {true, true, false, false, false, false, false, true, true, false};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const engine::ValueMap& note = notes[i].asValueMap();
        SCOPED_TRACE(note.at("frame").asInt());
        EXPECT_EQ(awakeColourSkills(note), awake[i]);
        EXPECT_EQ(note.at("cover").asBool(), cover[i]);
        if (i >= 2 && i <= 6) {
            EXPECT_FALSE(note.at("interface_hidden").asBool());
        }
    }

    // The tower block in the blue wave, the ladle and one golem in the violet wave.
    const int blue = framesOf(trace, {"wave", "2", "launched"})[0];
    const int orange = framesOf(trace, {"wave", "3", "launched"})[0];
    const int violet = framesOf(trace, {"wave", "4", "launched"})[0];
    const int closed = framesOf(trace, {"wave", "5", "launched"})[0];
    const std::vector<int> blocks = framesOf(trace, with(kBoss, {"block_tower", "action"}));
    EXPECT_GT(bqtest::countWithin(blocks, blue, orange), 0) << text;
    EXPECT_EQ(bqtest::countWithin(blocks, orange, 1000000), 0) << text;
    const std::vector<int> sent = framesOf(trace, with(kBoss, {"spoon", "ladle", "sent,"}));
    ASSERT_EQ(sent.size(), 1u) << text;
    EXPECT_GT(sent[0], violet);
    EXPECT_LT(sent[0], closed);
    EXPECT_EQ(countLines(trace, {"ladle#-1", "spoon", "drop"}), 1) << text;
    const std::vector<int> golems = framesOf(trace, with(kBoss, {"golem_spawner", "golem", "grunt"}));
    ASSERT_EQ(golems.size(), 1u) << text;
    const std::vector<int> summons = framesOf(trace, with(kBoss, {"golem_spawner", "start"}));
    ASSERT_EQ(summons.size(), 1u);
    EXPECT_NEAR(golems[0] - summons[0], 210, 1) << "3.5 s after the summoning starts";

    // The end scene once the field is empty: the climax, the tower down under the white screen, two lines,
    // the cage, the boss gone with the interface back, and the level won.
    const std::vector<int> start = framesOf(trace, with(kBoss, {"end", "start"}));
    ASSERT_EQ(start.size(), 1u) << text;
    EXPECT_EQ(framesOf(trace, with(kBoss, {"end", "climax"})), std::vector<int>{start[0] + 72});
    EXPECT_EQ(countLines(trace, with(kBoss, {"end", "explosion"})), 3);
    EXPECT_EQ(countLines(trace, with(kBoss, {"end", "tower", "destroyed"})), 1);
    EXPECT_EQ(countLines(trace, with(kBoss, {"taunt_end", "say"})), 2);
    EXPECT_EQ(countLines(trace, with(kBoss, {"end", "cage"})), 1);
    EXPECT_EQ(countLines(trace, with(kBoss, {"end", "interface", "back"})), 1) << text;
    EXPECT_EQ(result.at("outcome").asString(), "victory");

    // One seed, one run.
    engine::ValueMap again;
    ASSERT_NO_FATAL_FAILURE(playClean("again", again));
    EXPECT_TRUE(engine::Value(again) == engine::Value(result));
    EXPECT_EQ(read("again.txt"), text);
}

} // namespace
