// The level runner on the stun ground (level 180) of the committed sample content: the frost tower built on
// its second holder freezes the grunts its arrows hit, and kills fewer of them by a fixed frame than an arrow
// tower on the same holder; grunts crossing the spring carry its heal and mend. One seed gives one trace.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/RunGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kEndFrame = 2700;

// What one report noted of the enemies, in the level's order.
struct Grunt {
    std::string type;
    int health;
    std::vector<std::string> modifiers;

    bool carries(const std::string& id) const
    {
        return std::find(modifiers.begin(), modifiers.end(), id) != modifiers.end();
    }
};

struct Report {
    int frame;
    std::vector<Grunt> enemies;
};

std::vector<Report> reports(const engine::ValueMap& plist)
{
    std::vector<Report> found;
    for (const engine::Value& entry : plist.at("unit_reports").asValueVector()) {
        Report report{entry.asValueMap().at("frame").asInt(), {}};
        for (const engine::Value& unit : entry.asValueMap().at("units").asValueVector()) {
            const engine::ValueMap& fields = unit.asValueMap();
            if (fields.at("army").asInt() != 0) continue;
            Grunt grunt{fields.at("type").asString(), fields.at("health").asInt(), {}};
            for (const engine::Value& id : fields.at("modifiers").asValueVector()) grunt.modifiers.push_back(id.asString());
            report.enemies.push_back(grunt);
        }
        found.push_back(report);
    }
    return found;
}

// The frames of the trace's kills, in order.
std::vector<int> kills(const std::string& trace)
{
    std::vector<int> frames;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string frame, kind, type, place, event;
        words >> frame >> kind >> type >> place >> event;
        if (kind == "unit" && event == "killed") frames.push_back(std::atoi(frame.c_str()));
    }
    return frames;
}

class StunGroundRunTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    // The fixture of the tower: it goes up on the second holder; the first wave is called at once, the second
    // comes on its own; a blast at the spring's mouth every 45 frames wounds the grunts that reach it; a report
    // every 30 frames.
    static std::string script(const std::string& tower)
    {
        return std::string(BQ_SOURCE_DIR "/tests/fixtures/levels/") +
               (tower == "tower_frost" ? "stun_ground.txt" : "stun_ground_arrows.txt");
    }

    int run(const std::string& tower, const std::string& name)
    {
        return bqtest::runGame({"--headless", "--level", "stun ground", "--seed", "11", "--script", script(tower),
                                "--report", _dir.file(name + ".plist"), "--trace", _dir.file(name + ".trace"),
                                "--frames", std::to_string(kEndFrame)},
                               _dir.file("output.txt"));
    }
    std::string trace(const std::string& name) const { return bqtest::TempDir::read(_dir.file(name + ".trace")); }
    engine::ValueMap report(const std::string& name) const
    {
        return engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file(name + ".plist"));
    }
    std::string output() const { return bqtest::TempDir::read(_dir.file("output.txt")); }

    bqtest::TempDir _dir;
};

TEST_F(StunGroundRunTest, TheFrostTowerFreezesAndKillsFewerThanAnArcherAndTheSpringHeals)
{
    ASSERT_EQ(run("tower_frost", "frost"), 0) << output();
    const engine::ValueMap frost = report("frost");
    EXPECT_EQ(frost.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << "the tower is built and the wave called\n" << output();
    EXPECT_EQ(output().find("no modifier kind"), std::string::npos) << output();
    const std::string frostTrace = trace("frost");

    int frozen = 0, springing = 0, mending = 0;
    const std::vector<Report> seen = reports(frost);
    for (std::size_t at = 0; at < seen.size(); ++at) {
        for (const Grunt& grunt : seen[at].enemies) {
            SCOPED_TRACE(std::to_string(seen[at].frame) + " " + grunt.type);
            EXPECT_EQ(grunt.type, "grunt");
            frozen += grunt.carries("freeze");
            if (grunt.carries("spring_heal")) ++springing;
        }
        // The same grunts in the same order 30 frames on: one on the spring both times has mended.
        if (at + 1 == seen.size() || seen[at + 1].enemies.size() != seen[at].enemies.size()) continue;
        for (std::size_t i = 0; i < seen[at].enemies.size(); ++i) {
            const Grunt& before = seen[at].enemies[i];
            const Grunt& after = seen[at + 1].enemies[i];
            if (before.carries("spring_heal") && after.carries("spring_heal") && after.health > before.health) ++mending;
        }
    }
    EXPECT_GE(frozen, 3) << "grunts in the frost tower's reach carry its freeze";
    EXPECT_GE(springing, 3) << "grunts crossing the spring carry its heal";
    EXPECT_GE(mending, 1) << "and mend on it";

    ASSERT_EQ(run("arrow_tower_1", "arrows"), 0) << output();
    const engine::ValueMap arrows = report("arrows");
    EXPECT_EQ(arrows.at("errors").asInt(), 0) << output();
    int archerFrozen = 0;
    for (const Report& entry : reports(arrows)) {
        for (const Grunt& grunt : entry.enemies) archerFrozen += grunt.carries("freeze");
    }
    EXPECT_EQ(archerFrozen, 0);
    // The same wounds at the spring: the frost arrows barely hurt, so fewer fall by the end.
    const std::vector<int> frostKills = kills(frostTrace);
    const std::vector<int> arrowKills = kills(trace("arrows"));
    EXPECT_LT(frostKills.size(), arrowKills.size()) << frostTrace;

    ASSERT_EQ(run("tower_frost", "again"), 0) << output();
    EXPECT_EQ(trace("again"), frostTrace);
    EXPECT_EQ(bqtest::readReport(_dir.file("again.plist")), bqtest::readReport(_dir.file("frost.plist")));
}

TEST_F(StunGroundRunTest, AGruntStunnedLiftedAndStunnedAgainInTheAirLandsAndTheLevelEnds)
{
    // The first grunt is stunned, lifted while the stun lasts, and stunned again afloat: the first stun's end
    // must not set it free in the air, nor the second stun's pose stop its flight; it lands and walks on.
    const std::string script = _dir.write("levitate.txt",
                                          "60 call_wave\n"
                                          "400 modifier enemy:1 modifier_sample_stun\n"
                                          "420 modifier enemy:1 modifier_sample_levitate\n"
                                          "450 report\n"
                                          "540 report\n"
                                          "560 modifier enemy:1 modifier_sample_stun\n"
                                          "600 report\n"
                                          "1000 report\n"
                                          "1100 report\n");
    ASSERT_EQ(bqtest::runGame({"--headless", "--level", "stun ground", "--seed", "11", "--script", script, "--report",
                               _dir.file("levitate.plist"), "--trace", _dir.file("levitate.trace"), "--frames", "20000"},
                              _dir.file("output.txt")),
              0)
        << output();
    const engine::ValueMap result = report("levitate");
    EXPECT_EQ(result.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << output();
    const std::vector<Report> seen = reports(result);
    ASSERT_EQ(seen.size(), 5u);
    ASSERT_FALSE(seen[0].enemies.empty());
    EXPECT_TRUE(seen[0].enemies[0].carries("levitate")) << "afloat";
    EXPECT_TRUE(seen[0].enemies[0].carries("stun"));
    EXPECT_TRUE(seen[1].enemies[0].carries("levitate")) << "still afloat when the first stun has ended";
    EXPECT_FALSE(seen[1].enemies[0].carries("stun"));
    for (std::size_t at = 3; at < seen.size(); ++at) {
        for (const Grunt& grunt : seen[at].enemies) EXPECT_FALSE(grunt.carries("levitate")) << seen[at].frame;
    }
    // Landed, it walks its road again: the noted place of the first enemy moves on between the last notes.
    const engine::ValueVector& notes = result.at("unit_reports").asValueVector();
    auto firstEnemyAt = [&notes](std::size_t index) {
        for (const engine::Value& unit : notes.at(index).asValueMap().at("units").asValueVector()) {
            const engine::ValueMap& fields = unit.asValueMap();
            if (fields.at("army").asInt() == 0) return std::make_pair(fields.at("x").asFloat(), fields.at("y").asFloat());
        }
        return std::make_pair(0.0f, 0.0f);
    };
    const auto before = firstEnemyAt(3);
    const auto after = firstEnemyAt(4);
    EXPECT_GT(std::abs(after.first - before.first) + std::abs(after.second - before.second), 10.0f);
    EXPECT_NE(result.at("outcome").asString(), "running") << "the level ends";
    EXPECT_LT(result.at("end_frame").asInt(), 20000);
}

} // namespace
