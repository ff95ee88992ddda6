// The level runner on the hazard ground (level 156) of the committed sample content: at 8 s the vents erupt
// into an ice peak that strikes two grunts for a tenth of their health and a geyser that blows up the ones in
// its reach, the third wave comes on the road the iceberg opened, the roots burst out while grunts pass and
// sink back after, the elf archer shoots from its hole and the level is won while it is out, and a tap on the
// skier has the yeti catch it and moves the yeti achievement on. One seed gives one trace and one report. An
// archer selected when it climbs back lets the selection go.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bqtest::framesOf;
using bqtest::TraceLine;
using engine::Value;
using engine::ValueMap;

constexpr int kEruption = 8 * 60;
constexpr int kElfOut = 10 * 60;
constexpr int kElfBack = 40 * 60;
// The iceberg opens the third road 3.4 s in.
constexpr int kRoadOpen = 204;
// The end comes 300 frames after the victory.
constexpr int kEndMenu = 300;

class HazardGroundRunTest : public bqtest::GroundRunTest {
protected:
    HazardGroundRunTest() : GroundRunTest("hazard ground", "hazard_ground.txt") {}

    // The units of a report line of one type.
    static std::vector<ValueMap> unitsOf(const ValueMap& report, int index, const std::string& type)
    {
        std::vector<ValueMap> found;
        const ValueMap& line = report.at("unit_reports").asValueVector().at(index).asValueMap();
        for (const Value& unit : line.at("units").asValueVector()) {
            if (unit.asValueMap().at("type").asString() == type) found.push_back(unit.asValueMap());
        }
        return found;
    }
    static bool hasObject(const ValueMap& report, const std::string& id)
    {
        for (const Value& entry : report.at("level_objects").asValueVector()) {
            if (bqtest::at(entry.asValueMap(), "id").asString() == id) return true;
        }
        return false;
    }
};

TEST_F(HazardGroundRunTest, HazardsStrikeTheGruntsTheIcebergOpensARoadAndTheYetiEatsTheTappedSkier)
{
    ValueMap first;
    ASSERT_NO_FATAL_FAILURE(playClean("first", first));
    const std::string text = read("first.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);
    EXPECT_EQ(output().find("no class for the key"), std::string::npos) << output();
    EXPECT_EQ(first.at("outcome").asString(), "victory");

    // The vents erupt at 8 s; the geyser blows up grunts at once, the peak strikes two for 1 of their 16.
    EXPECT_EQ(framesOf(trace, {"object", "eiskalt_ice_peak", "BQCOEiskaltIcePeak"}).at(0), kEruption);
    EXPECT_EQ(framesOf(trace, {"object", "murglun_geyser", "BQCOMurglunGeyser"}).at(0), kEruption);
    EXPECT_GE(bqtest::countWithin(framesOf(trace, {"unit", "grunt", "", "killed"}), kEruption, kEruption), 2) << text;
    int struck = 0;
    for (const ValueMap& grunt : unitsOf(first, 0, "grunt")) struck += grunt.at("health").asInt() == 15 ? 1 : 0;
    EXPECT_EQ(struck, 2) << "\"max_units\" 2, a tenth at the vent's level";

    // The third wave walks the road the iceberg opened.
    int third = 0;
    for (const TraceLine& line : trace) {
        if (!line.is({"unit", "grunt", "path"}) || line.words.at(3).rfind("2.", 0) != 0) continue;
        EXPECT_GT(line.frame, kRoadOpen);
        ++third;
    }
    EXPECT_EQ(third, 3);

    // Both roots come out while grunts pass the first road and sink back after.
    for (const char* root : {"root_a", "root_b"}) {
        SCOPED_TRACE(root);
        const std::vector<int> bursts = framesOf(trace, {"object", "rotten_forest_root", "BQCORottenForestRoot", root, "", "", "burst"});
        const std::vector<int> withdrawals =
            framesOf(trace, {"object", "rotten_forest_root", "BQCORottenForestRoot", root, "", "", "withdraw"});
        ASSERT_FALSE(bursts.empty()) << text;
        ASSERT_FALSE(withdrawals.empty());
        EXPECT_GT(withdrawals.front(), bursts.front());
    }

    // The archer comes out at 10 s and shoots the hero; the level is won before it climbs back.
    EXPECT_EQ(framesOf(trace, {"object", "elf_hole", "BQCOElfHole", "elf_hole", "", "", "open"}).at(0), kElfOut);
    const std::vector<int> shots = framesOf(trace, {"elf_hole_archer#-1", "elf_shot", "shot", "hero_knight"});
    ASSERT_FALSE(shots.empty()) << text;
    EXPECT_GT(shots.front(), kElfOut + 60) << "once out and looking";
    EXPECT_LT(first.at("end_frame").asInt() - kEndMenu, kElfBack);
    EXPECT_TRUE(hasObject(first, "elf_hole"));
    EXPECT_EQ(first.at("enemies_killed").asInt() + first.at("enemies_escaped").asInt(),
              first.at("enemies_spawned").asInt()) << "the archer is no enemy the level waits for";

    // The tap caught the skier: the yeti beside it, and the achievement moved on.
    const std::vector<ValueMap> skier = unitsOf(first, 1, "yeti_ski");
    const std::vector<ValueMap> yeti = unitsOf(first, 1, "yeti");
    ASSERT_EQ(skier.size(), 1u);
    ASSERT_EQ(yeti.size(), 1u);
    EXPECT_FLOAT_EQ(yeti[0].at("x").asFloat(), skier[0].at("x").asFloat() + 18.0f);
    EXPECT_EQ(bqtest::at(bqtest::at(first, "achievements").asValueMap(), "BQ7_ACHIEVEMENT_SKIYETI").asInt(), 1);

    ValueMap second;
    ASSERT_NO_FATAL_FAILURE(playClean("second", second));
    EXPECT_EQ(read("second.txt"), text);
    EXPECT_EQ(second, first);
}

// The archer tapped while out is selected; once it has climbed back, a tap on the field lets the selection go
// instead of reaching the archer that left.
TEST_F(HazardGroundRunTest, AnArcherSelectedWhenItClimbsBackIsLetGo)
{
    ASSERT_EQ(runScript("selected", BQ_SOURCE_DIR "/tests/fixtures/levels/hazard_ground_archer_selected.txt", {}), 0)
        << output();
    const ValueMap result = report("selected");
    EXPECT_EQ(result.at("errors").asInt(), 0) << output();
    EXPECT_EQ(result.at("end_frame").asInt(), 2560);
    const std::vector<TraceLine> trace = bqtest::traceLines(read("selected.txt"));
    EXPECT_EQ(framesOf(trace, {"object", "elf_hole", "BQCOElfHole", "elf_hole", "", "", "close"}).at(0), kElfBack);
}

} // namespace
