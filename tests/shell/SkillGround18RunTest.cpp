// The level runner on skill ground 18 (level 142) of the committed sample content: the house toad sleeps
// through the first wave and eats from the second; the mines on the road blow up under the first enemies; the
// three tapped sheep make their farmer curse twice and turn into an angry farmer who walks the road; the forge's
// fire goes out on its third tap; the thief drops its coins and vanishes; the ghoul eats the frozen. One seed
// gives one trace and one report.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bqtest::countLines;
using bqtest::framesOf;
using bqtest::TraceLine;

class SkillGround18RunTest : public bqtest::GroundRunTest {
protected:
    SkillGround18RunTest() : GroundRunTest("skill ground 18", "skill_ground_18.txt") {}
};

TEST_F(SkillGround18RunTest, TheToadWakesTheSheepMakeAFarmerAngryAndTheMinesGoOff)
{
    engine::ValueMap first;
    ASSERT_NO_FATAL_FAILURE(playClean("first", first));
    EXPECT_EQ(first.at("waves_launched").asInt(), 2);
    EXPECT_EQ(first.at("outcome").asString(), "victory");
    const std::string text = read("first.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);
    const std::vector<int> waves = framesOf(trace, {"wave", "2", "launched"});
    ASSERT_EQ(waves.size(), 1u) << text;

    // The toad sleeps through the first wave, whose grunts pass its pond, and wakes as the second starts; only
    // then does it eat.
    {
        SCOPED_TRACE("toad");
        EXPECT_EQ(framesOf(trace, {"sample_toad#-1", "house_toad_controller", "wake"}), waves) << text;
        EXPECT_EQ(framesOf(trace, {"sample_toad#-1", "anim_wake_up", "start"}), waves);
        const std::vector<int> eaten = framesOf(trace, {"sample_toad#-1", "house_toad_eat", "ate"});
        ASSERT_FALSE(eaten.empty()) << text;
        EXPECT_GT(eaten.front(), waves.front());
        EXPECT_TRUE(framesOf(trace, {"sample_toad#-1", "house_toad_eat", "start"}).front() > waves.front());
        // Never more than two a gulp.
        for (int frame : framesOf(trace, {"sample_toad#-1", "house_toad_eat", "action"})) {
            EXPECT_LE(bqtest::countWithin(eaten, frame, frame), 2) << frame;
        }
    }

    // The sheep: each dies on its second to fourth tap; the first two make the farmer curse, the third turns him
    // into the angry farmer, who walks the lower road.
    {
        SCOPED_TRACE("farmer");
        const std::vector<int> deaths = framesOf(trace, {"sample_sheep#-1", "destroy_on_touch", "destroyed"});
        ASSERT_EQ(deaths.size(), 3u) << text;
        for (const TraceLine& line : trace) {
            if (!line.is({"sample_sheep#-1", "destroy_on_touch", "touch"}) || line.words.size() < 4) continue;
            EXPECT_LE(std::atoi(line.words[3].c_str()), 4) << "counted past its death";
        }
        EXPECT_EQ(framesOf(trace, {"sample_farmer#-1", "farmer_joe", "curse"}),
                  (std::vector<int>{deaths[0], deaths[1]}));
        EXPECT_EQ(framesOf(trace, {"sample_farmer#-1", "farmer_joe", "transform"}), (std::vector<int>{deaths[2]}));
        const std::vector<int> became = framesOf(trace, {"sample_farmer#-1", "farmer_joe", "became", "sample_angry_farmer"});
        ASSERT_EQ(became.size(), 1u);
        EXPECT_GT(became.front(), deaths[2]) << "after the transformation's animation";
        EXPECT_EQ(framesOf(trace, {"unit", "sample_angry_farmer", "path", "0.1"}), became) << "on the lower road";
    }

    // The mines: each goes off once, under the first enemy that steps on it, hitting it.
    {
        SCOPED_TRACE("mines");
        const std::vector<int> armed = framesOf(trace, {"sample_mine#-1", "explode_on_proximity", "armed"});
        EXPECT_EQ(armed.size(), 3u);
        const std::vector<int> exploded = framesOf(trace, {"sample_mine#-1", "explode_on_proximity", "exploded"});
        ASSERT_FALSE(exploded.empty()) << text;
        EXPECT_LE(exploded.size(), 3u);
        EXPECT_EQ(framesOf(trace, {"sample_mine#-1", "explode_on_proximity", "triggered", "grunt"}), exploded);
        for (int frame : exploded) {
            EXPECT_GE(bqtest::countWithin(framesOf(trace, {"sample_mine#-1", "explode_on_proximity", "blast"}), frame, frame), 1)
                << frame;
        }
    }

    // The forge's fire flickers at the first two taps and goes out at the third.
    {
        SCOPED_TRACE("forge");
        EXPECT_EQ(countLines(trace, {"sample_forge#3", "blacksmith_fire", "flicker"}), 2) << text;
        const std::vector<int> out = framesOf(trace, {"sample_forge#3", "blacksmith_fire", "out"});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_GT(out.front(), framesOf(trace, {"sample_forge#3", "blacksmith_fire", "flicker"}).back());
        EXPECT_EQ(countLines(trace, {"sample_forge#3", "blacksmith_fire", "in"}), 0);
    }

    // The thief drops three times 5 gold, then vanishes; the ghoul eats frozen enemies by the upper road.
    {
        SCOPED_TRACE("thief and ghoul");
        EXPECT_EQ(countLines(trace, {"sample_goblin_thief#-1", "steal_gold", "gold", "5"}), 3) << text;
        const std::vector<int> leaves = framesOf(trace, {"sample_goblin_thief#-1", "steal_gold", "leave"});
        ASSERT_EQ(leaves.size(), 1u);
        EXPECT_GT(leaves.front(), framesOf(trace, {"sample_goblin_thief#-1", "steal_gold", "gold"}).back());
        const std::vector<int> bites = framesOf(trace, {"sample_ghoul_eater#-1", "devour", "devoured"});
        ASSERT_FALSE(bites.empty()) << text;
        EXPECT_EQ(countLines(trace, {"sample_ghoul_eater#-1", "devour", "stalk"}),
                  static_cast<int>(bites.size()) + countLines(trace, {"sample_ghoul_eater#-1", "devour", "lost"}));
    }

    // The same seed and script: the same trace and report.
    ASSERT_EQ(run("again"), 0) << output();
    EXPECT_EQ(read("again.txt"), text);
    EXPECT_EQ(engine::Value(report("again")), engine::Value(first));
}

} // namespace
