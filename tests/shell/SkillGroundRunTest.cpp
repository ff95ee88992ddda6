// The level runner on the skill grounds of the committed sample content, found by their names. Skill ground 1
// (level 110): the altar's one charge and the banner's flourishes every 5 s and on a scripted tap. Skill
// ground 2 (level 111): towers built by script shoot with their figures taking turns, stand them down after
// a quiet while, and every mortar shot ends. Skill ground 3 (level 112): grunts, footmen and the hero trade
// melee blows, the brute's area blow strikes several footmen, and the road is held with barracks and lost
// without. Without an error, and one seed gives one trace and one report.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/RunGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kScript = BQ_SOURCE_DIR "/tests/fixtures/levels/skill_ground_1.txt";
const std::string kScript2 = BQ_SOURCE_DIR "/tests/fixtures/levels/skill_ground_2.txt";
const std::string kScript3 = BQ_SOURCE_DIR "/tests/fixtures/levels/skill_ground_3.txt";
const std::string kScript3Open = BQ_SOURCE_DIR "/tests/fixtures/levels/skill_ground_3_open.txt";

class SkillGroundRunTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    int run(const std::string& seed, const std::string& name, const std::string& ground = "skill ground 1",
            const std::string& script = kScript, const std::string& frames = "1200")
    {
        return bqtest::runGame({"--headless", "--level", ground, "--seed", seed, "--script", script, "--report",
                                _dir.file(name + ".plist"), "--trace", _dir.file(name + ".txt"), "--frames", frames},
                               _dir.file("output.txt"));
    }
    std::string trace(const std::string& name) const { return bqtest::TempDir::read(_dir.file(name + ".txt")); }
    std::string output() const { return bqtest::TempDir::read(_dir.file("output.txt")); }

    // The trace's skill lines (level objects have lines of their own).
    std::vector<std::string> skillLines(const std::string& name) const
    {
        std::vector<std::string> lines;
        std::istringstream in(trace(name));
        for (std::string line; std::getline(in, line);) {
            if (line.find(" object ") == std::string::npos) lines.push_back(line);
        }
        return lines;
    }

    bqtest::TempDir _dir;
};

TEST_F(SkillGroundRunTest, TheAltarChargesOnceAndTheBannerFlourishesEveryFiveSecondsAndWhenTapped)
{
    ASSERT_EQ(run("5", "first"), 0) << output();
    const engine::ValueMap report = engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file("first.plist"));
    EXPECT_EQ(report.at("errors").asInt(), 0) << output();
    std::vector<std::string> starts;
    int finishes = 0;
    for (const std::string& line : skillLines("first")) {
        if (line.find(" start") != std::string::npos) starts.push_back(line);
        if (line.find(" finish") != std::string::npos) ++finishes;
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"1 sample_altar#1 ignis_altar_charge start",
                                                "300 sample_banner#-1 simple_animation start",
                                                "420 sample_banner#-1 simple_animation start",
                                                "719 sample_banner#-1 simple_animation start"}))
        << "the tap starts it before frame 420's step, which already counts down its new cooldown\n" << trace("first");
    EXPECT_EQ(finishes, 4) << trace("first");

    ASSERT_EQ(run("5", "second"), 0) << output();
    EXPECT_EQ(trace("second"), trace("first"));
    EXPECT_EQ(bqtest::readReport(_dir.file("second.plist")), bqtest::readReport(_dir.file("first.plist")));
}

// One traced event: its frame and what follows the owner (skill id, event and its words).
struct Event {
    int frame;
    std::string what;
};

// The trace's lines of the owner ("arrow_tower_1#0"), in order.
std::vector<Event> eventsOf(const std::string& trace, const std::string& owner)
{
    std::vector<Event> events;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        const size_t space = line.find(' ');
        if (line.compare(space + 1, owner.size() + 1, owner + " ") != 0) continue;
        events.push_back({std::atoi(line.c_str()), line.substr(space + owner.size() + 2)});
    }
    return events;
}

TEST_F(SkillGroundRunTest, OnSkillGround2TheArchersTakeTurnsStandDownWhenQuietAndEveryMortarShotEnds)
{
    ASSERT_EQ(run("7", "first", "skill ground 2", kScript2, "1500"), 0) << output();
    const engine::ValueMap report = engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file("first.plist"));
    EXPECT_EQ(report.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << "both towers are built\n" << output();
    const std::string lines = trace("first");

    // The arrow tower: per shot start, its figure's pose, the action 0.3 s (18 steps, one more for the
    // step's rounding) later and the finish; the figures take turns; a stand-down only after 2 s without
    // a shot, then once per 2 s.
    std::vector<int> starts, shooters, idles, finishes;
    int lastFinish = -1000;
    for (const Event& event : eventsOf(lines, "arrow_tower_1#0")) {
        SCOPED_TRACE(std::to_string(event.frame) + " " + event.what);
        if (event.what == "range start") {
            ASSERT_EQ(starts.size(), finishes.size()) << "the previous shot finished first";
            starts.push_back(event.frame);
        } else if (event.what.rfind("range shooter ", 0) == 0) {
            ASSERT_EQ(event.frame, starts.back());
            EXPECT_EQ(event.what.substr(16), "shootUp") << "the road runs above the tower";
            shooters.push_back(std::atoi(event.what.c_str() + 14));
        } else if (event.what == "range action") {
            EXPECT_NEAR(event.frame - starts.back(), 18, 1);
        } else if (event.what == "range finish") {
            finishes.push_back(event.frame);
            lastFinish = event.frame;
        } else if (event.what == "idle_shooters shooter 0 idleDown") {
            EXPECT_GE(event.frame - lastFinish, 119) << "only after a quiet 2 s";
            EXPECT_EQ(starts.size(), finishes.size()) << "never during a shot";
            idles.push_back(event.frame);
        } else if (event.what != "idle_shooters shooter 1 idleDown" && event.what.rfind("build ", 0) != 0) {
            ADD_FAILURE() << "unexpected";
        }
    }
    ASSERT_GE(starts.size(), 6u) << lines;
    EXPECT_EQ(finishes.size(), starts.size());
    for (size_t shot = 1; shot < shooters.size(); ++shot) EXPECT_NE(shooters[shot], shooters[shot - 1]) << shot;
    const auto afterShots = std::find_if(idles.begin(), idles.end(), [&](int frame) { return frame > lastFinish; });
    ASSERT_NE(afterShots, idles.end()) << "the figures stand down after the last shot\n" << lines;
    EXPECT_NEAR(*afterShots - lastFinish, 120, 1);
    // Each shot flashes above the tower for a moment.
    size_t flashes = 0;
    for (size_t at = lines.find("object fx_with_animation BQCOWithAnimation - 300.00,530.00 top created");
         at != std::string::npos;
         at = lines.find("object fx_with_animation BQCOWithAnimation - 300.00,530.00 top created", at + 1)) {
        ++flashes;
    }
    EXPECT_EQ(flashes, starts.size());

    // The mortar: its gunner raises the tube and lowers it when the shell lands, which ends the shot.
    std::vector<std::string> mortar;
    for (const Event& event : eventsOf(lines, "sample_mortar_tower#1")) {
        if (event.what.rfind("mortar_shot ", 0) == 0) mortar.push_back(event.what.substr(12));
    }
    ASSERT_GE(mortar.size(), 15u) << lines;
    for (size_t at = 0; at + 5 <= mortar.size(); at += 5) {
        EXPECT_EQ(std::vector<std::string>(mortar.begin() + at, mortar.begin() + at + 5),
                  (std::vector<std::string>{"start", "shooter 0 shootUpIn", "action", "shooter 0 shootUpOut",
                                            "finish"}))
            << at;
    }
    EXPECT_EQ(mortar.size() % 5, 0u) << "the last shot finished too";

    ASSERT_EQ(run("7", "second", "skill ground 2", kScript2, "1500"), 0) << output();
    EXPECT_EQ(trace("second"), lines);
    EXPECT_EQ(bqtest::readReport(_dir.file("second.plist")), bqtest::readReport(_dir.file("first.plist")));
}

// The melee actions of each owner type in the trace, and the footmen struck by each area blow.
struct MeleeCounts {
    std::map<std::string, int> actions;
    std::vector<int> areaHits;
    int dodges = 0;
};

MeleeCounts meleeCounts(const std::string& trace)
{
    MeleeCounts counts;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string frame, owner, skill, event, count;
        words >> frame >> owner >> skill >> event >> count;
        const std::string type = owner.substr(0, owner.find('#'));
        if (skill == "melee" && event == "action") ++counts.actions[type];
        if (skill == "melee" && event == "area") counts.areaHits.push_back(std::atoi(count.c_str()));
        if (skill == "dodge" && event == "start") ++counts.dodges;
    }
    return counts;
}

std::string outcomeOf(const engine::ValueMap& report)
{
    return report.at("outcome").asString();
}

TEST_F(SkillGroundRunTest, OnSkillGround3GruntsAndFootmenTradeBlowsAndTheBarracksHoldTheRoad)
{
    ASSERT_EQ(run("7", "first", "skill ground 3", kScript3, "6000"), 0) << output();
    const engine::ValueMap report = engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file("first.plist"));
    EXPECT_EQ(report.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << "both barracks are built\n" << output();
    EXPECT_EQ(outcomeOf(report), "victory");
    const std::string lines = trace("first");
    // The barracks hold the road: their block reaches every lane and a fallen footman comes back, so only a
    // few of the 25 get past (without the respawn 11 did, without the wide block 16).
    EXPECT_LE(report.at("enemies_escaped").asInt(), 3) << lines;
    EXPECT_NE(lines.find("footman#-1 respawn back"), std::string::npos) << lines;
    const MeleeCounts counts = meleeCounts(lines);
    // Both armies strike: the player's footmen and hero, the enemy's grunts, shieldbearer and brute.
    for (const char* type : {"footman", "hero_knight", "grunt", "brute"}) {
        EXPECT_GT(counts.actions.count(type) != 0 ? counts.actions.at(type) : 0, 0) << type << "\n" << lines;
    }
    ASSERT_FALSE(counts.areaHits.empty()) << lines;
    EXPECT_GE(*std::max_element(counts.areaHits.begin(), counts.areaHits.end()), 2)
        << "the brute's blow strikes several footmen at once";
    for (int hits : counts.areaHits) EXPECT_LE(hits, 3) << "never more than its \"max_units\"";
    EXPECT_NE(lines.find("object decal_crack"), std::string::npos) << "each area blow cracks the ground";
    // The drummer fidgets every 4 s on its own.
    EXPECT_NE(lines.find("sample_drummer#-1 unit_animation action"), std::string::npos);

    ASSERT_EQ(run("7", "second", "skill ground 3", kScript3, "6000"), 0) << output();
    EXPECT_EQ(trace("second"), lines);
    EXPECT_EQ(bqtest::readReport(_dir.file("second.plist")), bqtest::readReport(_dir.file("first.plist")));

    ASSERT_EQ(run("7", "open", "skill ground 3", kScript3Open, "6000"), 0) << output();
    const engine::ValueMap open = engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file("open.plist"));
    EXPECT_EQ(outcomeOf(open), "defeat") << "without barracks the road is lost";
    EXPECT_EQ(meleeCounts(trace("open")).actions.count("footman"), 0u);
}

} // namespace
