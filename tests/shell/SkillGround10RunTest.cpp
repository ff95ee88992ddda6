// The level runner on skill ground 10 (level 134) of the committed sample content: the enemies felled by the
// lich and the cultist rise as zombies, never more than two of the lich's alive at once; gremlins copy themselves
// onto the road's other lanes; the falconer's hawk follows it and dives at the enemies that pass, and the boars'
// charges gore the soldiers by the road. One seed gives one trace and one report.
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

class SkillGround10RunTest : public bqtest::GroundRunTest {
protected:
    SkillGround10RunTest() : GroundRunTest("skill ground 10", "skill_ground_10.txt") {}
};

TEST_F(SkillGround10RunTest, TheDeadRiseGremlinsCopyTheHawkPecksAndTheBoarsCharge)
{
    engine::ValueMap first;
    ASSERT_NO_FATAL_FAILURE(playClean("first", first));
    EXPECT_EQ(first.at("waves_launched").asInt(), 3);
    const std::string text = read("first.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    // The lich: each cast raises one zombie from a marked corpse, 3 s apart at the least, and while two of its
    // zombies stand it raises no third; the cultist raises one at every death in its reach.
    {
        SCOPED_TRACE("raising");
        const std::vector<int> raised = framesOf(trace, {"sample_lich#-1", "undead_servitude", "raised", "sample_zombie"});
        ASSERT_GE(raised.size(), 2u) << text;
        for (size_t i = 1; i < raised.size(); ++i) EXPECT_GE(raised[i] - raised[i - 1], 3 * 60 - 1) << i;
        // Two alive at the most: a third only after one of the zombies has fallen.
        const int fallen = countLines(trace, {"unit", "sample_zombie", "", "killed"});
        EXPECT_LE(static_cast<int>(raised.size()), 2 + fallen);
        EXPECT_FALSE(framesOf(trace, {"sample_cultist#-1", "unit_necromancer", "raised", "sample_zombie"}).empty()) << text;
        EXPECT_FALSE(framesOf(trace, {"sample_lich#-1", "area_spawn", "raised", "sample_zombie"}).empty()) << text;
    }

    // The gremlins: two copies each, on the other lanes, then no more.
    {
        SCOPED_TRACE("gremlins");
        const int gremlins = countLines(trace, {"unit", "sample_gremlin", "", "", "", "", "", "spawned"});
        ASSERT_GT(gremlins, 0) << text;
        EXPECT_EQ(countLines(trace, {"sample_gremlin#-1", "mogwai_duplication", "copy", "sample_gremlin_copy"}),
                  2 * gremlins);
    }

    // The hawk comes with the falconer, dives at the enemies passing and pecks them.
    {
        SCOPED_TRACE("hawk");
        EXPECT_EQ(countLines(trace, {"sample_falconer#-1", "pet", "pet", "sample_hawk"}), 1) << text;
        EXPECT_FALSE(framesOf(trace, {"sample_hawk#-1", "unit_attack", "start"}).empty()) << text;
        EXPECT_FALSE(framesOf(trace, {"sample_hawk#-1", "unit_attack", "struck"}).empty()) << text;
    }

    // The boars charge and gore the soldiers by the road.
    {
        SCOPED_TRACE("boars");
        const std::vector<int> charges = framesOf(trace, {"sample_boar#-1", "charge", "start"});
        ASSERT_FALSE(charges.empty()) << text;
        // Each charge lasts its 3 s unless the boar falls first.
        const std::vector<int> ends = framesOf(trace, {"sample_boar#-1", "charge", "finish"});
        ASSERT_FALSE(ends.empty());
        EXPECT_EQ(ends.front() - charges.front(), 3 * 60);
        EXPECT_FALSE(framesOf(trace, {"sample_boar#-1", "charge", "struck", "sample_zombie"}).empty()) << text;
    }

    // The outrider leaves its post to meet the enemies that come into its patrol area.
    EXPECT_FALSE(framesOf(trace, {"sample_outrider#-1", "rts_patrol", "start"}).empty()) << text;

    // The same seed and script: the same trace and report.
    ASSERT_EQ(run("again"), 0) << output();
    EXPECT_EQ(read("again.txt"), text);
    EXPECT_EQ(engine::Value(report("again")), engine::Value(first));
}

} // namespace
