// The level runner on skill ground 15 (level 139) of the committed sample content: the first block of ice lets
// its yeti cub out while the one bought away is bombed and lets nothing out, the fog tower's upgrade keeps its
// clouds and its fog grows a wisp under each, the witch sisters keep their power through their upgrade, the
// caravan offers a pack that a tap on the road unloads, and the foreman builds as the gold comes in. One seed
// gives one trace and one report.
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

constexpr int kFramesPerSecond = 60;

class SkillGround15RunTest : public bqtest::GroundRunTest {
protected:
    SkillGround15RunTest() : GroundRunTest("139", "skill_ground_15.txt") {}
};

TEST_F(SkillGround15RunTest, BlocksReleaseOrAreBombedCloudsStayThroughTheUpgradeAndTheForemanBuilds)
{
    engine::ValueMap first;
    ASSERT_NO_FATAL_FAILURE(playClean("first", first));
    const std::string text = read("first.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);
    const int endFrame = first.at("end_frame").asInt();

    // The first block cracks at 20 s and lets its yeti cub out 3 s later, once.
    const std::vector<int> cracks = framesOf(lines, {"sample_ice_block#4", "ice_block", "start"});
    const std::vector<int> releases = framesOf(lines, {"sample_ice_block#4", "ice_block", "release", "sample_yeti_cub"});
    ASSERT_EQ(cracks.size(), 1u) << text;
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_NEAR(cracks[0], 20 * kFramesPerSecond, 2);
    EXPECT_NEAR(releases[0] - cracks[0], 3 * kFramesPerSecond, 2);
    // The second, bought away at frame 300: the plane over it at x 720 after 3 x 820 / 1224 s, the bomb falling
    // 178 points in 0.356 s; it never cracks and lets nothing out.
    const std::vector<int> removals = framesOf(lines, {"sample_ice_block#5", "ice_block", "removal"});
    const std::vector<int> bombs = framesOf(lines, {"sample_ice_block#5", "ice_block", "bomb"});
    const std::vector<int> hits = framesOf(lines, {"sample_ice_block#5", "ice_block", "hit"});
    ASSERT_EQ(removals.size(), 1u);
    ASSERT_EQ(bombs.size(), 1u);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(removals[0], 300);
    EXPECT_NEAR(bombs[0] - removals[0], 3.0 * 820 / 1224 * kFramesPerSecond, 1.5);
    EXPECT_NEAR(hits[0] - bombs[0], 0.356 * kFramesPerSecond, 1.5);
    EXPECT_EQ(countLines(lines, {"sample_ice_block#5", "ice_block", "start"}), 0);
    EXPECT_EQ(countLines(lines, {"sample_ice_block#5", "ice_block", "release"}), 0);

    // The fog tower on site 6 rings itself with clouds; its upgrade at frame 900 takes the very clouds and places
    // none of its own, no cloud leaves before the run ends, and its fog bought to level 2 grows a wisp under each.
    const int clouds = countLines(lines, {"sample_fog_tower_1#6", "rotten_forest_fog", "cloud", "sample_cloud"});
    EXPECT_GT(clouds, 0) << text;
    const std::vector<int> handOvers =
        framesOf(lines, {"sample_fog_tower_1#6", "rotten_forest_swap", "hand_over", std::to_string(clouds)});
    ASSERT_EQ(handOvers.size(), 1u) << text;
    EXPECT_EQ(handOvers[0], 900);
    EXPECT_EQ(countLines(lines, {"sample_fog_tower_2#6", "rotten_forest_fog", "cloud"}), 0);
    EXPECT_GT(countLines(lines, {"sample_fog_tower_2#6", "rotten_forest_fog", "fog", "12"}), 0) << "its fog hurts";
    EXPECT_EQ(countLines(lines, {"sample_fog_tower_2#6", "rotten_forest_fog", "fog", "sample_fog"}), clouds);
    for (const TraceLine& line : lines) {
        if (line.is({"object", "fx_with_animation", "", "fog_cloud", "", "", "removed"})) {
            EXPECT_EQ(line.frame, endFrame) << "a cloud left the level at frame " << line.frame;
        }
    }

    // The witch sisters turned violet keep it through their upgrade.
    EXPECT_EQ(framesOf(lines, {"wicked_sisters_level1#7", "wicked_sisters_witch_cauldron", "hand_over", "violet"}),
              std::vector<int>{400});
    int violetAfter = 0;
    for (const TraceLine& line : lines) {
        if (line.frame > 120 && line.is({"", "range_unit_green", "start"})) ADD_FAILURE() << "a green bolt at " << line.frame;
        if (line.frame > 400 && line.is({"", "range_unit_violet", "start"})) ++violetAfter;
    }
    EXPECT_GT(violetAfter, 0) << "the upgraded sisters shoot violet";

    // The caravan offers one of its packs at 150 and its caller beckons.
    int offers = 0;
    for (const TraceLine& line : lines) {
        if (!line.is({"sample_caravan_tower#3", "spawn_pack", "pack"})) continue;
        ++offers;
        EXPECT_EQ(line.frame, 200);
        EXPECT_TRUE(line.words[3] == "scouts" || line.words[3] == "guards") << line.words[3];
        EXPECT_EQ(line.words[4], "150");
    }
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(framesOf(lines, {"sample_caravan_figure#-1", "call_anim", "start"}), std::vector<int>{200});
    // The tap on the upper road brings the wagon in there: the caller stops beckoning, the pack unloads and the
    // wagon goes.
    const std::vector<int> wagon = framesOf(lines, {"object", "caravan_spawner", "BQCOTowerCaravanSpawner"});
    ASSERT_EQ(wagon.size(), 2u) << text;
    EXPECT_EQ(wagon[0], 200) << "waiting, unseen, from the offer";
    EXPECT_GT(wagon[1], 230) << "gone after its run";
    const std::vector<int> stopped = framesOf(lines, {"sample_caravan_figure#-1", "call_anim", "finish"});
    ASSERT_FALSE(stopped.empty()) << text;
    EXPECT_GT(stopped.front(), 230);

    // The foreman tries every 15 s and builds only as the gold comes in; the gold never goes below 0.
    const std::vector<int> tries = framesOf(lines, {"sample_foreman#-1", "ai_build_tower", "start"});
    const std::vector<int> builds = framesOf(lines, {"sample_foreman#-1", "ai_build_tower", "build"});
    ASSERT_GE(tries.size(), 4u);
    for (size_t i = 0; i < tries.size(); ++i) EXPECT_EQ(tries[i], static_cast<int>(i + 1) * 15 * kFramesPerSecond);
    EXPECT_GE(builds.size(), 2u) << text;
    EXPECT_LT(builds.size(), tries.size()) << "some tries find the gold short";
    EXPECT_GE(first.at("gold").asInt(), 0);

    ASSERT_EQ(run("second"), 0) << output();
    EXPECT_EQ(read("second.txt"), text);
    EXPECT_EQ(report("second"), first);
}

} // namespace
