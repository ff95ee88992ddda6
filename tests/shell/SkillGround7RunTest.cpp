// The level runner on skill ground 7 (level 131) of the committed sample content: the frost tower's casts, the
// archer tower's bought fire arrows taking over from its plain ones and its marking archer, the extinction
// tower, the warmonger's special shot between its archers' own, the furnace's burns between its ordinary
// strikes, and the totem's curse and traps. Without an error, won, and one seed gives one trace and one report.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// The script buys the fire arrows at this frame.
constexpr int kPurchaseFrame = 1500;

using bqtest::TraceLine;
using bqtest::framesOf;

using bqtest::countWithin;

class SkillGround7RunTest : public bqtest::GroundRunTest {
protected:
    SkillGround7RunTest() : GroundRunTest("131", "skill_ground_7.txt") {}
};

TEST_F(SkillGround7RunTest, EachTowersSkillActsAndTheSpecialsAndBurnsEnd)
{
    engine::ValueMap report;
    ASSERT_NO_FATAL_FAILURE(playClean("first", report));
    EXPECT_EQ(report.at("outcome").asString(), "victory");
    const std::string text = read("first.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);

    // Every skill of every tower acts.
    const std::map<std::string, std::vector<std::string>> skills{
        {"sample_frost_tower#2", {"frost_cast"}},
        {"sample_archer_2#4", {"range_basic", "range_upgraded", "marking"}},
        {"sample_extinction_tower#5", {"extinction"}},
        {"sample_warmonger#3", {"warmonger_special"}},
        {"sample_warmonger_archer#-1", {"archer_shot"}},
        {"sample_furnace#1", {"range_damage", "burning_fuel"}},
        {"sample_totem#0", {"totem_curse", "totem_trap"}},
    };
    for (const auto& owner : skills) {
        for (const std::string& id : owner.second) {
            EXPECT_GT(bqtest::countLines(lines, {owner.first, id, "action"}), 0) << owner.first << " " << id << "\n" << text;
        }
    }

    // The frost tower poisons grunts, never the warded ones; the marking archer and the totem modify too.
    EXPECT_GT(bqtest::countLines(lines, {"sample_frost_tower#2", "frost_cast", "modifier", "grunt"}), 0);
    EXPECT_EQ(bqtest::countLines(lines, {"sample_frost_tower#2", "frost_cast", "modifier", "warded_grunt"}), 0);
    EXPECT_GT(bqtest::countLines(lines, {"sample_archer_2#4", "marking", "modifier"}), 0);
    EXPECT_GT(bqtest::countLines(lines, {"sample_totem#0", "totem_trap", "placed", "sample_trap"}), 0);
    // The curse reaches at most three units at a time.
    std::map<int, int> cursedAt;
    for (int frame : framesOf(lines, {"sample_totem#0", "totem_curse", "modifier"})) ++cursedAt[frame];
    for (const auto& entry : cursedAt) EXPECT_LE(entry.second, 3) << entry.first;

    // The bought fire arrows take over: the plain arrows only before the purchase, the fire ones only after.
    const std::vector<int> plain = framesOf(lines, {"sample_archer_2#4", "range_basic", "start"});
    const std::vector<int> fire = framesOf(lines, {"sample_archer_2#4", "range_upgraded", "start"});
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(fire.empty());
    EXPECT_LE(plain.back(), kPurchaseFrame);
    EXPECT_GT(fire.front(), kPurchaseFrame);

    // The warmonger's special always ends, and its archers shoot only outside it, and again after it.
    const std::vector<int> specials = framesOf(lines, {"sample_warmonger#3", "warmonger_special", "start"});
    const std::vector<int> ends = framesOf(lines, {"sample_warmonger#3", "warmonger_special", "finish"});
    const std::vector<int> archerShots = framesOf(lines, {"sample_warmonger_archer#-1", "archer_shot", "start"});
    ASSERT_GE(specials.size(), 2u) << text;
    ASSERT_EQ(ends.size(), specials.size());
    for (size_t i = 0; i < specials.size(); ++i) {
        EXPECT_LT(specials[i], ends[i]);
        if (i + 1 < specials.size()) {
            EXPECT_LT(ends[i], specials[i + 1]);
        }
        EXPECT_EQ(countWithin(archerShots, specials[i], ends[i]), 0) << "archers held during special " << i;
    }
    EXPECT_GT(countWithin(archerShots, ends.front() + 1, specials[1]), 0) << "the archers shoot again after the special";

    // Each burn ends; the ordinary strike waits while it burns and strikes between the burns.
    const std::vector<int> burns = framesOf(lines, {"sample_furnace#1", "burning_fuel", "start"});
    const std::vector<int> burnt = framesOf(lines, {"sample_furnace#1", "burning_fuel", "finish"});
    const std::vector<int> ordinary = framesOf(lines, {"sample_furnace#1", "range_damage", "start"});
    ASSERT_FALSE(burns.empty());
    ASSERT_EQ(burnt.size(), burns.size());
    for (size_t i = 0; i < burns.size(); ++i) {
        // The intro, then 6 s of burning (or the strike under way at its end).
        EXPECT_GE(burnt[i] - burns[i], 6 * 60) << i;
        EXPECT_LE(burnt[i] - burns[i], 8 * 60) << i;
        EXPECT_EQ(countWithin(ordinary, burns[i], burnt[i]), 0) << i;
    }

    ASSERT_EQ(run("second"), 0) << output();
    EXPECT_EQ(read("second.txt"), text);
    EXPECT_EQ(GroundRunTest::report("second"), report);
}

} // namespace
