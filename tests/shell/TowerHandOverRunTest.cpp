// The level runner on towers that hand what they hold to the tower an upgrade puts in their place, on levels of
// the committed sample content: the temple's bought monks go on to the next temple, and the swamp monster out on
// the road goes on fighting for the second level, heals back in its holder.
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

class TempleMonksRunTest : public bqtest::GroundRunTest {
protected:
    TempleMonksRunTest() : GroundRunTest("skill ground 8", "skill_ground_8_temple_upgrade.txt") {}
};

TEST_F(TempleMonksRunTest, TheMonksBoughtGoOnToTheUpgradedTemple)
{
    engine::ValueMap report;
    ASSERT_NO_FATAL_FAILURE(playClean("upgrade", report));
    const std::string text = read("upgrade.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);
    EXPECT_EQ(countLines(lines, {"shaolin_temple_level1#0", "shaolin_monks", "monk", "sample_monk"}), 2) << text;
    // The upgrade at frame 300 takes both monks into the new temple at once; its building ends a while later.
    EXPECT_EQ(framesOf(lines, {"shaolin_temple_level2#0", "shaolin_monks", "monk", "sample_monk"}),
              (std::vector<int>{300, 300}))
        << text;
    const std::vector<int> built = framesOf(lines, {"shaolin_temple_level2#0", "build", "finish"});
    ASSERT_EQ(built.size(), 1u) << text;
    // The monks of the new temple strike as the old ones did.
    const std::vector<int> attacks = framesOf(lines, {"sample_monk#-1", "shaolin_move_to_target", "start"});
    EXPECT_GE(bqtest::countWithin(attacks, built[0], report.at("end_frame").asInt()), 5) << text;
    EXPECT_GT(countLines(lines, {"sample_monk#-1", "shaolin_move_to_target", "hit"}), 0) << text;
}

class SwampMonsterRunTest : public bqtest::GroundRunTest {
protected:
    SwampMonsterRunTest() : GroundRunTest("tower ground", "tower_ground_swamp_upgrade.txt") {}
};

// The monster's health and place at each report line of the script.
struct Seen {
    int frame;
    int health;
    float x;
    float y;
};

std::vector<Seen> monsterReports(const engine::ValueMap& report, const std::string& type)
{
    std::vector<Seen> seen;
    for (const engine::Value& entry : report.at("unit_reports").asValueVector()) {
        for (const engine::Value& unit : entry.asValueMap().at("units").asValueVector()) {
            const engine::ValueMap& fields = unit.asValueMap();
            if (fields.at("type").asString() != type) continue;
            seen.push_back({entry.asValueMap().at("frame").asInt(), fields.at("health").asInt(),
                            fields.at("x").asFloat(), fields.at("y").asFloat()});
        }
    }
    return seen;
}

TEST_F(SwampMonsterRunTest, TheUpgradeHandsTheMonsterOverOnTheRoadAndItHealsInItsHolder)
{
    engine::ValueMap report;
    ASSERT_NO_FATAL_FAILURE(playClean("swamp", report));
    const std::string text = read("swamp.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);
    const char* const kMonster = "sample_swamp_monster_2#-1";

    // Upgraded at frame 400 with its monster out: the second level's monster meets the wave on the road.
    const std::vector<int> blows = framesOf(lines, {kMonster, "melee", "action"});
    ASSERT_FALSE(blows.empty()) << text;
    EXPECT_GT(blows.front(), 400);

    // Wounded and called back at frame 1600, it heals every second in the holder, which stands 40 points from
    // its rally point on the road.
    const std::vector<Seen> seen = monsterReports(report, "sample_swamp_monster_2");
    ASSERT_EQ(seen.size(), 4u) << text;
    EXPECT_EQ(seen[0].frame, 1599);
    EXPECT_LT(seen[0].health, 340) << "wounded on the road";
    for (std::size_t k = 1; k < seen.size(); ++k) {
        SCOPED_TRACE(seen[k].frame);
        EXPECT_FLOAT_EQ(seen[k].y, seen[0].y + 40.0f) << "in its holder";
        EXPECT_GT(seen[k].health, seen[k - 1].health);
    }
    const std::vector<int> heals = framesOf(lines, {kMonster, "regeneration", "heal"});
    EXPECT_GE(bqtest::countWithin(heals, 1700, 1900), 3) << text;
}

} // namespace
