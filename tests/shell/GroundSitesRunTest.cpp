// The level runner on what the sample grounds' build sites and their towers offer when played other than by the
// grounds' own fixtures: every site of the temple ground, of skill ground 8, of the swamp ground and of skill
// ground 4 reaches a road the enemies walk, the caravan's pack is paid once, and skill ground 12's saboteurs leave
// empty sites alone while its executioners' kills leave no empty object behind.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using bqtest::countLines;
using bqtest::framesOf;
using bqtest::TraceLine;

// The player's gold at each report line, by frame.
std::map<int, int> goldReported(const engine::ValueMap& report)
{
    std::map<int, int> gold;
    for (const engine::Value& entry : report.at("unit_reports").asValueVector()) {
        const engine::ValueMap& fields = entry.asValueMap();
        gold[fields.at("frame").asInt()] = fields.at("gold").asInt();
    }
    return gold;
}

class CaravanRunTest : public bqtest::GroundRunTest {
protected:
    CaravanRunTest() : GroundRunTest("skill ground 15", "skill_ground_15_caravan.txt") {}
};

TEST_F(CaravanRunTest, APackIsPaidOnceWhenTheWagonUnloads)
{
    engine::ValueMap report;
    ASSERT_NO_FATAL_FAILURE(playClean("caravan", report));
    const std::vector<TraceLine> lines = bqtest::traceLines(read("caravan.txt"));
    ASSERT_EQ(framesOf(lines, {"sample_caravan_tower#3", "spawn_pack", "pack"}), std::vector<int>{200});
    const std::vector<int> unloaded =
        framesOf(lines, {"object", "caravan_spawner", "BQCOTowerCaravanSpawner", "caravan_confirm", "400.00,220.00"});
    ASSERT_FALSE(unloaded.empty()) << "the wagon came to the tapped road";
    const std::map<int, int> gold = goldReported(report);
    ASSERT_EQ(gold.size(), 3u);
    EXPECT_EQ(gold.at(210), gold.at(100)) << "the menu only offers the pack";
    EXPECT_EQ(gold.at(400), gold.at(100) - 150) << "the wagon charges its price as it unloads";
    EXPECT_EQ(report.at("gold").asInt(), gold.at(400));
}

class TempleSiteRunTest : public bqtest::GroundRunTest {
protected:
    TempleSiteRunTest() : GroundRunTest("temple ground", "temple_ground_holder_2.txt") {}
};

TEST_F(TempleSiteRunTest, TheTempleAboveTheRoadRalliesItsFootmenOntoIt)
{
    engine::ValueMap report;
    ASSERT_NO_FATAL_FAILURE(playClean("site", report));
    const std::string text = read("site.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);
    EXPECT_GE(countLines(lines, {"footman#-1", "melee", "action"}), 5) << text;
    EXPECT_GT(report.at("enemies_killed").asInt(), 0);
}

class FarSitesRunTest : public bqtest::GroundRunTest {
protected:
    FarSitesRunTest() : GroundRunTest("skill ground 8", "skill_ground_8_far_sites.txt") {}
};

TEST_F(FarSitesRunTest, MonksFromTheFarthestSiteAndTheNestByTheRoadReachTheWalkers)
{
    engine::ValueMap report;
    ASSERT_NO_FATAL_FAILURE(playClean("far", report));
    const std::string text = read("far.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);
    EXPECT_EQ(countLines(lines, {"shaolin_temple_level1#3", "shaolin_monks", "monk", "sample_monk"}), 1) << text;
    EXPECT_GE(countLines(lines, {"sample_monk#-1", "shaolin_move_to_target", "hit"}), 3) << text;
    EXPECT_GE(countLines(lines, {"spider_nest_1#0", "spider_nest", "hatch"}), 1) << text;
}

class SaboteursRunTest : public bqtest::GroundRunTest {
protected:
    SaboteursRunTest() : GroundRunTest("skill ground 12", "skill_ground_12_saboteurs.txt") {}
};

TEST_F(SaboteursRunTest, SaboteursStunBuiltTowersOnlyAndExecutionsLeaveNoEmptyObject)
{
    engine::ValueMap report;
    ASSERT_NO_FATAL_FAILURE(playClean("sabotage", report));
    const std::string text = read("sabotage.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);

    // Each stun names the tower it lands on: the arrow tower or the executioners' post, never a site.
    int stuns = 0;
    for (const TraceLine& line : lines) {
        if (!line.is({"sample_saboteur#-1", "tower_modifier", "tower"}) || line.words.size() < 4) continue;
        ++stuns;
        EXPECT_TRUE(line.words[3] == "arrow_tower_1" || line.words[3] == "sample_execution_post") << line.words[3];
    }
    EXPECT_GE(stuns, 2) << text;
    for (const engine::Value& entry : report.at("unit_reports").asValueVector()) {
        for (const engine::Value& tower : entry.asValueMap().at("towers").asValueVector()) {
            const engine::ValueMap& fields = tower.asValueMap();
            if (fields.at("type").asString() != "sample_skill_12_holder") continue;
            EXPECT_TRUE(fields.at("modifiers").asValueVector().empty()) << "site " << fields.at("holder").asInt();
        }
    }

    // An executioner's kill blows its victim up with the units' default burst, the small explosion, and no object
    // without a kind stays behind.
    EXPECT_GT(countLines(lines, {"sample_executioner#-1", "melee_instakill", "instakill"}), 0) << text;
    int bursts = 0;
    for (const TraceLine& line : lines) {
        bursts += line.is({"object", "fx_unit_explode_small"}) && line.words.back() == "created" ? 1 : 0;
    }
    EXPECT_GT(bursts, 0) << text;
    const std::string out = output();
    EXPECT_EQ(out.find("names no kind"), std::string::npos) << out;
    for (const engine::Value& object : report.at("level_objects").asValueVector()) {
        EXPECT_FALSE(object.asValueMap().at("key").asString().empty()) << object.asValueMap().at("class").asString();
    }
}

// Arrow towers on some of a ground's free build sites, the waves called: each tower shoots, the boss (or the kind
// of enemy) that walks past them is hit, and the level ends with every enemy accounted for. A case's sites are
// those the enemies reach alive: towers nearer the road's start kill them before the others' reach.
struct SitesCase {
    const char* name;
    const char* level;
    std::vector<int> sites;
    // After the level's introduction, if it has one.
    int buildFrame;
    std::vector<int> calls;
    const char* struck;
};

void PrintTo(const SitesCase& tried, std::ostream* out)
{
    *out << tried.name;
}

class EverySiteRunTest : public bqtest::GroundRunTest, public ::testing::WithParamInterface<SitesCase> {
protected:
    EverySiteRunTest() : GroundRunTest(GetParam().level, "") {}
};

TEST_P(EverySiteRunTest, ArrowTowersOnTheSitesShootAtWhatWalksPast)
{
    const SitesCase& tried = GetParam();
    std::string script;
    for (int site : tried.sites) {
        script += std::to_string(tried.buildFrame) + " tower " + std::to_string(site) +
                  " upgrade_tower arrow_tower_1\n";
    }
    for (int frame : tried.calls) script += std::to_string(frame) + " call_wave\n";
    ASSERT_EQ(runText("sites", script), 0) << output();
    const engine::ValueMap report = GroundRunTest::report("sites");
    EXPECT_EQ(report.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << "every tower is built\n" << output();
    const std::string text = read("sites.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);
    for (int site : tried.sites) {
        EXPECT_GT(countLines(lines, {"arrow_tower_1#" + std::to_string(site), "range", "action"}), 0)
            << "site " << site << "\n" << text;
    }
    EXPECT_GT(countLines(lines, {"bullet", "parabole", "hit", tried.struck}), 0) << text;
    const std::string outcome = report.at("outcome").asString();
    EXPECT_TRUE(outcome == "victory" || outcome == "defeat") << outcome;
    EXPECT_EQ(report.at("enemies_spawned").asInt(), report.at("enemies_killed").asInt() +
                                                        report.at("enemies_escaped").asInt() +
                                                        report.at("enemies_removed").asInt());
}

const SitesCase kSitesCases[] = {
    {"SwampLowerRoadAndUpperRoadsLast", "swamp ground", {0, 1, 2, 4}, 645, {660, 1260}, "anurian_boss_fight"},
    {"SwampUpperRoadsFirst", "swamp ground", {3, 5}, 645, {660, 1260}, "grunt"},
    {"SkillGround4NearSites", "skill ground 4", {3, 5}, 1, {60, 700}, "sample_boss"},
    {"SkillGround4FarSite", "skill ground 4", {4}, 1, {60, 700}, "sample_boss"},
};

INSTANTIATE_TEST_SUITE_P(Grounds, EverySiteRunTest, ::testing::ValuesIn(kSitesCases),
                         [](const ::testing::TestParamInfo<SitesCase>& info) { return std::string(info.param.name); });

} // namespace
