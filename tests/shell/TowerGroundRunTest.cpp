// The level runner on the tower ground (level 122) of the committed sample content: the witch sisters switching
// powers, the swamp monster sent onto the road, the blazing watcher's beam charging step by step and the
// purchases of the two upgrades the towers sell for their skills, and the spear throwers' boomerang thrown on
// every cooldown. Without an error or a refused command, won, and one seed gives one trace and one report.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What the script does when.
constexpr int kMonsterSent = 120;
constexpr int kViolet = 600;
constexpr int kGreen = 1200;
constexpr int kVioletAgain = 2700;
const char* const kWatcher = "dark_army_blazing_watcher_level1#2";

using bqtest::TraceLine;

using bqtest::framesOf;

using bqtest::countWithin;

class TowerGroundRunTest : public bqtest::GroundRunTest {
protected:
    TowerGroundRunTest() : GroundRunTest("122", "tower_ground.txt") {}
};

TEST_F(TowerGroundRunTest, TheTowersSwitchPowersChargeTheirBeamAndSellTheirUpgrades)
{
    engine::ValueMap report;
    ASSERT_NO_FATAL_FAILURE(playClean("first", report));
    EXPECT_EQ(report.at("outcome").asString(), "victory");
    const std::string text = read("first.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);

    // The sisters shoot green, violet from the first switch, green again from the second.
    const std::vector<int> green = framesOf(lines, {"sample_witch_sister#-1", "range_unit_green", "action"});
    const std::vector<int> violet = framesOf(lines, {"sample_witch_sister#-1", "range_unit_violet", "action"});
    EXPECT_GT(countWithin(green, 0, kViolet), 0) << text;
    EXPECT_GT(countWithin(violet, kViolet + 1, kGreen), 0) << text;
    EXPECT_EQ(countWithin(violet, 0, kViolet), 0);
    EXPECT_EQ(countWithin(green, kViolet + 1, kGreen), 0);
    EXPECT_EQ(countWithin(violet, kGreen + 1, kVioletAgain), 0);

    // The monster fights only once it has been sent out.
    const std::vector<int> bites = framesOf(lines, {"sample_swamp_monster#-1", "melee", "action"});
    EXPECT_GT(bites.size(), 0u) << text;
    EXPECT_EQ(countWithin(bites, 0, kMonsterSent), 0);

    // The watcher's beam charges a level a second: every step after the first follows the one before it by
    // one second, within the same lock.
    const std::vector<int> locks = framesOf(lines, {kWatcher, "range_locked", "start"});
    ASSERT_FALSE(locks.empty()) << text;
    int steps = 0;
    for (int level = 2; level <= 5; ++level) {
        const std::vector<int> at = framesOf(lines, {kWatcher, "range_locked", "charge", std::to_string(level)});
        steps += static_cast<int>(at.size());
        if (level == 2) continue;
        const std::vector<int> before = framesOf(lines, {kWatcher, "range_locked", "charge", std::to_string(level - 1)});
        for (int frame : at) {
            EXPECT_EQ(countWithin(before, frame - 61, frame - 59), 1) << "charge " << level << " at " << frame;
        }
    }
    EXPECT_GT(steps, 0) << text;
    // Every lock but one still under way at the end closes.
    EXPECT_GE(framesOf(lines, {kWatcher, "range_locked", "finish"}).size() + 1, locks.size());

    // The spear throwers' tower throws its great boomerang on its 4 s cooldown: every throw ends with its
    // animation, and the next follows, not one throw for the tower's life.
    const char* const spears = "warmongers_archer_spear_throwers#3";
    const std::vector<int> throws = framesOf(lines, {spears, "forward_big_boomerang", "start"});
    const std::vector<int> thrown = framesOf(lines, {spears, "forward_big_boomerang", "finish"});
    ASSERT_GE(throws.size(), 4u) << text;
    EXPECT_GE(thrown.size() + 1, throws.size());
    for (std::size_t i = 1; i < throws.size(); ++i) {
        EXPECT_GE(throws[i] - throws[i - 1], 4 * 60) << "its cooldown between throws " << i;
        EXPECT_EQ(countWithin(thrown, throws[i - 1], throws[i]), 1) << "the throw before ended " << i;
    }

    ASSERT_EQ(run("second"), 0) << output();
    EXPECT_EQ(read("second.txt"), text);
    EXPECT_EQ(GroundRunTest::report("second"), report);
}

} // namespace
