// The level runner on skill ground 17 (level 141) of the committed sample content: the infuser charges the
// crystal, which blocks two towers; the plants send enemies from the lower road to the upper one; the tinker
// repairs the overheated golem, which at last blows up; the troll smashes both plants; and the defended level
// ends in victory. One seed gives one trace and one report.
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
using engine::Value;
using engine::ValueMap;

class SkillGround17RunTest : public bqtest::GroundRunTest {
protected:
    SkillGround17RunTest() : GroundRunTest("skill ground 17", "skill_ground_17.txt") {}

    // The holders of the towers that carry the crystal's block in the first report after the frame.
    static std::vector<int> blockedAfter(const ValueMap& report, int frame)
    {
        for (const Value& entry : report.at("unit_reports").asValueVector()) {
            const ValueMap& fields = entry.asValueMap();
            if (fields.at("frame").asInt() <= frame) continue;
            std::vector<int> holders;
            for (const Value& tower : fields.at("towers").asValueVector()) {
                for (const Value& id : tower.asValueMap().at("modifiers").asValueVector()) {
                    if (id.asString() == "crystal_block") holders.push_back(tower.asValueMap().at("holder").asInt());
                }
            }
            return holders;
        }
        return {};
    }
};

TEST_F(SkillGround17RunTest, TheCrystalBlocksTwoTowersThePlantsMoveEnemiesAndTheTrollSmashesThem)
{
    ValueMap first;
    ASSERT_NO_FATAL_FAILURE(playClean("first", first));
    EXPECT_EQ(first.at("outcome").asString(), "victory");
    EXPECT_EQ(first.at("waves_launched").asInt(), 3);
    const std::string text = read("first.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    // The crystal opens after its cooldown; the infuser charges it; its shot strikes two arrow towers, which
    // the next report shows blocked.
    {
        SCOPED_TRACE("crystal");
        const std::vector<int> opened = framesOf(trace, {"sample_crystal#0", "overcharge_crystal", "open"});
        ASSERT_FALSE(opened.empty()) << text;
        const std::vector<int> infused = framesOf(trace, {"sample_infuser#-1", "infuser_charge_crystal", "infuse", "sample_crystal"});
        ASSERT_FALSE(infused.empty()) << text;
        EXPECT_GE(infused.front(), opened.front());
        const std::vector<int> charged = framesOf(trace, {"sample_crystal#0", "overcharge_crystal", "charged"});
        ASSERT_FALSE(charged.empty());
        const std::vector<int> struck = framesOf(trace, {"sample_crystal#0", "overcharge_crystal", "struck", "arrow_tower_1"});
        ASSERT_GE(struck.size(), 2u);
        EXPECT_EQ(struck[0], struck[1]) << "one shot, two towers";
        EXPECT_GT(struck[0], charged.front());
        EXPECT_EQ(blockedAfter(first, struck[0]).size(), 2u);
    }

    // The plants catch grunts on the lower road and let them out on the upper one.
    {
        SCOPED_TRACE("plants");
        const std::vector<int> swallowed = framesOf(trace, {"sample_flytrap#-1", "carnivorous_plant_teleport", "swallow"});
        ASSERT_FALSE(swallowed.empty()) << text;
        int moved = 0;
        for (const TraceLine& line : trace) {
            if (!line.is({"sample_flytrap#-1", "carnivorous_plant_teleport", "moved"}) || line.words.size() < 4) continue;
            ++moved;
            EXPECT_EQ(line.words[3].substr(0, 2), "1.") << "onto the upper road";
        }
        EXPECT_EQ(moved, static_cast<int>(swallowed.size()));
        EXPECT_EQ(countLines(trace, {"sample_flytrap#-1", "carnivorous_plant_teleport", "released"}), moved)
            << "each let out, the last ones when the troll kills their plant";
        EXPECT_LE(countLines(trace, {"sample_flytrap#-1", "carnivorous_plant_spit", "spit"}), moved);
    }

    // The troll smashes the first plant, then the second, each through its controller.
    {
        SCOPED_TRACE("troll");
        const std::vector<int> blows = framesOf(trace, {"sample_grand_troll#-1", "melee_plant_or_nest_kill", "phase"});
        ASSERT_EQ(blows.size(), 2u) << text;
        const std::vector<int> killed = framesOf(trace, {"sample_flytrap#-1", "carnivorous_plant_controller", "killed"});
        EXPECT_EQ(killed, blows);
    }

    // The golem overheats, the tinker repairs it, and in the end it blows up.
    {
        SCOPED_TRACE("golem");
        const std::vector<int> overheated = framesOf(trace, {"sample_steam_golem#-1", "overheat", "overheated"});
        ASSERT_FALSE(overheated.empty()) << text;
        const std::vector<int> repairs = framesOf(trace, {"sample_tinker#-1", "repair", "repair", "sample_steam_golem"});
        ASSERT_FALSE(repairs.empty());
        EXPECT_GT(repairs.front(), overheated.front());
        EXPECT_FALSE(framesOf(trace, {"sample_steam_golem#-1", "overheat", "repaired"}).empty());
        EXPECT_EQ(countLines(trace, {"sample_steam_golem#-1", "overheat", "exploded"}), 1);
    }

    // The same seed and script: the same trace and report.
    ASSERT_EQ(run("again"), 0) << output();
    EXPECT_EQ(read("again.txt"), text);
    EXPECT_EQ(Value(report("again")), Value(first));
}

} // namespace
