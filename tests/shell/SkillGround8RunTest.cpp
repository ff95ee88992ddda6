// The level runner on skill ground 8 (level 132) of the committed sample content: the temple's monks leave it to
// strike and come back, the spider nest hatches its eggs at the enemies and the mother lays them again, and the
// necromancer tower raises the enemies killed near it. Without an error, and one seed gives one trace and one
// report.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bqtest::TraceLine;
using bqtest::countLines;
using bqtest::framesOf;

constexpr const char* kMonk = "sample_monk#-1";
constexpr const char* kMonkSkill = "shaolin_move_to_target";
constexpr const char* kNest = "spider_nest_1#1";
constexpr const char* kNecro = "sample_necro_tower#2";
// The nest's refresh time in frames.
constexpr int kRefreshFrames = 8 * 60;

class SkillGround8RunTest : public bqtest::GroundRunTest {
protected:
    SkillGround8RunTest() : GroundRunTest("132", "skill_ground_8.txt") {}
};

TEST_F(SkillGround8RunTest, MonksStrikeSpidersHatchAndTheDeadRise)
{
    engine::ValueMap first;
    ASSERT_NO_FATAL_FAILURE(playClean("first", first));
    const std::string text = read("first.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);

    // Two monks bought; each attack leaves the temple and comes back, and strikes what it aimed at.
    EXPECT_EQ(countLines(lines, {"shaolin_temple_level1#0", "shaolin_monks", "monk", "sample_monk"}), 2) << text;
    const std::vector<int> leaves = framesOf(lines, {kMonk, kMonkSkill, "leave"});
    const std::vector<int> returns = framesOf(lines, {kMonk, kMonkSkill, "return"});
    ASSERT_GE(leaves.size(), 3u) << text;
    EXPECT_GE(returns.size() + 2, leaves.size()) << "every monk that left came back but the ones still out";
    EXPECT_LT(leaves.front(), returns.front());
    EXPECT_GT(countLines(lines, {kMonk, kMonkSkill, "hit", "grunt"}), 0) << text;
    EXPECT_GT(countLines(lines, {kMonk, kMonkSkill, "hit", "bat"}), 0) << "the flyers get the jump punch\n" << text;

    // The nest: egg 2 laid first, the bought egg 0, hatchings with their spiders, then the mother's refresh
    // relays the shells no sooner than 8 s after a hatching.
    const std::vector<int> first2 = framesOf(lines, {kNest, "spider_nest", "egg", "2", "eggIn"});
    ASSERT_FALSE(first2.empty()) << text;
    EXPECT_GT(countLines(lines, {kNest, "spider_nest", "egg", "0", "eggIn"}), 0) << text;
    const std::vector<int> hatches = framesOf(lines, {kNest, "spider_nest", "hatch"});
    ASSERT_GE(hatches.size(), 2u) << text;
    EXPECT_GE(countLines(lines, {kNest, "spider_nest", "spider"}), static_cast<int>(hatches.size()) - 1) << text;
    const std::vector<int> refreshes = framesOf(lines, {kNest, "spider_nest", "refresh"});
    ASSERT_FALSE(refreshes.empty()) << text;
    for (int refresh : refreshes) {
        int lastHatch = -1;
        for (int hatch : hatches) lastHatch = hatch <= refresh ? hatch : lastHatch;
        ASSERT_GE(lastHatch, 0);
        EXPECT_GE(refresh - lastHatch, kRefreshFrames - 1) << refresh;
    }
    EXPECT_GT(countLines(lines, {kNest, "spider_nest", "lay"}), 0) << "the mother relays the shells\n" << text;

    // The necromancer raises the enemies killed near it.
    EXPECT_GT(countLines(lines, {kNecro, "necromancy", "raise"}), 0) << text;

    ASSERT_EQ(run("second"), 0) << output();
    EXPECT_EQ(read("second.txt"), text);
    EXPECT_EQ(report("second"), first);
}

} // namespace
