// The level runner on the hero ground (level 125) of the committed sample content: war wagons drive the lower
// road and corrosive souls drift along the upper one until the built towers bring them down, while the horse
// and the frost companions play out their lives by the hero's place. One seed gives one trace and one report.
// The souls' trails and the horse's sparks show. The tank and the storm dragon, taken into battle with --hero,
// win the ground too.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class HeroGroundRunTest : public bqtest::GroundRunTest {
protected:
    HeroGroundRunTest() : GroundRunTest("hero ground", "hero_ground.txt") {}
};

TEST_F(HeroGroundRunTest, TheTowersStopTheWagonsAndTheSoulsWhileTheCompanionsLiveOutTheirTime)
{
    ASSERT_EQ(run("defended"), 0) << output();
    const engine::ValueMap first = report("defended");
    EXPECT_EQ(first.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << output();
    EXPECT_EQ(output().find("ERROR"), std::string::npos) << output();
    EXPECT_EQ(first.at("outcome").asString(), "victory");
    EXPECT_EQ(first.at("waves_launched").asInt(), 3);
    EXPECT_EQ(first.at("enemies_escaped").asInt(), 0);
    const std::string text = read("defended.txt");
    const std::vector<bqtest::TraceLine> trace = bqtest::traceLines(text);
    EXPECT_EQ(bqtest::countLines(trace, {"unit", "war_wagon", "", "", "", "", "", "spawned"}), 3) << text;
    EXPECT_EQ(bqtest::countLines(trace, {"unit", "corrosive_soul", "", "", "", "", "", "spawned"}), 6) << text;
    EXPECT_EQ(first.at("enemies_killed").asInt(), 9);
    // The frost companion's lifetime runs out a quarter of a minute in.
    EXPECT_EQ(bqtest::countLines(trace, {"hero_eiskalt_frosty#-1", "lifetime", "start"}), 1) << text;
    // The souls' trails and the horse's sparks are the objects of the commons entries they name, each laid
    // where it falls; nothing without a kind is left on the level.
    for (const char* particle : {"sample_soul_wisp", "sample_horse_spark"}) {
        EXPECT_GT(bqtest::countLines(trace, {"object", "fx_with_animation", "BQCOWithAnimation", particle}), 10)
            << particle << "\n" << text;
    }
    for (const engine::Value& object : first.at("level_objects").asValueVector()) {
        EXPECT_FALSE(object.asValueMap().at("key").asString().empty()) << object.asValueMap().at("class").asString();
    }

    // The same seed and script: the same trace and report.
    ASSERT_EQ(run("again"), 0) << output();
    EXPECT_EQ(read("again.txt"), text);
    EXPECT_EQ(engine::Value(report("again")), engine::Value(first));
}

// Each hero plays the ground once: the tank deploys its troopers and its medic 2 s after it stands, the
// dragon's two lightning attacks take turns on the enemies that come in reach; the towers and the heroes win.
TEST_F(HeroGroundRunTest, TheTankAndTheStormDragonEachWinTheGroundWithTheirOwnSkills)
{
    const struct {
        const char* hero;
    } heroes[] = {{"hero_tank"}, {"hero_dianyun"}};
    for (const auto& row : heroes) {
        SCOPED_TRACE(row.hero);
        ASSERT_EQ(run(row.hero, {"--hero", row.hero}), 0) << output();
        const engine::ValueMap result = report(row.hero);
        EXPECT_EQ(result.at("errors").asInt(), 0) << output();
        EXPECT_EQ(output().find("ERROR"), std::string::npos) << output();
        EXPECT_EQ(result.at("outcome").asString(), "victory");
        EXPECT_EQ(result.at("waves_launched").asInt(), 3);
        EXPECT_EQ(result.at("enemies_killed").asInt(), 9);
        EXPECT_EQ(result.at("enemies_escaped").asInt(), 0);
        const std::string text = read(std::string(row.hero) + ".txt");
        const std::vector<bqtest::TraceLine> trace = bqtest::traceLines(text);
        const std::string self = std::string(row.hero) + "#-1";
        EXPECT_EQ(bqtest::countLines(trace, {"hero_knight#-1"}), 0) << "the save's hero stays home";
        if (std::string(row.hero) == "hero_tank") {
            // One execution of three loops, one soldier each, once the skill's "cooldown_appear" of 2 s has run.
            const std::vector<int> deployed = bqtest::framesOf(trace, {self, "expendables", "start"});
            ASSERT_EQ(deployed.size(), 1u) << text;
            EXPECT_NEAR(deployed[0], 2 * 60, 2) << text;
            EXPECT_EQ(bqtest::countLines(trace, {self, "expendables", "action"}), 3) << text;
            EXPECT_EQ(bqtest::countLines(trace, {self, "expendables", "finish"}), 1) << text;
            // Two troopers make their entrance; the medic has none.
            EXPECT_EQ(bqtest::countLines(trace, {"sample_trooper#-1", "spawn", "start"}), 2) << text;
            EXPECT_EQ(bqtest::countLines(trace, {"sample_trooper#-1", "spawn", "finish"}), 2) << text;
            for (const bqtest::TraceLine& line : trace) {
                if (line.is({"sample_trooper#-1", "spawn"}) || line.is({"hero_tank#-1", "expendables"})) {
                    EXPECT_GE(line.frame, deployed[0]) << text;
                    EXPECT_LT(line.frame, deployed[0] + 60) << text;
                }
            }
        } else {
            const int main = bqtest::countLines(trace, {self, "range_dinayun_main", "start"});
            const int ricochet = bqtest::countLines(trace, {self, "range_dinayun_ricochet", "start"});
            EXPECT_GE(main, 3) << text;
            EXPECT_GE(ricochet, 1) << text;
            // Every attack fires at least one bolt, and no bolt comes without an attack.
            const int shots = bqtest::countLines(trace, {self, "range_dinayun_main", "shot"});
            EXPECT_EQ(shots, main) << text;
            EXPECT_GE(bqtest::countLines(trace, {self, "range_dinayun_ricochet", "shot"}), ricochet) << text;
            // Each ricochet restarts the main attack's cooldown of 1.5 s: no main attack within 90 frames after one.
            std::vector<int> ricochets;
            for (const bqtest::TraceLine& line : trace) {
                if (line.words.size() == 3 && line.words[0] == self && line.words[2] == "start") {
                    if (line.words[1] == "range_dinayun_ricochet") {
                        ricochets.push_back(line.frame);
                    } else if (!ricochets.empty()) {
                        EXPECT_GE(line.frame - ricochets.back(), 90) << text;
                    }
                }
            }
        }
    }
}

} // namespace
