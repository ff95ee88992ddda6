// The level runner on the ice dragon ground (level 145) of the committed sample content: the ice dragon's horn
// shoots as many icicles as its level's entry says and the rain drops the same number, its freeze breathes
// on one side at its first two levels and on all three at its third, the breaths chill the towers and units in
// their reach, and it launches its grunts down the upper road. The cases share one pair of runs of one seed.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"
#include "tests/shell/TwinRuns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bqtest::countWithin;
using bqtest::framesOf;
using bqtest::TraceLine;
using engine::Value;
using engine::ValueMap;

const std::string kDragon = "mega_boss_dragon#-1";

class IceDragonGroundRunTest : public bqtest::TwinRunTest<IceDragonGroundRunTest> {
public:
    static std::vector<std::string> options()
    {
        return {"--headless", "--level", "ice dragon ground", "--seed", "7", "--script",
                BQ_SOURCE_DIR "/tests/fixtures/levels/ice_dragon_ground.txt"};
    }

protected:
    // The count each horn volley fired, in order.
    static std::vector<int> volleys()
    {
        std::vector<int> counts;
        for (const TraceLine& line : trace()) {
            if (line.is({kDragon, "horn", "volley"})) counts.push_back(std::stoi(line.words[3]));
        }
        return counts;
    }
    // Which towers carry the modifier in the report at the frame, in holder order.
    static std::vector<bool> towersWith(int frame, const std::string& modifier)
    {
        std::vector<bool> found;
        for (const ValueMap& tower : notedAt(frame, "towers")) found.push_back(carries(tower, modifier));
        return found;
    }
};

TEST_F(IceDragonGroundRunTest, TheRunEndsCleanlyAndOneSeedGivesOneTraceAndOneReport)
{
    EXPECT_EQ(s_runs->report.at("errors").asInt(), 0) << s_runs->output;
    EXPECT_EQ(s_runs->output.find("ERROR"), std::string::npos) << s_runs->output;
    EXPECT_EQ(s_runs->output.find("refused"), std::string::npos) << s_runs->output;
    EXPECT_EQ(s_runs->report.at("outcome").asString(), "running") << "the dragon is still there";
    ASSERT_EQ(s_runs->againStatus, 0);
    EXPECT_EQ(s_runs->againText, text());
    EXPECT_EQ(Value(s_runs->againReport), Value(s_runs->report));
}

TEST_F(IceDragonGroundRunTest, TheHornShootsItsLevelsCountAndTheRainDropsAsManyOnThePlayersSide)
{
    // Levels 1, 1, 2, 2, 3 of "max_effects" [2, 4, 7]: the dragon grows at 20 s and 45 s.
    EXPECT_EQ(volleys(), (std::vector<int>{2, 2, 4, 4, 7})) << text();
    const std::vector<int> starts = framesOf(trace(), {kDragon, "horn", "start"});
    const std::vector<int> shots = framesOf(trace(), {kDragon, "horn", "volley"});
    ASSERT_EQ(starts.size(), shots.size());
    for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_NEAR(shots[i] - starts[i], 36, 1) << "0.6 s in";
    EXPECT_LT(shots[1], 20 * 60);
    EXPECT_GT(shots[2], 20 * 60);
    EXPECT_GT(shots[4], 45 * 60);

    // Each volley brings one rain, made at the volley, that drops the volley's count and leaves.
    const std::vector<int> rains = framesOf(trace(), {"object", "rain_controller", "", "", "", "entities", "created"});
    const std::vector<int> gone = framesOf(trace(), {"object", "rain_controller", "", "", "", "entities", "removed"});
    EXPECT_EQ(rains, shots);
    ASSERT_EQ(gone.size(), rains.size());
    const std::vector<int> drops = framesOf(trace(), {"object", "rain_controller", "", "", "", "", "shot"});
    const std::vector<int> counts = volleys();
    for (std::size_t i = 0; i < rains.size(); ++i) {
        EXPECT_EQ(countWithin(drops, rains[i], gone[i]), counts[i]) << rains[i];
    }
}

TEST_F(IceDragonGroundRunTest, TheFreezeBreathesOnOneSideTwiceAtFirstAndOnAllThreeAtItsThirdLevel)
{
    const std::vector<int> actions = framesOf(trace(), {kDragon, "freeze", "action"});
    const std::vector<int> starts = framesOf(trace(), {kDragon, "freeze", "start"});
    ASSERT_EQ(actions.size(), 3u) << text();
    std::vector<std::vector<std::string>> sides(actions.size());
    for (const TraceLine& line : trace()) {
        if (!line.is({kDragon, "freeze", "volley"})) continue;
        for (std::size_t i = 0; i < actions.size(); ++i) {
            if (line.frame == actions[i]) sides[i].push_back(line.words[3]);
        }
    }
    ASSERT_EQ(sides[0].size(), 1u);
    ASSERT_EQ(sides[1].size(), 1u);
    EXPECT_EQ(sides[2], (std::vector<std::string>{"left", "right", "center"}));
    const std::vector<int> breaths = framesOf(trace(), {kDragon, "freeze", "breath"});
    const std::vector<int> made = framesOf(trace(), {"object", "mega_boss_dragon_breath", "", "", "", "top", "created"});
    EXPECT_EQ(made, breaths);
    const std::vector<int> perCast{24, 24, 48};
    for (std::size_t i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(actions[i]);
        EXPECT_NEAR(actions[i] - starts[i], 9, 1) << "0.15 s in";
        // Twelve moments from 0.38 s to 1.44 s after the action.
        EXPECT_EQ(countWithin(breaths, actions[i] + 22, actions[i] + 87), perCast[i]);
        EXPECT_EQ(countWithin(breaths, actions[i], actions[i] + 21), 0);
    }

    // The reports fall while the breaths are out: the left side frosts the left tower, the right side the right
    // one, and all three sides every tower in reach of one.
    EXPECT_EQ(towersWith(850, "ice_breath_frost"), (std::vector<bool>{sides[0][0] == "left", false, sides[0][0] == "right", false}));
    EXPECT_EQ(towersWith(2050, "ice_breath_frost"), (std::vector<bool>{sides[1][0] == "left", false, sides[1][0] == "right", false}));
    EXPECT_EQ(towersWith(3560, "ice_breath_frost"), (std::vector<bool>{true, false, true, true}));
}

TEST_F(IceDragonGroundRunTest, TheDragonLaunchesItsGruntsDownTheUpperRoad)
{
    const std::vector<int> launches = framesOf(trace(), {kDragon, "launch_waves", "launch", "ice_dragon_grunts"});
    ASSERT_EQ(launches.size(), 2u) << text();
    // Three grunts on the upper road (path 1), the first at once.
    std::vector<int> upper;
    for (const TraceLine& line : trace()) {
        if (line.is({"unit", "grunt", "path"}) && line.words[3].rfind("1.", 0) == 0) upper.push_back(line.frame);
    }
    for (int frame : launches) {
        EXPECT_EQ(countWithin(upper, frame, frame + 1), 1) << frame;
        EXPECT_GE(countWithin(upper, frame, frame + 80), 3) << frame;
    }
}

} // namespace
