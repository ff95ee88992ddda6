// The level runner's enemy counts on levels of the committed sample content: an enemy that an army swap turns
// to the player's side and back is one enemy, and one a cutscene leaves standing when it wins the level is
// counted as removed; at the level's end every enemy spawned is killed, escaped or removed.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bqtest::countLines;
using bqtest::TraceLine;

// killed + escaped + removed = spawned, with each count as many as the trace's lines of it.
void expectCountsAddUp(const engine::ValueMap& report, const std::vector<TraceLine>& lines)
{
    const int spawned = report.at("enemies_spawned").asInt();
    const int killed = report.at("enemies_killed").asInt();
    const int escaped = report.at("enemies_escaped").asInt();
    const int removed = report.at("enemies_removed").asInt();
    EXPECT_EQ(killed + escaped + removed, spawned);
    EXPECT_EQ(spawned, countLines(lines, {"unit", "", "path"}));
    EXPECT_EQ(killed, countLines(lines, {"unit", "", "", "killed"}));
    EXPECT_EQ(escaped, countLines(lines, {"unit", "", "escaped"}));
    EXPECT_EQ(removed, countLines(lines, {"unit", "", "removed"}));
}

class SwappedEnemyRunTest : public bqtest::GroundRunTest {
protected:
    SwappedEnemyRunTest() : GroundRunTest("block ground", "block_ground_swap_back.txt") {}
};

TEST_F(SwappedEnemyRunTest, AnEnemySwappedBackIsCountedOnce)
{
    engine::ValueMap report;
    ASSERT_NO_FATAL_FAILURE(playClean("swap", report));
    const std::string text = read("swap.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);
    ASSERT_EQ(report.at("outcome").asString(), "victory") << text;
    // The level's one witch fought for the player for 5 s from frame 400 and came back: one spawn.
    EXPECT_EQ(bqtest::framesOf(lines, {"unit", "ice_witch", "path"}), std::vector<int>{60}) << text;
    EXPECT_EQ(countLines(lines, {"unit", "ice_witch", "escaped"}), 1);
    // The grunts walk out through the road's end: escaped, not removed.
    EXPECT_GT(report.at("enemies_escaped").asInt(), 0);
    EXPECT_EQ(report.at("enemies_removed").asInt(), 0) << text;
    expectCountsAddUp(report, lines);
}

class CagedFigureRunTest : public bqtest::GroundRunTest {
protected:
    CagedFigureRunTest() : GroundRunTest("tavern ground", "tavern_ground_won.txt") {}
};

TEST_F(CagedFigureRunTest, TheFigureCagedAtTheWinIsRemovedAndTheCountsAddUp)
{
    engine::ValueMap report;
    ASSERT_NO_FATAL_FAILURE(playClean("won", report));
    const std::string text = read("won.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);
    ASSERT_EQ(report.at("outcome").asString(), "victory") << text;
    // The defeated figure, an enemy made by the fighter's death, stands caged when its ending wins the level.
    const std::vector<int> victory = bqtest::framesOf(lines, {"lightseeker_defeat#-1", "lightseeker_cutscene_end",
                                                               "victory"});
    ASSERT_EQ(victory.size(), 1u) << text;
    EXPECT_EQ(bqtest::framesOf(lines, {"unit", "lightseeker_defeat", "removed"}), std::vector<int>{victory[0]});
    EXPECT_EQ(report.at("enemies_removed").asInt(), 1);
    EXPECT_EQ(report.at("enemies_escaped").asInt(), 0);
    expectCountsAddUp(report, lines);
}

} // namespace
