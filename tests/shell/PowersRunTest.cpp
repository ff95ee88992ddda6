// The level runner on level 1 of the committed sample content with the power bar: the melee reinforcement is
// refused off the road, then drops two trained goonies (their upgrade bought) on it that block the grunts and
// strike them; calling the second wave early shortens its cooldown. One seed gives one trace and
// one report.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using bqtest::countLines;
using bqtest::countWithin;
using bqtest::framesOf;
using bqtest::TraceLine;

const std::vector<std::string> kProgress{"--tutorial-viewed", "--item", "BQ7_POWER_UP_BOMB=2", "--upgrade", "9"};

// Each power of the report's "powers": its state and seconds of cooldown left.
std::map<std::string, std::pair<std::string, float>> powersOf(const engine::ValueMap& report)
{
    std::map<std::string, std::pair<std::string, float>> powers;
    for (const engine::Value& entry : report.at("powers").asValueVector()) {
        const engine::ValueMap& power = entry.asValueMap();
        powers[power.at("key").asString()] = {power.at("state").asString(), power.at("cooldown_left").asFloat()};
    }
    return powers;
}

class PowersRunTest : public bqtest::GroundRunTest {
protected:
    PowersRunTest() : GroundRunTest("1", "level1_powers.txt") {}
};

class PowersOffRoadRunTest : public bqtest::GroundRunTest {
protected:
    PowersOffRoadRunTest() : GroundRunTest("1", "level1_powers_off_road.txt") {}
};

TEST_F(PowersRunTest, ReinforcementsDropOnTheRoadBlockTheGruntsAndAnEarlyWaveShortensTheCooldown)
{
    ASSERT_EQ(run("first", kProgress), 0) << output();
    const engine::ValueMap first = report("first");
    EXPECT_EQ(first.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << output();
    EXPECT_EQ(first.at("waves_launched").asInt(), 2);
    const std::string text = read("first.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    // Off the road: the refusal mark, and nothing called until the armed button's tap on the road.
    EXPECT_EQ(framesOf(trace, {"object", "error_feedback", "", "", "150.00,300.00", "top", "created"}),
              std::vector<int>{120}) << text;
    EXPECT_EQ(framesOf(trace, {"object", "power_reinforcement_melee", "BQPowerControllerReinforcementMelee", "",
                               "238.00,461.00", "entities", "created"}),
              (std::vector<int>{130, 1450})) << text;
    EXPECT_EQ(countLines(trace, {"object", "confirm_feedback", "", "", "238.00,461.00", "decals", "created"}), 2);
    // Two trained goonies each time, their spawn started; the controller leaves after 0.1 s.
    const std::vector<int> spawns = framesOf(trace, {"demons_goonies_trained#-1", "spawn", "start"});
    EXPECT_EQ(spawns, (std::vector<int>{130, 130, 1450, 1450})) << text;
    EXPECT_EQ(framesOf(trace, {"object", "power_reinforcement_melee", "", "", "", "", "removed"}),
              (std::vector<int>{136, 1456}));

    // The goonies hold the grunts on the road: both sides strike.
    const std::vector<int> goonieStrikes = framesOf(trace, {"demons_goonies_trained#-1", "melee", "action"});
    const std::vector<int> gruntStrikes = framesOf(trace, {"grunt#-1", "melee", "action"});
    EXPECT_GT(countWithin(goonieStrikes, 131, 1449), 0) << text;
    EXPECT_GT(countWithin(gruntStrikes, 131, 1449), 0) << text;
    EXPECT_EQ(countLines(trace, {"demons_goonies#-1"}), 0) << "the upgrade replaces the plain goonies";

    const engine::ValueVector& units = first.at("unit_reports").asValueVector();
    ASSERT_EQ(units.size(), 3u);
    int goonies = 0;
    for (const engine::Value& unit : units[0].asValueMap().at("units").asValueVector()) {
        const engine::ValueMap& entry = unit.asValueMap();
        if (entry.at("type").asString() != "demons_goonies_trained") continue;
        ++goonies;
        EXPECT_EQ(entry.at("army").asInt(), 1);
    }
    EXPECT_EQ(goonies, 2) << "at frame 200";

    // Cast again at 1450, the 10 s cooldown would run to 2050: the wave called at 1500 ended it.
    const auto powers = powersOf(first);
    EXPECT_EQ(powers.at("reinforcement_melee"), std::make_pair(std::string("ready"), 0.0f));
    EXPECT_EQ(powers.at("power_soul_impact").first, "ready");
    EXPECT_EQ(powers.at("power_hero_ultimate").first, "ready");
    // The item slots after the tutorial: bombs owned, the others spent.
    EXPECT_EQ(powers.at("BQ7_POWER_UP_BOMB").first, "ready");
    EXPECT_EQ(powers.at("BQ7_POWER_UP_VALYRIAN_FIRE").first, "spent");
    EXPECT_EQ(powers.at("BQ7_POWER_UP_FREEZE_MINION").first, "spent");

    // The same seed and script: the same trace and report.
    ASSERT_EQ(run("again", kProgress), 0) << output();
    EXPECT_EQ(read("again.txt"), text);
    EXPECT_EQ(engine::Value(report("again")), engine::Value(first));
}

TEST_F(PowersOffRoadRunTest, ATapOffTheRoadSpendsNothingAndKeepsTheButtonArmed)
{
    engine::ValueMap result;
    ASSERT_NO_FATAL_FAILURE(playClean("off_road", result));
    const auto powers = powersOf(result);
    EXPECT_EQ(powers.at("reinforcement_melee"), std::make_pair(std::string("selected"), 0.0f));
    EXPECT_EQ(powers.count("BQ7_POWER_UP_BOMB"), 0u) << "no items before the tutorial";
    const std::vector<TraceLine> trace = bqtest::traceLines(read("off_road.txt"));
    EXPECT_EQ(countLines(trace, {"object", "power_reinforcement_melee"}), 0);
    EXPECT_EQ(countLines(trace, {"object", "error_feedback", "", "", "150.00,300.00", "top", "created"}), 1);
}

} // namespace
