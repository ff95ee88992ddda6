// The level runner stuns a scene's owner halfway through each kind of scene the sample grounds have: the dwarf's
// introduction, the tavern's mid-game walk-out, the defeated figure's ending and the dwarf's theft on the
// heads-up display. The owner stays out of the modifiers' reach while its scene runs, so every scene plays to
// its end as it does unstunned: the interface comes back, the ending wins its level, the thief comes home. A
// boss's hand-over that waits for a wave (the dwarf leaving its throne, the cave boss's call of its ending, the
// tavern's walk-out) holds the level while its speaker is kept stunned, and comes once the stuns stop.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using bqtest::countLines;
using bqtest::framesOf;
using bqtest::TraceLine;

// The units a report's note lists of the type.
std::vector<engine::ValueMap> unitsOf(const engine::ValueMap& note, const std::string& type)
{
    std::vector<engine::ValueMap> found;
    for (const engine::Value& unit : note.at("units").asValueVector()) {
        if (unit.asValueMap().at("type").asString() == type) found.push_back(unit.asValueMap());
    }
    return found;
}

bool stunned(const engine::ValueMap& unit)
{
    for (const engine::Value& modifier : unit.at("modifiers").asValueVector()) {
        if (modifier.asString() == "stun") return true;
    }
    return false;
}

struct SceneCase {
    const char* name;
    const char* level;
    const char* script;
    // The scene's trace lines begin with these two words.
    const char* owner;
    const char* skill;
    // The words after them that end the scene, at the frame it ends unstunned (or, with `since`, that many
    // frames after the line that begins with `since`).
    std::vector<std::string> end;
    int endFrame;
    std::vector<std::string> since;
    const char* outcome;
};

void PrintTo(const SceneCase& scene, std::ostream* out)
{
    *out << scene.name;
}

class CutsceneStunRunTest : public bqtest::GroundRunTest, public ::testing::WithParamInterface<SceneCase> {
protected:
    CutsceneStunRunTest() : GroundRunTest(GetParam().level, "") {}
};

TEST_P(CutsceneStunRunTest, TheSceneOfAStunnedOwnerPlaysToItsEnd)
{
    const SceneCase& scene = GetParam();
    ASSERT_EQ(runText("stun", scene.script), 0) << output();
    const engine::ValueMap result = report("stun");
    EXPECT_EQ(result.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("modifier: no"), std::string::npos) << "the stun found its owner: " << output();
    const std::string text = read("stun.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    const std::string owner = scene.owner;
    const std::string skill = scene.skill;
    EXPECT_EQ(countLines(trace, {owner, skill, "cancel"}), 0) << text;
    EXPECT_EQ(countLines(trace, {owner, skill, "start"}), 1) << "played once, not again after a cut: " << text;
    std::vector<std::string> end{owner, skill};
    end.insert(end.end(), scene.end.begin(), scene.end.end());
    const std::vector<int> ended = framesOf(trace, end);
    ASSERT_EQ(ended.size(), 1u) << text;
    int from = 0;
    if (!scene.since.empty()) {
        const std::vector<int> since = framesOf(trace, scene.since);
        ASSERT_EQ(since.size(), 1u) << text;
        from = since[0];
    }
    EXPECT_EQ(ended[0] - from, scene.endFrame) << text;
    EXPECT_EQ(result.at("outcome").asString(), scene.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, CutsceneStunRunTest,
    ::testing::Values(
        // The introduction: stunned between its two lines; the interface comes back at 9.25 s.
        SceneCase{"Introduction", "dwarf ground", "300 modifier figure:sample_dwarf_on_throne modifier_sample_stun\n700 end\n",
                  "sample_dwarf_on_throne#-1", "intro", {"interface", "back"}, 555, {}, "running"},
        // The mid-game walk-out: stunned before the walk begins; the interface comes back 32.5 s after the walk
        // began, and the fighter's defeat wins the level.
        SceneCase{"MidGame", "tavern ground",
                  "620 call_wave\n900 call_wave\n940 modifier figure:sample_tavern_owner modifier_sample_stun\n"
                  "3800 end\n",
                  "sample_tavern_owner#-1", "mid", {"finish"}, 1950,
                  {"sample_tavern_owner#-1", "lightseeker_controller", "walk", "out"}, "victory"},
        // The ending: the defeated figure stunned while it speaks; the level is won 10.2 s after the hand-off.
        SceneCase{"Ending", "tavern ground", "700 call_wave\n3340 modifier enemy:1 modifier_sample_stun\n4200 end\n",
                  "lightseeker_defeat#-1", "lightseeker_cutscene_end", {"victory"}, 612,
                  {"lightseeker#-1", "lightseeker_defeat", "defeated", "figure"}, "victory"}),
    [](const ::testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

struct HandOverCase {
    const char* name;
    const char* level;
    // The waves called, and the speaker stunned every 100 frames from the second wave's call to kLastStun.
    const char* calls;
    const char* speaker;
    // The trace line that shows the encounter handed over.
    std::vector<std::string> handOver;
};

void PrintTo(const HandOverCase& handOver, std::ostream* out)
{
    *out << handOver.name;
}

constexpr int kFirstStun = 1000;
constexpr int kLastStun = 4000;
// Noted while the stuns still go on, long after the waves alone would have ended.
constexpr int kNoteWhileStunned = 3900;

class HandOverStunRunTest : public bqtest::GroundRunTest, public ::testing::WithParamInterface<HandOverCase> {
protected:
    HandOverStunRunTest() : GroundRunTest(GetParam().level, "") {}
};

TEST_P(HandOverStunRunTest, TheHandOverOfASpeakerKeptStunnedHoldsTheLevelUntilItComes)
{
    const HandOverCase& handOver = GetParam();
    std::string script = handOver.calls;
    for (int frame = kFirstStun; frame <= kLastStun; frame += 100) {
        script += std::to_string(frame) + " modifier figure:" + handOver.speaker + " modifier_sample_stun\n";
        if (frame == kNoteWhileStunned) script += std::to_string(frame) + " report\n";
    }
    script += "16000 end\n";
    ASSERT_EQ(runText("hand_over", script), 0) << output();
    const engine::ValueMap result = report("hand_over");
    EXPECT_EQ(result.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("modifier: no"), std::string::npos) << "the stuns found the speaker: " << output();
    const std::string text = read("hand_over.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    const engine::ValueVector& notes = result.at("unit_reports").asValueVector();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_FALSE(bqtest::at(notes[0].asValueMap(), "game_over").asBool()) << "held while the speaker is stunned";
    const std::vector<int> handed = framesOf(trace, handOver.handOver);
    ASSERT_EQ(handed.size(), 1u) << "the encounter came: " << text;
    EXPECT_GT(handed[0], kLastStun) << "once the speaker was free";
    EXPECT_NE(result.at("outcome").asString(), "running");
    EXPECT_EQ(result.at("enemies_spawned").asInt(), result.at("enemies_killed").asInt() +
                                                        result.at("enemies_escaped").asInt() +
                                                        result.at("enemies_removed").asInt());
}

INSTANTIATE_TEST_SUITE_P(
    HandOvers, HandOverStunRunTest,
    ::testing::Values(
        HandOverCase{"DwarfThrone", "dwarf ground", "620 call_wave\n1000 call_wave\n", "sample_dwarf_on_throne",
                     {"sample_dwarf_on_throne#-1", "throne", "spawned", "boss_dwarf"}},
        HandOverCase{"CaveCallEnd", "cave ground", "640 call_wave\n1000 call_wave\n", "sample_cave_boss",
                     {"sample_cave_boss#-1", "end", "spawned", "boss_great_t"}},
        HandOverCase{"TavernWalkOut", "tavern ground", "620 call_wave\n1000 call_wave\n", "sample_tavern_owner",
                     {"sample_tavern_owner#-1", "lightseeker_controller", "spawned", "lightseeker"}}),
    [](const ::testing::TestParamInfo<HandOverCase>& info) { return std::string(info.param.name); });

class DwarfTheftStunRunTest : public bqtest::GroundRunTest {
protected:
    DwarfTheftStunRunTest() : GroundRunTest("dwarf ground", "") {}
};

// The first theft has the dwarf on the display from frame 1963; the first six enemies are stunned at 1990, the
// dwarf among them.
TEST_F(DwarfTheftStunRunTest, TheStunnedThiefEndsItsTheftAndComesHome)
{
    std::string script = "600 call_wave\n";
    for (int enemy = 1; enemy <= 6; ++enemy) {
        script += "1990 modifier enemy:" + std::to_string(enemy) + " modifier_sample_stun\n";
    }
    script += "1991 report\n2300 report\n3600 end\n";
    ASSERT_EQ(runText("theft", script), 0) << output();
    const engine::ValueMap result = report("theft");
    EXPECT_EQ(result.at("errors").asInt(), 0) << output();
    const std::string text = read("theft.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    const engine::ValueVector& notes = result.at("unit_reports").asValueVector();
    ASSERT_EQ(notes.size(), 2u);
    const std::vector<engine::ValueMap> seated = unitsOf(notes[0].asValueMap(), "boss_dwarf");
    ASSERT_EQ(seated.size(), 1u);
    EXPECT_EQ(seated[0].count("on_hud"), 1u) << "stunned while it steals";
    EXPECT_FALSE(stunned(seated[0]));
    int stunnedGrunts = 0;
    for (const engine::ValueMap& grunt : unitsOf(notes[0].asValueMap(), "grunt")) stunnedGrunts += stunned(grunt) ? 1 : 0;
    EXPECT_GE(stunnedGrunts, 1) << "the stuns landed on the grunts";

    EXPECT_EQ(countLines(trace, {"boss_dwarf#-1", "steal", "cancel"}), 0) << text;
    const std::vector<engine::ValueMap> home = unitsOf(notes[1].asValueMap(), "boss_dwarf");
    ASSERT_EQ(home.size(), 1u);
    EXPECT_EQ(home[0].count("on_hud"), 0u) << "back on the road";
    // Every cast runs its loops from the first: 1, 2, 3, then again from 1.
    std::vector<std::string> loops;
    for (const TraceLine& line : trace) {
        if (line.is({"boss_dwarf#-1", "steal", "loop"}) && line.words.size() == 4) loops.push_back(line.words[3]);
    }
    ASSERT_GE(loops.size(), 6u) << text;
    for (std::size_t i = 0; i < loops.size(); ++i) EXPECT_EQ(loops[i], std::to_string(i % 3 + 1)) << i << "\n" << text;
    // Every cast that went up comes down within its three loops (the run may end with one on the display).
    const std::vector<int> downs = framesOf(trace, {"boss_dwarf#-1", "steal", "jump", "down"});
    for (int up : framesOf(trace, {"boss_dwarf#-1", "steal", "on", "the", "display"})) {
        if (up < 3400) {
            EXPECT_EQ(bqtest::countWithin(downs, up + 1, up + 150), 1) << up << "\n" << text;
        }
    }
}

} // namespace
