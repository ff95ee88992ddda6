// The level runner on the area ground (level 170) of the committed sample content: the pool burns the grunts
// wading through it and the aura wears them down while both last, the mines go off under a grunt, by
// themselves or after a walk, each leaving its scorch, the three rains of the second wave land where their
// rules say, and the bombardier's clusters drop their shells along the upper road. The cases share one pair
// of runs of one seed, whose traces and reports are the same.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"
#include "tests/shell/TwinRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using bqtest::TraceLine;
using bqtest::countLines;
using bqtest::framesOf;
using engine::Value;
using engine::ValueMap;

constexpr int kSecond = 60;

using Point = bqtest::MapPoint;

class AreaGroundRunTest : public bqtest::TwinRunTest<AreaGroundRunTest> {
public:
    static std::vector<std::string> options()
    {
        return {"--headless", "--level", "area ground", "--seed", "7", "--script",
                BQ_SOURCE_DIR "/tests/fixtures/levels/area_ground.txt"};
    }
};

TEST_F(AreaGroundRunTest, TheRunEndsCleanlyAndOneSeedGivesOneTraceAndOneReport)
{
    ASSERT_NO_FATAL_FAILURE(expectCleanVictoryTwice());
    EXPECT_EQ(s_runs->report.at("waves_launched").asInt(), 2);
}

TEST_F(AreaGroundRunTest, ThePoolBurnsTheGruntsInItAndTheAuraWearsThemWhileEachLasts)
{
    // The report at 4 s finds a grunt in the pool, burnt; the one at 8 s a grunt in the aura.
    bool burnt = false;
    for (const ValueMap& unit : notedAt(240, "units")) {
        burnt = burnt || (unit.at("type").asString() == "grunt" && carries(unit, "pool_burn") &&
                          unit.at("health").asInt() < 16);
        EXPECT_FALSE(carries(unit, "aura_wear")) << "no grunt near the aura yet";
    }
    EXPECT_TRUE(burnt);
    bool worn = false;
    for (const ValueMap& unit : notedAt(480, "units")) worn = worn || carries(unit, "aura_wear");
    EXPECT_TRUE(worn);

    // The pool: its start, 6 s of loop (level 1), its end animation; the flash above it goes with the loop.
    const std::vector<int> pool = framesOf(trace(), {"object", "fx_lopp_animation", "BQCOWithLoopAnimation"});
    ASSERT_EQ(pool.size(), 2u) << text();
    EXPECT_EQ(pool[0], 0);
    EXPECT_NEAR(pool[1], 6 * kSecond + 16, 4) << "a start and an end of 0.13 s each";
    const std::vector<TraceLine> flash = objectLines("fx_with_animation", "removed");
    ASSERT_FALSE(flash.empty());
    EXPECT_EQ(flash.front().words[4], "90.00,570.00") << "the flash 10 points above the pool";
    EXPECT_NEAR(flash.front().frame, pool[1] - 8, 2) << "removed as the loop ends";

    // The aura leaves after its 10 s; the turning rune stays on.
    EXPECT_EQ(framesOf(trace(), {"object", "add_modifiers", "BQCOAddModifier", "-", "260.00,560.00", "entities", "removed"}),
              std::vector<int>{10 * kSecond});
    EXPECT_EQ(objectLines("fx_loop_floor", "created").size(), 1u);
}

TEST_F(AreaGroundRunTest, EveryMineGoesOffOnceLeavingItsScorchWhereItBlew)
{
    const std::vector<TraceLine> blasts = objectLines("mine", "exploded");
    ASSERT_EQ(blasts.size(), 3u) << text();
    for (const TraceLine& blast : blasts) {
        // The scorch is a crater decal on the decals layer at the blast.
        EXPECT_EQ(countLines(trace(), {"object", "decal_crater", "BQCOWithAnimationAndFadeOut", "-", blast.words[4],
                                       "decals", "created"}),
                  1)
            << blast.frame;
        EXPECT_EQ(framesOf(trace(), {"object", "decal_crater", "BQCOWithAnimationAndFadeOut", "-", blast.words[4],
                                     "decals", "created"}),
                  std::vector<int>{blast.frame});
    }
    // The field's mine, far from both roads, after its 20 s.
    EXPECT_EQ(framesOf(trace(), {"object", "mine", "BQCOMine", "field_mine", "520.00,390.00", "decals", "exploded"}),
              std::vector<int>{20 * kSecond});
    // The road's mine under a grunt, which it kills.
    const std::vector<int> road = framesOf(trace(), {"object", "mine", "BQCOMine", "-", "640.00,560.00", "decals", "exploded"});
    ASSERT_EQ(road.size(), 1u);
    EXPECT_GE(bqtest::countWithin(framesOf(trace(), {"unit", "grunt"}), road[0], road[0]), 1);
    // The walking mine starts from its place and blows up where the grunt stood, on the road.
    const std::vector<TraceLine> walks = objectLines("mine", "triggered");
    ASSERT_EQ(walks.size(), 1u);
    EXPECT_EQ(walks[0].words[4], "760.00,640.00");
    const TraceLine* walked = nullptr;
    for (const TraceLine& blast : blasts) {
        if (blast.words[3] == "-" && blast.words[4] != "640.00,560.00") walked = &blast;
    }
    ASSERT_NE(walked, nullptr);
    EXPECT_GT(walked->frame, walks[0].frame);
    EXPECT_LT(std::abs(bqtest::mapPointOf(walked->words[4]).y - 560.0f), 16.0f) << "on one of the road's lanes";
}

TEST_F(AreaGroundRunTest, TheRainsOfTheSecondWaveLandWhereTheirRulesSayAndLeaveAfterTheirLastShot)
{
    const std::vector<int> wave = framesOf(trace(), {"wave", "2", "launched"});
    ASSERT_EQ(wave.size(), 1u);
    const std::vector<TraceLine> made = objectLines("rain_controller", "created");
    ASSERT_EQ(made.size(), 3u) << text();
    for (const TraceLine& line : made) EXPECT_EQ(line.frame, wave[0]);

    std::map<std::string, std::vector<TraceLine>> shots;
    for (const TraceLine& line : trace()) {
        if (line.is({"object", "rain_controller"}) && line.words.size() >= 8 && line.words[6] == "shot") {
            shots[line.words[4]].push_back(line);
        }
    }
    // The explosions that follow the grunts: 2 s late, the first on the controller, three shots and their repeats
    // half a second apart, each an explosion striking where it lands.
    const std::vector<TraceLine>& follow = shots["480.00,560.00"];
    ASSERT_GE(follow.size(), 3u) << text();
    EXPECT_EQ(follow[0].frame, wave[0] + 2 * kSecond + 1);
    EXPECT_EQ(follow[0].words[7], "480.00,560.00");
    for (const TraceLine& shot : follow) {
        EXPECT_EQ(framesOf(trace(), {"object", "fx_with_area_damage", "BQCOWithAreaDamage", "-", shot.words[7], "top",
                                     "created"})
                      .empty(),
                  false)
            << shot.frame;
    }
    // The crowd rain: three shots 0.7 s apart.
    const std::vector<TraceLine>& crowd = shots["420.00,560.00"];
    ASSERT_EQ(crowd.size(), 3u) << text();
    EXPECT_NEAR(crowd[1].frame - crowd[0].frame, 42, 1);
    // The shells: five, each landing near the controller and bursting there as it arrives.
    const std::vector<TraceLine>& shells = shots["560.00,560.00"];
    ASSERT_EQ(shells.size(), 5u) << text();
    for (const TraceLine& shell : shells) {
        const Point at = bqtest::mapPointOf(shell.words[7]);
        EXPECT_LE(std::abs(at.x - 560.0f), 68.0f);
        EXPECT_LE(std::abs(at.y - 560.0f), 48.0f);
        EXPECT_EQ(countLines(trace(), {"object", "fx_with_animation", "BQCOWithAnimation", "-", shell.words[7], "top", "created"}), 1)
            << shell.words[7];
    }
    // Each controller leaves with its last shot.
    for (const auto& entry : shots) {
        EXPECT_EQ(framesOf(trace(), {"object", "rain_controller", "BQCOWithRainController", "-", entry.first, "entities",
                                     "removed"}),
                  std::vector<int>{entry.second.back().frame})
            << entry.first;
    }
    EXPECT_GT(bqtest::countWithin(framesOf(trace(), {"unit", "grunt"}), wave[0], wave[0] + 5 * kSecond), 0)
        << "the explosions kill grunts";
}

TEST_F(AreaGroundRunTest, TheBombardiersClustersDropThreeShellsFourNodesApartAlongTheUpperRoad)
{
    const std::vector<int> placed = framesOf(trace(), {"sample_bombardier#-1", "object_on_target", "place", "grunt"});
    ASSERT_FALSE(placed.empty()) << text();
    const std::vector<TraceLine> clusters = objectLines("cluster", "created");
    ASSERT_EQ(clusters.size(), placed.size());
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        EXPECT_EQ(clusters[i].frame, placed[i]);
        std::vector<Point> drops;
        for (const TraceLine& line : trace()) {
            if (line.is({"object", "cluster", "BQCOCluster", "-", clusters[i].words[4]}) && line.words.size() >= 8 &&
                line.words[6] == "shot") {
                drops.push_back(bqtest::mapPointOf(line.words[7]));
                EXPECT_LE(line.frame - clusters[i].frame, 25) << "within 0.4 s";
            }
        }
        ASSERT_EQ(drops.size(), 3u) << clusters[i].words[4];
        float lowest = drops[0].x;
        float highest = drops[0].x;
        for (const Point& drop : drops) {
            EXPECT_EQ(drop.y, drops[0].y) << "one lane";
            EXPECT_LE(std::abs(drop.y - 220.0f), 15.0f) << "the upper road";
            lowest = std::min(lowest, drop.x);
            highest = std::max(highest, drop.x);
        }
        EXPECT_FLOAT_EQ(highest - lowest, 8 * 7.0f) << "nodes n - 4, n and n + 4";
    }
    EXPECT_GE(countLines(trace(), {"bullet", "parabole", "hit"}), static_cast<int>(3 * clusters.size()));
}

} // namespace
