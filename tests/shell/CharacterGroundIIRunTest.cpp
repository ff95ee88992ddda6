// The level runner on the character ground II (level 184) of the committed sample content: two armadillos
// rolled up together earn their achievement, olaf dies at his second accepted tap, the infiltrated penguin
// counts, bilbo is caught in one of his visits, the hypnotoad stuns the grunts but not the hero, not-my-tempo
// plays after three curses, the slender man comes after the last paper and leaves at the second tap, and the
// master is gone after three. One seed gives one trace and one report.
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

// The last paper's tap and its pick-up (8 frames of 0.033 s).
constexpr int kLastPaper = 740;
constexpr int kLastPaperTaken = kLastPaper + 16;

class CharacterGroundIIRunTest : public bqtest::GroundRunTest {
protected:
    CharacterGroundIIRunTest() : GroundRunTest("character ground II", "character_ground_2.txt") {}

    static std::map<std::string, ValueMap> objects(const ValueMap& report)
    {
        std::map<std::string, ValueMap> found;
        for (const Value& entry : report.at("level_objects").asValueVector()) {
            const ValueMap& map = entry.asValueMap();
            const Value& id = bqtest::at(map, "id");
            if (id.getType() == Value::Type::STRING) found[id.asString()] = map;
        }
        return found;
    }
};

TEST_F(CharacterGroundIIRunTest, EachCharacterPlaysItsSceneAndCountsOnItsAchievement)
{
    ValueMap first;
    ASSERT_NO_FATAL_FAILURE(playClean("first", first));
    const std::string text = read("first.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);
    EXPECT_EQ(output().find("no class for the key"), std::string::npos) << output();
    std::map<std::string, ValueMap> alive = objects(first);

    const ValueMap expected{{"BQ7_ACHIEVEMENT_GLYPTODON", Value(2)},      {"BQ7_ACHIEVEMENT_OLAF", Value(1)},
                            {"BQ7_ACHIEVEMENT_MADAGASCAR", Value(1)},     {"BQ7_ACHIEVEMENT_FEELS_GOOD_TO_BE_BACK", Value(1)},
                            {"BQ7_ACHIEVEMENT_HYPNOTOAD", Value(1)},      {"BQ7_ACHIEVEMENT_HORN", Value(1)},
                            {"BQ7_ACHIEVEMENT_SLENDERMAN", Value(1)},     {"BQ7_ACHIEVEMENT_SHAOLIN_MASTER", Value(1)}};
    EXPECT_EQ(bqtest::at(first, "achievements").asValueMap(), expected)
        << "the armadillos' steps back after both were up change nothing";

    EXPECT_EQ(alive["olaf"].at("touch_count").asInt(), 2) << "the tap during his turn and the one after his death";
    EXPECT_FALSE(alive["penguin_3"].at("touch_enabled").asBool()) << "the infiltrated penguin is deaf";
    EXPECT_EQ(alive["bilbo"].at("touch_count").asInt(), 1) << "45 taps, one taken";
    EXPECT_EQ(alive["not_my_tempo"].at("touch_count").asInt(), 4);

    // The toad's stun on every grunt, not on the hero.
    const Value& reports = bqtest::at(first, "unit_reports");
    ASSERT_EQ(reports.asValueVector().size(), 1u);
    int stunned = 0;
    for (const Value& unit : reports.asValueVector().at(0).asValueMap().at("units").asValueVector()) {
        const ValueMap& entry = unit.asValueMap();
        const bool hasStun = !entry.at("modifiers").asValueVector().empty() &&
                             entry.at("modifiers").asValueVector().at(0).asString() == "toad_stun";
        EXPECT_EQ(hasStun, entry.at("army").asInt() == 0) << entry.at("type").asString();
        stunned += hasStun;
    }
    EXPECT_GT(stunned, 0);
    EXPECT_EQ(framesOf(trace, {"object", "hypnotoad", "BQCOHypnotoad", "", "", "", "removed"}).size(), 1u) << text;

    EXPECT_EQ(framesOf(trace, {"object", "slender_paper", "", "", "", "", "removed"}).size(), 3u);
    EXPECT_EQ(framesOf(trace, {"object", "slender_man", "BQCOSlenderMan", "", "", "", "created"}),
              std::vector<int>{kLastPaperTaken}) << "when the last pick-up ends";
    const std::vector<int> gone = framesOf(trace, {"object", "slender_man", "BQCOSlenderMan", "", "", "", "removed"});
    ASSERT_EQ(gone.size(), 1u) << text;
    EXPECT_GT(gone[0], 830) << "after the second tap";

    EXPECT_EQ(framesOf(trace, {"object", "shaolin_master", "BQCOShaolinMaster", "", "", "", "removed"}).size(), 1u)
        << text;
    EXPECT_EQ(alive.count("shaolin_master"), 0u);

    ValueMap again;
    ASSERT_NO_FATAL_FAILURE(playClean("again", again));
    EXPECT_EQ(read("again.txt"), text);
    EXPECT_EQ(again, first);
}

} // namespace
