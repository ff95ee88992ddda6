// The level runner on the effects ground (level 103) of the committed sample content: the grunt that the
// explosion puts down beside the road at frame 30 takes the road and walks it out like the wave's grunts, so the
// level ends once the wave is out.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bqtest::framesOf;
using bqtest::TraceLine;

class PlacedUnitsRunTest : public bqtest::GroundRunTest {
protected:
    PlacedUnitsRunTest() : GroundRunTest("effects ground", "effects_ground_wave.txt") {}
};

// The first grunt's place and path node at a report line.
struct Place {
    float x;
    float y;
    int node;
};

Place firstGruntAt(const engine::ValueMap& report, int frame)
{
    for (const engine::Value& entry : report.at("unit_reports").asValueVector()) {
        if (entry.asValueMap().at("frame").asInt() != frame) continue;
        for (const engine::Value& unit : entry.asValueMap().at("units").asValueVector()) {
            const engine::ValueMap& fields = unit.asValueMap();
            if (fields.at("type").asString() != "grunt") continue;
            return {fields.at("x").asFloat(), fields.at("y").asFloat(), fields.at("node").asInt()};
        }
    }
    ADD_FAILURE() << "no grunt reported at frame " << frame;
    return {0.0f, 0.0f, -1};
}

TEST_F(PlacedUnitsRunTest, TheExplosionsGruntWalksTheRoadOutAndTheLevelEnds)
{
    // Without the grunt's walk the level would wait for it to the frame limit.
    ASSERT_EQ(run("wave", {"--frames", "5000"}), 0) << output();
    const engine::ValueMap report = this->report("wave");
    EXPECT_EQ(report.at("errors").asInt(), 0) << output();
    const std::string text = read("wave.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);
    ASSERT_EQ(framesOf(lines, {"unit", "grunt", "path"}).at(0), 30) << text;

    // Bound to the road where it stands, it walks on along it.
    const Place before = firstGruntAt(report, 60);
    const Place after = firstGruntAt(report, 300);
    EXPECT_GT(after.x, before.x + 100.0f);
    EXPECT_FLOAT_EQ(after.y, before.y) << "on the road";
    EXPECT_GT(after.node, before.node);

    // It and the wave's two grunts walk out, and the level is over.
    const std::vector<int> escapes = framesOf(lines, {"unit", "grunt", "escaped"});
    ASSERT_EQ(escapes.size(), 3u) << text;
    EXPECT_EQ(report.at("outcome").asString(), "victory");
    EXPECT_EQ(report.at("enemies_spawned").asInt(), 3);
    EXPECT_EQ(report.at("enemies_escaped").asInt(), 3);
}

} // namespace
