// The level runner on the hero ground (level 125) of the committed sample content: war wagons drive the lower
// road and corrosive souls drift along the upper one until the built towers bring them down, while the horse
// and the frost companions play out their lives by the hero's place. One seed gives one trace and one report.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class HeroGroundRunTest : public bqtest::GroundRunTest {
protected:
    HeroGroundRunTest() : GroundRunTest("hero ground", "hero_ground.txt") {}
};

TEST_F(HeroGroundRunTest, TheTowersStopTheWagonsAndTheSoulsWhileTheCompanionsLiveOutTheirTime)
{
    ASSERT_EQ(run("defended"), 0) << output();
    const engine::ValueMap first = report("defended");
    EXPECT_EQ(first.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << output();
    EXPECT_EQ(output().find("ERROR"), std::string::npos) << output();
    EXPECT_EQ(first.at("outcome").asString(), "victory");
    EXPECT_EQ(first.at("waves_launched").asInt(), 3);
    EXPECT_EQ(first.at("enemies_escaped").asInt(), 0);
    const std::string text = read("defended.txt");
    const std::vector<bqtest::TraceLine> trace = bqtest::traceLines(text);
    EXPECT_EQ(bqtest::countLines(trace, {"unit", "war_wagon", "", "", "", "", "", "spawned"}), 3) << text;
    EXPECT_EQ(bqtest::countLines(trace, {"unit", "corrosive_soul", "", "", "", "", "", "spawned"}), 6) << text;
    EXPECT_EQ(first.at("enemies_killed").asInt(), 9);
    // The frost companion's lifetime runs out a quarter of a minute in.
    EXPECT_EQ(bqtest::countLines(trace, {"hero_eiskalt_frosty#-1", "lifetime", "start"}), 1) << text;

    // The same seed and script: the same trace and report.
    ASSERT_EQ(run("again"), 0) << output();
    EXPECT_EQ(read("again.txt"), text);
    EXPECT_EQ(engine::Value(report("again")), engine::Value(first));
}

} // namespace
