// The level runner on the crowd ground (level 166) of the committed sample content with its fixture script: 20
// arrow towers stand from the start, and the one wave, called from its flag, puts 150 brutes on the field at once,
// the crowded case the level benchmark steps. The towers shoot into the crowd, and when the level is over every
// brute is accounted for.
#include "tests/shell/GroundRunTest.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

class CrowdGroundRunTest : public bqtest::GroundRunTest {
protected:
    CrowdGroundRunTest() : GroundRunTest("crowd ground", "crowd_ground.txt") {}
};

TEST_F(CrowdGroundRunTest, TwentyArrowTowersMeetOneHundredFiftyBrutesOnTheFieldAtOnce)
{
    engine::ValueMap result;
    ASSERT_NO_FATAL_FAILURE(playClean("crowd", result));
    // The report line after the last brute came out: the towers by type, and the living units by type and army.
    const engine::ValueVector& notes = result.at("unit_reports").asValueVector();
    ASSERT_EQ(notes.size(), 1u);
    std::map<std::string, int> towers;
    for (const engine::Value& tower : notes[0].asValueMap().at("towers").asValueVector()) {
        ++towers[tower.asValueMap().at("type").asString()];
    }
    EXPECT_EQ(towers, (std::map<std::string, int>{{"arrow_tower_1", 20}}));
    int brutes = 0;
    for (const engine::Value& unit : notes[0].asValueMap().at("units").asValueVector()) {
        const engine::ValueMap& fields = unit.asValueMap();
        if (fields.at("army").asInt() == 0) brutes += fields.at("type").asString() == "brute" ? 1 : 1000;
    }
    EXPECT_EQ(brutes, 150) << "every enemy on the field is a brute, all 150 at once";

    EXPECT_EQ(result.at("waves_launched").asInt(), 1);
    EXPECT_EQ(result.at("enemies_spawned").asInt(), 150);
    const std::vector<bqtest::TraceLine> trace = bqtest::traceLines(read("crowd.txt"));
    EXPECT_GT(bqtest::framesOf(trace, {"bullet", "parabole", "hit", "brute"}).size(), 100u)
        << "the arrow towers shoot into the crowd";
    EXPECT_NE(result.at("outcome").asString(), "running") << "the level is over";
    EXPECT_EQ(result.at("enemies_killed").asInt() + result.at("enemies_escaped").asInt() +
                  result.at("enemies_removed").asInt(),
              150);
}

} // namespace
