// The level runner on the character ground (level 163) of the committed sample content: taps where the level
// puts each easter-egg character play its scene: the gill man attacks and leaves, the seal dives, kermit drinks
// three times, the dog turns into the thing and dies, the three launchers fire rockets trailing smoke and the
// last counts the level, and gollum takes his ring and goes into the lava. One seed gives one trace and one
// report.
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

// The third launcher's tap and the end of its "run" (20 frames of 0.033 s).
constexpr int kLastLaunch = 820;

class CharacterGroundRunTest : public bqtest::GroundRunTest {
protected:
    CharacterGroundRunTest() : GroundRunTest("character ground", "character_ground.txt") {}
};

TEST_F(CharacterGroundRunTest, EachCharacterPlaysItsSceneAndTheFireworksCountTheLevel)
{
    ValueMap first;
    ASSERT_NO_FATAL_FAILURE(playClean("first", first));
    const std::string text = read("first.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);
    EXPECT_EQ(output().find("no class for the key"), std::string::npos) << output();
    std::map<std::string, ValueMap> alive = bqtest::objectsById(first);

    EXPECT_EQ(bqtest::achievementProgress(first, "BQ7_ACHIEVEMENT_THE_GILLMAN"), 1);
    EXPECT_EQ(framesOf(trace, {"object", "gill_man", "BQCOGillMan", "gill_man", "", "", "removed"}),
              std::vector<int>{220}) << "after its attack, 30 frames on from the third tap";
    EXPECT_EQ(alive.count("gill_man"), 0u);

    ASSERT_EQ(alive.count("seal"), 1u);
    EXPECT_GT(alive["seal"].at("touch_count").asInt(), 1) << "sent in, out again, sent in again";

    EXPECT_EQ(alive["kermit"].at("touch_count").asInt(), 3);
    EXPECT_EQ(bqtest::achievementProgress(first, "BQ7_ACHIEVEMENT_KERMIT"), 2) << "three drinks, capped at the two it needs";

    EXPECT_EQ(bqtest::achievementProgress(first, "BQ7_ACHIEVEMENT_THE_THING"), 1);
    EXPECT_EQ(framesOf(trace, {"object", "the_thing", "BQCOTheThing", "", "", "", "removed"}).size(), 1u) << text;

    for (const char* id : {"fireworks_1", "fireworks_2", "fireworks_3"}) {
        ASSERT_EQ(alive.count(id), 1u) << id;
        EXPECT_EQ(alive[id].at("touch_count").asInt(), 1) << id;
        EXPECT_FALSE(alive[id].at("touch_enabled").asBool()) << id;
    }
    EXPECT_EQ(bqtest::achievementProgress(first, "BQ7_ACHIEVEMENT_HAPPY_NEW_YEAR"), 1);
    // Rockets are no level objects: their smoke is, on the top layer, from 0.1 s after the first launch.
    const std::vector<int> smoke = framesOf(trace, {"object", "smoke", "BQCOSmoke", "", "", "top", "created"});
    EXPECT_GE(smoke.size(), 3u * 5u * 15u) << "fifteen or more puffs from each of fifteen rockets";
    ASSERT_FALSE(smoke.empty());
    EXPECT_NEAR(smoke.front(), 700 + 40 + 6, 1) << "a rocket 0.666 s after the tap, its first puff 0.1 s on";
    EXPECT_GT(smoke.back(), kLastLaunch + 40);

    EXPECT_EQ(bqtest::achievementProgress(first, "BQ7_ACHIEVEMENT_GOLLUM"), 1);
    EXPECT_EQ(framesOf(trace, {"object", "gollum", "BQCOTouchGollum", "", "", "", "removed"}).size(), 1u) << text;

    ValueMap again;
    ASSERT_NO_FATAL_FAILURE(playClean("again", again));
    EXPECT_EQ(read("again.txt"), text);
    EXPECT_EQ(again, first);
}

} // namespace
