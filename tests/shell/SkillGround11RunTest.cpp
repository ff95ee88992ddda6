// The level runner on skill ground 11 (level 135) of the committed sample content: units that move by other
// means than walking. The script sends the blink mages, the runners and the jet trooper to new rally points; the
// wave's leapers jump onto soldiers, its bats fly for a while, its moles dig in and come up further on; the dark
// caller calls back an enemy that got past it, the guard paces and the pilgrim leaves at the start of its road.
// Without an error, and the level still ends.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bqtest::TraceLine;
using bqtest::countWithin;
using bqtest::framesOf;

// The script's rally orders to the blink post, the sprint post and the jet post.
constexpr int kBlinkOrder = 121;
constexpr int kSprintOrder = 241;
constexpr int kJetOrder = 361;

class SkillGround11RunTest : public bqtest::GroundRunTest {
protected:
    SkillGround11RunTest() : GroundRunTest("skill ground 11", "skill_ground_11.txt") {}
};

// The numbers in the lines' fourth word ("dig 23"), in order.
std::vector<int> nodesOf(const std::vector<TraceLine>& lines, const std::vector<std::string>& start)
{
    std::vector<int> nodes;
    for (const TraceLine& line : lines) {
        if (line.is(start) && line.words.size() > start.size()) nodes.push_back(std::atoi(line.words[start.size()].c_str()));
    }
    return nodes;
}

TEST_F(SkillGround11RunTest, UnitsLeapFlyBurrowTeleportSprintAndLaunchAndTheLevelEnds)
{
    engine::ValueMap result;
    ASSERT_NO_FATAL_FAILURE(playClean("first", result));
    EXPECT_EQ(result.at("outcome").asString(), "victory");
    const std::string text = read("first.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);

    // Leaps: each take-off lands and the leaper goes back to its road.
    {
        SCOPED_TRACE("leaps");
        const std::vector<int> leaps = framesOf(lines, {"sample_leaper#-1", "move_to_unit", "leap"});
        const std::vector<int> landings = framesOf(lines, {"sample_leaper#-1", "move_to_unit", "land"});
        const std::vector<int> ends = framesOf(lines, {"sample_leaper#-1", "move_to_unit", "finish"});
        ASSERT_GE(leaps.size(), 2u) << text;
        ASSERT_EQ(landings.size(), leaps.size());
        ASSERT_EQ(ends.size(), leaps.size());
        for (size_t i = 0; i < leaps.size(); ++i) {
            // t grows by 2 x 1/60 from 0 to 1.
            EXPECT_NEAR(landings[i] - leaps[i], 30, 2) << i;
            EXPECT_GT(ends[i], landings[i]) << i;
        }
    }

    // Teleports: both blink mages vanish at the order and come out on the new rally point.
    {
        SCOPED_TRACE("teleports");
        const std::vector<int> starts = framesOf(lines, {"sample_blinker#-1", "teleport_rally", "start"});
        const std::vector<int> arrivals = framesOf(lines, {"sample_blinker#-1", "teleport_rally", "arrive"});
        ASSERT_EQ(starts.size(), 2u) << text;
        ASSERT_EQ(arrivals.size(), 2u);
        for (size_t i = 0; i < starts.size(); ++i) {
            EXPECT_EQ(starts[i], kBlinkOrder) << i;
            // 6 frames out, 0.3 s hidden, 6 frames in.
            EXPECT_NEAR(arrivals[i] - starts[i], 42, 3) << i;
        }
    }

    // The runners sprint to their new rally point; the jet trooper flies there, trailing smoke while it climbs.
    {
        SCOPED_TRACE("sprints and the launch");
        EXPECT_EQ(framesOf(lines, {"sample_sprinter#-1", "special_walk", "start"}), std::vector<int>(2, kSprintOrder));
        EXPECT_EQ(framesOf(lines, {"sample_sprinter#-1", "special_walk", "finish"}).size(), 2u);
        const std::vector<int> launches = framesOf(lines, {"sample_jetter#-1", "launch_movement", "launch"});
        const std::vector<int> landings = framesOf(lines, {"sample_jetter#-1", "launch_movement", "land"});
        ASSERT_EQ(launches.size(), 1u) << text;
        ASSERT_EQ(landings.size(), 1u);
        EXPECT_GT(launches[0], kJetOrder);
        EXPECT_GT(landings[0], launches[0]);
        const std::vector<int> smoke = framesOf(lines, {"object", "decal_hole", "BQCOWithAnimationAndFadeOut"});
        EXPECT_GT(countWithin(smoke, launches[0], landings[0]), 0);
    }

    // Flights: each bat takes off, flies 4 s and lands.
    {
        SCOPED_TRACE("flights");
        const std::vector<int> takeOffs = framesOf(lines, {"sample_bat#-1", "fly", "take_off"});
        const std::vector<int> landings = framesOf(lines, {"sample_bat#-1", "fly", "land"});
        ASSERT_GE(takeOffs.size(), 2u) << text;
        ASSERT_EQ(landings.size(), takeOffs.size());
        for (size_t i = 0; i < takeOffs.size(); ++i) EXPECT_GT(landings[i] - takeOffs[i], 4 * 60) << i;
    }

    // Burials: each mole digs in and comes up further along its road.
    {
        SCOPED_TRACE("burials");
        const std::vector<int> in = nodesOf(lines, {"sample_mole#-1", "buried", "dig"});
        const std::vector<int> out = nodesOf(lines, {"sample_mole#-1", "buried", "surface"});
        ASSERT_GE(in.size(), 2u) << text;
        ASSERT_EQ(out.size(), in.size());
        for (size_t i = 0; i < in.size(); ++i) EXPECT_GT(out[i], in[i] + 5) << i;
        EXPECT_EQ(framesOf(lines, {"sample_mole#-1", "buried", "finish"}).size(), in.size());
        EXPECT_TRUE(framesOf(lines, {"sample_mole#-1", "buried", "watchdog"}).empty());
    }

    // The caller calls an enemy back and engages it; the guard paces to and fro; the pilgrim leaves at the start
    // of its road.
    EXPECT_GE(framesOf(lines, {"sample_caller#-1", "dark_call", "engage"}).size(), 1u) << text;
    EXPECT_EQ(framesOf(lines, {"sample_caller#-1", "dark_call", "call"}).size(),
              framesOf(lines, {"sample_caller#-1", "dark_call", "engage"}).size());
    const std::vector<int> forth = framesOf(lines, {"sample_pacer#-1", "walk_side_to_side", "forth"});
    const std::vector<int> back = framesOf(lines, {"sample_pacer#-1", "walk_side_to_side", "back"});
    EXPECT_GE(forth.size(), 2u);
    EXPECT_LE(back.size() > forth.size() ? back.size() - forth.size() : forth.size() - back.size(), 1u);
    EXPECT_EQ(framesOf(lines, {"sample_pilgrim#-1", "walk_over_path", "leave"}).size(), 1u);
}

} // namespace
