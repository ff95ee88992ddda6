// The level runner on the egg ground (level 160) of the committed sample content: the held door falls at its
// seventeenth tap and lets five draugr onto the third road, the first trolley crashes and lets its three
// grunts out by the lower road, four taps left of the second blow it up before its crash, and the eggs count
// on their achievements. One seed gives one trace and one report.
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

// The seventeenth tap on the door; the first trolley's crash (two runs, the wait between them) and its units
// 0.55 s later.
constexpr int kDoorFalls = 510;
constexpr int kCrashUnits = 573;

class EggGroundRunTest : public bqtest::GroundRunTest {
protected:
    EggGroundRunTest() : GroundRunTest("egg ground", "egg_ground.txt") {}
};

TEST_F(EggGroundRunTest, TheDoorLetsTheDeadOutTheTrolleysCrashOrBlowUpAndTheEggsCount)
{
    ValueMap first;
    ASSERT_NO_FATAL_FAILURE(playClean("first", first));
    const std::string text = read("first.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);
    EXPECT_EQ(output().find("no class for the key"), std::string::npos) << output();

    // Five draugr on the third road, 0.15 s apart from the fall.
    const std::vector<int> dead = framesOf(trace, {"unit", "draugr", "path"});
    ASSERT_EQ(dead.size(), 5u) << text;
    EXPECT_EQ(dead.front(), kDoorFalls);
    EXPECT_EQ(dead.back() - dead.front(), 36);
    for (const TraceLine& line : trace) {
        if (line.is({"unit", "draugr", "path"})) {
            EXPECT_EQ(line.words[3].substr(0, 2), "2.") << text;
        }
    }
    EXPECT_EQ(bqtest::achievementProgress(first, "BQ7_ACHIEVEMENT_HODOR"), 1);
    std::map<std::string, ValueMap> alive = bqtest::objectsById(first);
    EXPECT_EQ(alive["door"].at("touch_count").asInt(), 17);
    EXPECT_FALSE(alive["door"].at("touch_enabled").asBool());

    // The second trolley blown up in its wait, the first crashing with its three grunts by the lower road.
    const std::vector<int> second = framesOf(trace, {"object", "trolley", "BQCOTrolley", "trolley_2", "", "", "removed"});
    ASSERT_EQ(second.size(), 1u) << text;
    EXPECT_LT(second.front(), 360) << "before its second run";
    EXPECT_EQ(bqtest::achievementProgress(first, "BQ7_ACHIEVEMENT_DESTROY_MINE_CARTS"), 1) << "the first was never blown up";
    const std::vector<int> firstGone = framesOf(trace, {"object", "trolley", "BQCOTrolley", "trolley_1", "", "", "removed"});
    ASSERT_EQ(firstGone.size(), 1u) << text;
    EXPECT_EQ(firstGone.front(), kCrashUnits) << "its fall ends first: it waits for its units";
    const std::vector<int> grunts = framesOf(trace, {"unit", "grunt", "path"});
    ASSERT_EQ(grunts.size(), 3u) << "no units from the second";
    for (int frame : grunts) EXPECT_EQ(frame, kCrashUnits);

    // The eggs and decorations.
    EXPECT_EQ(bqtest::achievementProgress(first, "BQ7_ACHIEVEMENT_BONEHART"), 3) << "earned 5 s after the third bone";
    EXPECT_EQ(framesOf(trace, {"object", "boneheart_bone", "", "bone_3", "", "", "removed"}),
              std::vector<int>{420});
    EXPECT_EQ(framesOf(trace, {"object", "fx_with_animation", "", "", "512.00,384.00", "top", "created"}).size(), 1u)
        << "the shadow";
    EXPECT_EQ(bqtest::achievementProgress(first, "BQ7_ACHIEVEMENT_DARK_SIDE"), 1);
    EXPECT_EQ(bqtest::achievementProgress(first, "BQ7_ACHIEVEMENT_GROOT"), 1);
    EXPECT_EQ(alive["barbarian"].at("touch_count").asInt(), 3);
    EXPECT_FALSE(alive["barbarian"].at("touch_enabled").asBool());
    EXPECT_EQ(framesOf(trace, {"object", "decal_crater", "", "", "128.00,303.00", "decals", "created"}).size(), 3u);
    EXPECT_EQ(alive["dwarf"].at("touch_count").asInt(), 1);
    EXPECT_EQ(alive["windmill"].at("touch_count").asInt(), 1);
    EXPECT_GT(alive["bears"].at("touch_count").asInt(), 0) << "the eyes were caught";

    ValueMap again;
    ASSERT_NO_FATAL_FAILURE(playClean("again", again));
    EXPECT_EQ(read("again.txt"), text);
    EXPECT_EQ(again, first);
}

} // namespace
