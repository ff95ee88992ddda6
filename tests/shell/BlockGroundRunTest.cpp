// The level runner on the block ground (level 191) of the committed sample content: the ice witch freezes the
// arrow tower, which shoots no more until three taps break the ice, and the grunts that enter the tunnel come
// out 30 nodes further on; a tower under two blocks stays out of action until the last has gone. One seed gives
// one trace and one report.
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
using engine::ValueVector;

class BlockGroundRunTest : public bqtest::GroundRunTest {
protected:
    BlockGroundRunTest() : GroundRunTest("block ground", "block_ground.txt") {}

    // The report entry of the frame.
    static const ValueMap* reportAt(const ValueMap& report, int frame)
    {
        for (const Value& entry : report.at("unit_reports").asValueVector()) {
            if (entry.asValueMap().at("frame").asInt() == frame) return &entry.asValueMap();
        }
        return nullptr;
    }
    // The ids on the arrow tower of the build site, as one string.
    static std::string towerModifiers(const ValueMap& entry)
    {
        std::string ids;
        for (const Value& tower : entry.at("towers").asValueVector()) {
            const ValueMap& fields = tower.asValueMap();
            if (fields.at("type").asString() != "arrow_tower_1" || fields.at("holder").asInt() != 0) continue;
            for (const Value& id : fields.at("modifiers").asValueVector()) ids += id.asString() + " ";
            return ids;
        }
        return "no tower";
    }
};

TEST_F(BlockGroundRunTest, TheWitchFreezesTheTowerThreeTapsFreeItAndTheTunnelSkipsItsNodes)
{
    ValueMap first;
    ASSERT_NO_FATAL_FAILURE(playClean("first", first));
    const std::string text = read("first.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);

    // The witch freezes the tower once; it shot before and shoots again only once the third tap freed it.
    const std::vector<int> freezes = framesOf(lines, {"ice_witch#-1", "tower_modifier", "tower", "arrow_tower_1"});
    ASSERT_EQ(freezes.size(), 1u) << text;
    const std::vector<int> shots = framesOf(lines, {"arrow_tower_1#0", "range", "start"});
    const std::vector<int> shards = framesOf(lines, {"object", "fx_with_animation", "BQCOWithAnimation", "sample_ice_shards"});
    ASSERT_EQ(countLines(lines, {"object", "fx_with_animation", "BQCOWithAnimation", "sample_ice_shards"}), 6)
        << "three bursts, each made and gone";
    EXPECT_EQ(shards.front(), 1140);
    EXPECT_EQ(shards.back(), 1210);
    EXPECT_GT(bqtest::countWithin(shots, 0, freezes[0]), 0) << text;
    EXPECT_EQ(bqtest::countWithin(shots, freezes[0] + 1, 1200), 0) << "no arrow while frozen";
    EXPECT_GT(bqtest::countWithin(shots, 1201, 1300), 0) << "free after the third tap";

    const ValueMap* frozen = reportAt(first, 1090);
    const ValueMap* tapped = reportAt(first, 1185);
    const ValueMap* freed = reportAt(first, 1201);
    ASSERT_NE(frozen, nullptr);
    ASSERT_NE(tapped, nullptr);
    ASSERT_NE(freed, nullptr);
    EXPECT_EQ(towerModifiers(*frozen), "ice_witch_block ");
    EXPECT_EQ(towerModifiers(*tapped), "ice_witch_block ") << "two taps are not enough";
    EXPECT_EQ(towerModifiers(*freed), "");

    // On the lower road no grunt is ever seen between the tunnel's mouth (node 40) and its exit (node 70); one
    // is seen just out of it, on node 69's spot and heading for node 70.
    int tunnelled = 0;
    int justOut = 0;
    for (const Value& entry : first.at("unit_reports").asValueVector()) {
        for (const Value& unit : entry.asValueMap().at("units").asValueVector()) {
            const ValueMap& fields = unit.asValueMap();
            if (fields.at("type").asString() != "grunt" || fields.at("y").asFloat() > 300.0f) continue;
            const int node = fields.at("node").asInt();
            EXPECT_FALSE(node > 40 && node < 70) << "frame " << entry.asValueMap().at("frame").asInt() << " node " << node;
            for (const Value& id : fields.at("modifiers").asValueVector()) tunnelled += id.asString() == "tunnel";
            if (node == 70 && fields.at("x").asFloat() < -40.0f + 69.5f * 7.0f) ++justOut;
        }
    }
    EXPECT_GT(tunnelled, 0);
    EXPECT_GT(justOut, 0);

    ASSERT_EQ(run("second"), 0) << output();
    EXPECT_EQ(read("second.txt"), text);
    EXPECT_EQ(report("second"), first);
}

class BlockGroundTwoBlocksRunTest : public bqtest::GroundRunTest {
protected:
    BlockGroundTwoBlocksRunTest() : GroundRunTest("block ground", "block_ground_two_blocks.txt") {}
};

TEST_F(BlockGroundTwoBlocksRunTest, ATowerUnderTwoBlocksStaysOutOfActionUntilTheLastHasGone)
{
    ValueMap report;
    ASSERT_NO_FATAL_FAILURE(playClean("first", report));
    const std::string text = read("first.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);
    const ValueVector& notes = report.at("unit_reports").asValueVector();
    ASSERT_EQ(notes.size(), 3u);
    auto modifiersAt = [&notes](std::size_t index) {
        std::string ids;
        for (const Value& tower : notes.at(index).asValueMap().at("towers").asValueVector()) {
            if (tower.asValueMap().at("holder").asInt() != 0) continue;
            for (const Value& id : tower.asValueMap().at("modifiers").asValueVector()) ids += id.asString() + " ";
        }
        return ids;
    };
    EXPECT_EQ(modifiersAt(0), "paid_block tower_block_brea ");
    EXPECT_EQ(modifiersAt(1), "paid_block ") << "the cannon's block is over, the paid one is not";
    EXPECT_EQ(modifiersAt(2), "") << "paid for";
    EXPECT_EQ(notes.at(2).asValueMap().at("gold").asInt(), notes.at(1).asValueMap().at("gold").asInt() - 25);
    // No shot from the blocks to the payment: the end of the cannon's block does not free a tower that another
    // block holds. The payment does, with enemies in reach all along.
    const std::vector<int> shots = framesOf(lines, {"arrow_tower_1#0", "range", "start"});
    EXPECT_EQ(bqtest::countWithin(shots, 701, 969), 0) << text;
    EXPECT_GT(bqtest::countWithin(shots, 970, 1080), 0) << text;
}

} // namespace
