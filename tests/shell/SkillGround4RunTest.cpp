// The level runner on skill ground 4 (level 113) of the committed sample content: struck-down guards come back
// through the gatehouse's door at one opening, the outpost's sentry relieves its stand-in, a straggler placed
// off the road walks onto it, the hero stands again 10 s after its fall, two purchases of the
// crew tower's skill seat two gunners and a third trains their shot, the gunners shoot the marchers on the road
// beside their tower, and the boss's death wins the level 3 s later; without an error, and one seed gives one
// trace and one report.
#include "engine/foundation/Value.h"
#include "shell/LevelRunner.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

class SkillGround4RunTest : public bqtest::GroundRunTest {
protected:
    SkillGround4RunTest() : GroundRunTest("skill ground 4", "skill_ground_4.txt") {}

    int run(const std::string& name) { return GroundRunTest::run(name, {"--frames", "1500"}); }
    std::string trace(const std::string& name) const { return read(name + ".txt"); }

    // The trace's lines of the skills and units this ground is about (the marchers' entrances, the gunners' shots
    // at them and the level objects have their own lines).
    std::vector<std::string> groundLines(const std::string& name) const
    {
        std::vector<std::string> lines;
        std::istringstream in(trace(name));
        for (std::string line; std::getline(in, line);) {
            if (line.find(" object ") == std::string::npos && line.find("marcher") == std::string::npos &&
                line.find(" gunner_shot ") == std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }

};

TEST_F(SkillGround4RunTest, GuardsReturnThroughTheDoorTheHeroAfterTenSecondsTheCrewGrowsAndTheBossWins)
{
    ASSERT_EQ(run("first"), 0) << output();
    const engine::ValueMap report = GroundRunTest::report("first");
    EXPECT_EQ(report.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << "every purchase goes through\n" << output();
    EXPECT_EQ(groundLines("first"), (std::vector<std::string>{
                                        // The straggler makes for the road from the level's start.
                                        "0 sample_straggler#-1 respawn_away_from_path start",
                                        // The three guards made inside leave at the door's first opening.
                                        "60 sample_gatehouse#0 door start",
                                        "60 wave 1 launched",
                                        "67 sample_gatehouse#0 door release",
                                        "103 sample_gatehouse#0 door finish",
                                        // 90 points at 40 points a second.
                                        "117 sample_straggler#-1 respawn_away_from_path finish",
                                        // Two struck down at frame 120 wait from the end of their deaths.
                                        "129 sample_guard#-1 respawn start",
                                        "129 sample_guard#-1 respawn start",
                                        // The outpost's sentry, struck down with them, leaves a stand-in.
                                        "129 sample_sentry#-1 respawn_partner start",
                                        "200 sample_crew_tower#1 unit_attach attach",
                                        "260 sample_crew_tower#1 unit_attach attach",
                                        "320 sample_crew_tower#1 unit_attach crew",
                                        "409 hero_knight#-1 respawn start",
                                        // 6 s later they are back behind the door, which lets both out at once.
                                        "490 sample_guard#-1 respawn back",
                                        "490 sample_guard#-1 respawn back",
                                        // The sentry walks out to its stand-in and relieves it; the skill that
                                        // brought it ends there, so nothing is left to cancel.
                                        "539 sample_sentry#-1 respawn_partner back",
                                        "540 sample_gatehouse#0 door start",
                                        "547 sample_gatehouse#0 door release",
                                        "583 sample_gatehouse#0 door finish",
                                        "700 wave 2 launched",
                                        "700 unit sample_boss path 0.2 gems 0 -39.50,545.00 spawned",
                                        "1000 unit sample_boss 110.00,545.00 killed",
                                        // The hero's wait ends with its rise (its 4 frames rounded to steps).
                                        "1011 hero_knight#-1 respawn back",
                                    }))
        << trace("first");

    // The crew after the purchases: two gunners beside the guards and the hero.
    int gunners = 0;
    const engine::ValueVector& notes = report.at("unit_reports").asValueVector();
    ASSERT_EQ(notes.size(), 1u);
    for (const engine::Value& unit : notes[0].asValueMap().at("units").asValueVector()) {
        if (unit.asValueMap().at("type").asString() == "sample_gunner") ++gunners;
    }
    EXPECT_EQ(gunners, 2);
    // Seated by the road, they shoot the marchers as they pass.
    const std::vector<bqtest::TraceLine> lines = bqtest::traceLines(trace("first"));
    const std::vector<int> shots = bqtest::framesOf(lines, {"sample_gunner#-1", "gunner_shot", "action"});
    ASSERT_FALSE(shots.empty()) << trace("first");
    EXPECT_GT(shots.front(), 260) << "once seated";
    EXPECT_GT(bqtest::countLines(lines, {"bullet", "parabole", "hit", "sample_marcher"}), 0) << trace("first");

    // The boss's death took its marchers with it; the level is won 3 s (180 steps) after it, and the run
    // ends its wait for the end menu after that.
    EXPECT_EQ(report.at("outcome").asString(), "victory");
    EXPECT_EQ(report.at("enemies_killed").asInt(), 4);
    EXPECT_EQ(report.at("end_frame").asInt(), 1000 + 180 + 1 + LevelRunner::kFramesAfterEnd);

    ASSERT_EQ(run("second"), 0) << output();
    EXPECT_EQ(trace("second"), trace("first"));
    EXPECT_EQ(GroundRunTest::report("second"), report);
}

} // namespace
