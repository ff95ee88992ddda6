// The level runner on skill ground 6 (level 177) of the committed sample content: lifetimes, auras, small
// passives, shields, main data and extra gold. Imps vanish 8 s after they come and leave wisps behind, the
// knight's shield rises at the script's blast and drops, the veterans heal between the waves and wait a moment
// before they walk to a new rally point, the drummer heals them, the hero keeps its main data's health and
// armour, and the bounty tower's kills show in the gold.
// Without an error, won, and one seed gives one trace and one report.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kStartGold = 500;
// The script's blast on the knight.
constexpr int kBlastFrame = 2520;

using Line = bqtest::TraceLine;
using bqtest::framesOf;

// The healths of one unit type in one "report" of the script.
std::vector<int> healths(const engine::ValueMap& report, const std::string& type)
{
    std::vector<int> found;
    for (const engine::Value& unit : report.at("units").asValueVector()) {
        const engine::ValueMap& entry = unit.asValueMap();
        if (entry.at("type").asString() == type) found.push_back(entry.at("health").asInt());
    }
    return found;
}

class SkillGround6RunTest : public bqtest::GroundRunTest {
protected:
    SkillGround6RunTest() : GroundRunTest("skill ground 6", "skill_ground_6.txt") {}

    int run(const std::string& name) { return GroundRunTest::run(name, {"--frames", "9000"}); }
    std::string trace(const std::string& name) const { return read(name + ".txt"); }

};

TEST_F(SkillGround6RunTest, LifetimesShieldsHealingsAndTheBountyShowInOneRun)
{
    ASSERT_EQ(run("first"), 0) << output();
    const engine::ValueMap report = GroundRunTest::report("first");
    EXPECT_EQ(report.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << output();
    EXPECT_EQ(report.at("outcome").asString(), "victory");
    const std::string text = trace("first");
    const std::vector<Line> lines = bqtest::traceLines(text);

    // Each imp lives 8 s from its arrival, vanishes 0.26 s after its lifetime starts (never killed), and a wisp
    // comes 1 s after that start, long after the imp has gone.
    {
        SCOPED_TRACE("imps");
        const std::vector<int> spawned = framesOf(lines, {"unit", "sample_imp", "path"});
        const std::vector<int> starts = framesOf(lines, {"sample_imp#-1", "lifetime", "start"});
        const std::vector<int> vanished = framesOf(lines, {"sample_imp#-1", "lifetime", "vanish"});
        const std::vector<int> wisps = framesOf(lines, {"unit", "sample_wisp", "path"});
        ASSERT_EQ(spawned.size(), 3u) << text;
        ASSERT_EQ(starts.size(), spawned.size());
        ASSERT_EQ(vanished.size(), spawned.size());
        ASSERT_EQ(wisps.size(), spawned.size());
        for (size_t i = 0; i < spawned.size(); ++i) {
            EXPECT_NEAR(starts[i] - spawned[i], 8 * 60, 2) << i;
            EXPECT_NEAR(vanished[i] - starts[i], 16, 1) << i;
            EXPECT_NEAR(wisps[i] - starts[i], 60, 1) << i;
        }
        EXPECT_TRUE(framesOf(lines, {"unit", "sample_imp", "", "killed"}).empty());
    }

    // The script's blast on the knight, after its 10 s, raises the shield at once; the drain drops it.
    {
        SCOPED_TRACE("knight");
        const std::vector<int> raised = framesOf(lines, {"sample_knight#-1", "shield", "raise"});
        const std::vector<int> dropped = framesOf(lines, {"sample_knight#-1", "shield", "drop"});
        ASSERT_FALSE(raised.empty()) << text;
        EXPECT_EQ(raised.front(), kBlastFrame);
        ASSERT_FALSE(dropped.empty());
        EXPECT_GT(dropped.front(), raised.front());
    }

    // The veterans: hurt at the first report, healed by the second, before the next wave reaches them.
    {
        SCOPED_TRACE("veterans");
        const engine::ValueVector& reports = report.at("unit_reports").asValueVector();
        ASSERT_GE(reports.size(), 2u);
        const std::vector<int> hurt = healths(reports[0].asValueMap(), "sample_veteran");
        const std::vector<int> later = healths(reports[1].asValueMap(), "sample_veteran");
        ASSERT_EQ(hurt.size(), later.size());
        int healed = 0;
        for (size_t i = 0; i < hurt.size(); ++i) {
            EXPECT_GE(later[i], hurt[i]) << i;
            healed += later[i] > hurt[i] ? 1 : 0;
        }
        EXPECT_GT(healed, 0);
        EXPECT_FALSE(framesOf(lines, {"sample_veteran#-1", "regeneration", "heal"}).empty());
        // Sent to a new rally point while they stand, those not sent first wait at most 0.25 s before they walk.
        const std::vector<int> waits = framesOf(lines, {"sample_veteran#-1", "rally_delay", "start"});
        const std::vector<int> walks = framesOf(lines, {"sample_veteran#-1", "rally_delay", "finish"});
        ASSERT_FALSE(waits.empty()) << text;
        ASSERT_EQ(walks.size(), waits.size());
        for (size_t i = 0; i < waits.size(); ++i) {
            EXPECT_GE(waits[i], 2001) << "only the rally move of the script";
            EXPECT_LE(walks[i] - waits[i], 16) << i;
        }
    }

    // The hero's main data at level 1: 10 health and 5 armour over the 400 and 20 of its level, and its speed
    // factor 1.1, at each report (no one reaches it).
    {
        SCOPED_TRACE("main data");
        for (const engine::Value& note : report.at("unit_reports").asValueVector()) {
            int heroes = 0;
            for (const engine::Value& unit : note.asValueMap().at("units").asValueVector()) {
                const engine::ValueMap& entry = unit.asValueMap();
                if (entry.at("type").asString() != "hero_knight") continue;
                ++heroes;
                EXPECT_EQ(entry.at("health").asInt(), 410);
                EXPECT_EQ(entry.at("armor").asInt(), 25);
                EXPECT_FLOAT_EQ(entry.at("speed_factor").asFloat(), 1.1f);
            }
            EXPECT_EQ(heroes, 1);
        }
    }

    // The drummer by the hero plays over it every 2 s.
    const std::vector<int> beats = framesOf(lines, {"sample_drummer_2#-1", "aura", "modifier", "hero_knight"});
    ASSERT_GE(beats.size(), 2u) << text;
    EXPECT_EQ(beats[1] - beats[0], 120);

    // The gold: nothing but the bounty pays on this ground, 2 a kill of the bounty tower's arrows.
    const int bounties = static_cast<int>(framesOf(lines, {"sample_bounty_tower#0", "extra_gold", "gold", "2"}).size());
    EXPECT_GT(bounties, 0) << text;
    EXPECT_EQ(report.at("gold").asInt(), kStartGold + 2 * bounties);

    ASSERT_EQ(run("second"), 0) << output();
    EXPECT_EQ(trace("second"), text);
    EXPECT_EQ(GroundRunTest::report("second"), report);
}

// Arrow towers on the free sites and every wave called early: the veteran who holds the raptor outlasts its
// charms' heals and kills it, and the level comes to its end.
TEST_F(SkillGround6RunTest, TheVeteranHoldingTheRaptorKillsItAndTheLevelEnds)
{
    std::string script;
    for (int holder = 2; holder <= 5; ++holder) {
        script += "1 tower " + std::to_string(holder) + " upgrade_tower arrow_tower_1\n";
    }
    for (int frame = 60; frame < 1000; frame += 200) script += std::to_string(frame) + " call_wave\n";
    ASSERT_EQ(runScript("raptor", _dir.write("raptor_script.txt", script), {"--frames", "20000"}), 0) << output();
    const engine::ValueMap report = GroundRunTest::report("raptor");
    EXPECT_EQ(report.at("errors").asInt(), 0) << output();
    const std::string text = trace("raptor");
    const std::vector<Line> lines = bqtest::traceLines(text);
    EXPECT_EQ(framesOf(lines, {"unit", "sample_raptor", "", "killed"}).size(), 1u) << text;
    EXPECT_EQ(report.at("outcome").asString(), "victory");
    EXPECT_EQ(report.at("enemies_spawned").asInt(), report.at("enemies_killed").asInt() +
                                                        report.at("enemies_escaped").asInt() +
                                                        report.at("enemies_removed").asInt());
}

} // namespace
