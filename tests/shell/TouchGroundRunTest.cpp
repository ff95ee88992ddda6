// The level runner on the touch ground (level 196) of the committed sample content: taps raise the touchable
// objects' counts and their achievements' progress, the drum bursts and is gone, the bell rings once, the
// moles come and go, the portal sends two enemies ahead at 12 s and the juggernaut takes off. One seed gives
// one trace and one report.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using bqtest::framesOf;
using bqtest::TraceLine;
using engine::Value;
using engine::ValueMap;

// The portal's pass, in steps.
constexpr int kTeleportFrame = 12 * 60;

class TouchGroundRunTest : public bqtest::GroundRunTest {
protected:
    TouchGroundRunTest() : GroundRunTest("touch ground", "touch_ground.txt") {}

    // The touchable objects at the end by id.
    static std::map<std::string, ValueMap> touchables(const ValueMap& report)
    {
        std::map<std::string, ValueMap> found;
        for (const Value& entry : report.at("level_objects").asValueVector()) {
            const ValueMap& object = entry.asValueMap();
            if (object.count("touch_count") != 0) found[object.at("id").asString()] = object;
        }
        return found;
    }
    static int progress(const ValueMap& report, const std::string& id)
    {
        if (report.count("achievements") == 0) return 0;
        const ValueMap& achievements = report.at("achievements").asValueMap();
        const auto found = achievements.find(id);
        return found == achievements.end() ? 0 : found->second.asInt();
    }
    // The enemies of a report line by their x, left to right.
    static std::vector<float> enemiesX(const ValueMap& report, int index)
    {
        std::vector<float> xs;
        const ValueMap& line = report.at("unit_reports").asValueVector().at(index).asValueMap();
        for (const Value& unit : line.at("units").asValueVector()) {
            if (unit.asValueMap().at("army").asInt() == 0) xs.push_back(unit.asValueMap().at("x").asFloat());
        }
        return xs;
    }
};

TEST_F(TouchGroundRunTest, TapsCountAndRewardMolesComeAndGoAndThePortalSendsTwoEnemiesAhead)
{
    ValueMap first;
    ASSERT_NO_FATAL_FAILURE(playClean("first", first));
    const std::string text = read("first.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);
    EXPECT_EQ(output().find("no class for the key"), std::string::npos) << output();

    std::map<std::string, ValueMap> objects = touchables(first);
    ASSERT_EQ(objects.count("demogorgon"), 1u);
    EXPECT_EQ(objects["demogorgon"].at("touch_count").asInt(), 3);
    EXPECT_EQ(progress(first, "BQ7_ACHIEVEMENT_DEMOGORGON"), 3) << "its skill answered every tap";
    ASSERT_EQ(objects.count("totem"), 1u);
    EXPECT_EQ(objects["totem"].at("touch_count").asInt(), 3);
    EXPECT_TRUE(objects["totem"].at("touch_enabled").asBool()) << "a repeatable event";
    EXPECT_EQ(progress(first, "BQ7_ACHIEVEMENT_GROOT"), 1);
    EXPECT_EQ(objects.count("drum"), 0u) << "the fourth tap burst it";
    ASSERT_EQ(objects.count("bell"), 1u);
    EXPECT_EQ(objects["bell"].at("touch_count").asInt(), 1) << "deaf after it rang";
    EXPECT_FALSE(objects["bell"].at("touch_enabled").asBool());
    EXPECT_EQ(progress(first, "BQ7_ACHIEVEMENT_KERMIT"), 1);
    ASSERT_EQ(objects.count("ghost"), 1u);
    EXPECT_GT(objects["ghost"].at("touch_count").asInt(), 0);
    EXPECT_GT(progress(first, "BQ7_ACHIEVEMENT_SLENDERMAN"), 0);

    // Four moles that come and go; the taps caught some of them.
    const std::vector<int> appear = framesOf(trace, {"object", "touch_mole", "BQCOTouchMole", "", "", "entities", "appear"});
    const std::vector<int> leave = framesOf(trace, {"object", "touch_mole", "BQCOTouchMole", "", "", "entities", "leave"});
    EXPECT_GE(appear.size(), 5u) << text;
    EXPECT_GE(leave.size(), appear.size() - 2);
    EXPECT_GT(progress(first, "BQ7_ACHIEVEMENT_MOLE"), 0);

    // The portal's pass sends two enemies, which then stand ahead of enemies that were ahead of them.
    EXPECT_EQ(progress(first, "BQ7_ACHIEVEMENT_MADAGASCAR"), 2);
    // Each pass leaves its line: the unit, the node it left and the node it came out at, eight on.
    int passes = 0;
    for (const TraceLine& line : trace) {
        if (!line.is({"object", "teleport_portal", "BQCOTeleportPortal", "portal", "", "decals", "pass"})) continue;
        ++passes;
        ASSERT_EQ(line.words.size(), 12u) << text;
        EXPECT_EQ(line.words[7], "grunt");
        EXPECT_EQ(line.words[8], "node");
        EXPECT_EQ(line.words[10], "to");
        EXPECT_EQ(std::stoi(line.words[11]) - std::stoi(line.words[9]), 8) << text;
        EXPECT_GT(line.frame, kTeleportFrame);
    }
    EXPECT_EQ(passes, 2) << text;
    const std::vector<float> before = enemiesX(first, 0);
    const std::vector<float> after = enemiesX(first, 1);
    // The same enemies in the same order; the second wave's come after them.
    ASSERT_GE(after.size(), before.size());
    ASSERT_GE(before.size(), 3u);
    int overtaken = 0;
    for (std::size_t i = 0; i + 1 < before.size(); ++i) {
        for (std::size_t j = i + 1; j < before.size(); ++j) {
            if ((before[i] < before[j]) != (after[i] < after[j])) ++overtaken;
        }
    }
    EXPECT_GT(overtaken, 0) << "a teleported enemy jumped ahead";
    EXPECT_LT(first.at("unit_reports").asValueVector().at(0).asValueMap().at("frame").asInt(), kTeleportFrame);

    // The juggernaut is gone 1.3 s after the start, its sparks with it.
    const std::vector<int> jug = framesOf(trace, {"object", "item_juggernaut_out", "BQCOItemJuggernautOut"});
    ASSERT_EQ(jug.size(), 2u) << text;
    EXPECT_NEAR(jug[1] - jug[0], 78, 2);
    EXPECT_GE(framesOf(trace, {"object", "fx_scale_fadeout"}).size(), 6u);

    ValueMap second;
    ASSERT_NO_FATAL_FAILURE(playClean("second", second));
    EXPECT_EQ(read("second.txt"), text);
    EXPECT_EQ(second, first);
}

} // namespace
