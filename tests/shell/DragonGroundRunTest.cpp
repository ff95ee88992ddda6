// The level runner on the dragon ground (level 144) of the committed sample content: the rider's introduction
// keeps the interface away until 11.5 s, the dragon's flying attacks go at the barracks' men with one fireball
// each, the horn hides the interface as each wave sets off and sounds 4 s in, and the second wave sends the
// viking up the stairs, the scene ending as he leaves. The cases share one pair of runs of one seed, whose traces
// and reports are the same.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"
#include "tests/shell/TwinRuns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bqtest::countLines;
using bqtest::framesOf;
using bqtest::TraceLine;

const std::string kRider = "viking_boss_dragon_rider#-1";
const std::string kHorn = "dragon_ground_horn#-1";
const std::string kWalker = "dragon_ground_viking#-1";

class DragonGroundRunTest : public bqtest::TwinRunTest<DragonGroundRunTest> {
public:
    static std::vector<std::string> options()
    {
        return {"--headless", "--level", "dragon ground", "--seed", "7", "--script",
                BQ_SOURCE_DIR "/tests/fixtures/levels/dragon_ground.txt"};
    }

protected:
    static std::vector<int> frames(const std::vector<std::string>& words) { return framesOf(trace(), words); }
};

TEST_F(DragonGroundRunTest, TheRunEndsCleanlyAndOneSeedGivesOneTraceAndOneReport)
{
    EXPECT_EQ(s_runs->report.at("errors").asInt(), 0) << s_runs->output;
    EXPECT_EQ(s_runs->output.find("ERROR"), std::string::npos) << s_runs->output;
    EXPECT_EQ(s_runs->output.find("refused"), std::string::npos) << s_runs->output;
    EXPECT_EQ(s_runs->report.at("outcome").asString(), "running");
    ASSERT_EQ(s_runs->againStatus, 0);
    EXPECT_EQ(s_runs->againText, text());
    EXPECT_TRUE(engine::Value(s_runs->againReport) == engine::Value(s_runs->report));
}

TEST_F(DragonGroundRunTest, TheIntroductionSaysItsThreeLinesAndGivesTheInterfaceBackAtElevenAndAHalfSeconds)
{
    EXPECT_EQ(frames({kRider, "dragon_controller", "say"}), (std::vector<int>{360, 480, 510})) << text();
    EXPECT_EQ(frames({kRider, "dragon_controller", "interface", "back"}), std::vector<int>{690}) << text();

    const engine::ValueVector& notes = s_runs->report.at("unit_reports").asValueVector();
    ASSERT_EQ(notes.size(), 6u);
    // 1 and 600: the introduction; 2100: the stairs scene; the others between scenes.
    const std::vector<bool> hidden = {true, true, false, false, true, false};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const engine::ValueMap& note = notes[i].asValueMap();
        SCOPED_TRACE(note.at("frame").asInt());
        EXPECT_EQ(note.at("interface_hidden").asBool(), hidden[i]);
        EXPECT_EQ(note.at("cover").asBool(), hidden[i]);
    }
}

TEST_F(DragonGroundRunTest, EachFlyingAttackGoesAtAFootmanWithOneFireballAndEndsFiveSecondsAfterItsReturn)
{
    const std::vector<int> starts = frames({kRider, "fly_attack", "start"});
    const std::vector<int> flights = frames({kRider, "fly_attack", "flight"});
    const std::vector<int> returns = frames({kRider, "fly_attack", "return"});
    const std::vector<int> finishes = frames({kRider, "fly_attack", "finish"});
    ASSERT_GE(finishes.size(), 2u) << text();
    EXPECT_EQ(starts.at(0), 720) << "its cooldown of 12 s, once the introduction is over";
    EXPECT_EQ(countLines(trace(), {kRider, "fly_attack", "shot", "footman"}), static_cast<int>(flights.size()));
    EXPECT_EQ(countLines(trace(), {kRider, "fly_attack", "shot"}), static_cast<int>(flights.size()));
    for (std::size_t i = 0; i < finishes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(flights.at(i), starts.at(i)) << "the flight waits for the take-off";
        EXPECT_EQ(finishes[i] - returns.at(i), 300);
        if (i + 1 < starts.size()) EXPECT_EQ(starts[i + 1] - finishes[i], 238) << "the cooldown runs from the start";
    }
}

TEST_F(DragonGroundRunTest, TheHornPlaysAsEachWaveSetsOffAndTheSecondWaveSendsTheVikingUpTheStairs)
{
    const std::vector<int> waves = {frames({"wave", "1", "launched"}).at(0), frames({"wave", "2", "launched"}).at(0)};
    EXPECT_EQ(frames({kHorn, "horn", "start"}), waves) << text();
    const std::vector<int> sounds = frames({kHorn, "horn", "horn", "sound"});
    ASSERT_EQ(sounds.size(), 2u);
    // 4 s, within the frame the wave came in.
    for (std::size_t i = 0; i < sounds.size(); ++i) EXPECT_NEAR(sounds[i] - waves[i], 240, 1);
    EXPECT_EQ(frames({kHorn, "horn", "interface", "back"}).at(0), frames({kHorn, "horn", "finish"}).at(0));

    const std::vector<int> walk = frames({kWalker, "stairs", "walk"});
    ASSERT_EQ(walk.size(), 1u) << text();
    EXPECT_EQ(frames({kWalker, "stairs", "start"}).at(0) - waves[1], 1) << "the wave's first step";
    EXPECT_EQ(frames({kWalker, "stairs", "stairs"}), std::vector<int>{walk[0] + 285});
    EXPECT_EQ(frames({kWalker, "stairs", "climb"}), std::vector<int>{walk[0] + 345});
    EXPECT_EQ(countLines(trace(), {"object", "fx_with_animation", "BQCOWithAnimation", "-", "405.00,780.00", "decals",
                                  "created"}),
              1);
    const std::vector<int> left = frames({kWalker, "stairs", "speaker", "left"});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], walk[0] + 585) << "the 4 s climb";
    EXPECT_EQ(frames({kWalker, "stairs", "interface", "back"}), left);
}

} // namespace
