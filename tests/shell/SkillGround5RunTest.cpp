// The level runner on skill ground 5 (level 114) of the committed sample content: enemies that fight from afar
// and cast, against two barracks and the hero. The spearman throws two spears a volley, the slinger charges
// three stones before anything is in reach and lets them all go at once, the ogre shaman's slam strikes two or
// three of the player's units, the witch doctor hexes soldiers and the hero and chants on itself, the warlock
// seizes units with a stun and makes pools under up to three of them, 0.2 s apart. Without an error, won, and
// one seed gives one trace and one report.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/RunGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kScript = BQ_SOURCE_DIR "/tests/fixtures/levels/skill_ground_5.txt";

// One skill event of the trace: "<frame> <owner>#<tag> <skill> <event> [<words>...]".
struct SkillEvent {
    int frame = 0;
    std::string skill;
    std::string event;
    // What follows the event: a count and, last, the unit it acted on, when it names one.
    std::vector<std::string> words;

    const std::string& unit() const { return words.back(); }
};

// The skill events of every owner type, in order.
std::map<std::string, std::vector<SkillEvent>> skillEvents(const std::string& trace)
{
    std::map<std::string, std::vector<SkillEvent>> events;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string frame, owner;
        SkillEvent event;
        words >> frame >> owner >> event.skill >> event.event;
        const size_t hash = owner.find('#');
        if (hash == std::string::npos) continue;
        event.frame = std::atoi(frame.c_str());
        for (std::string word; words >> word;) event.words.push_back(word);
        events[owner.substr(0, hash)].push_back(event);
    }
    return events;
}

// The units the owner's events of the kind acted on.
std::set<std::string> unitsActedOn(const std::vector<SkillEvent>& events, const std::string& kind)
{
    std::set<std::string> units;
    for (const SkillEvent& event : events) {
        if (event.event == kind) units.insert(event.unit());
    }
    return units;
}

bool onlyPlayerUnits(const std::set<std::string>& units)
{
    for (const std::string& unit : units) {
        if (unit != "footman" && unit != "hero_knight") return false;
    }
    return !units.empty();
}

class SkillGround5RunTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    // The ground's script with a report every 30 frames.
    std::string script()
    {
        std::string text = bqtest::TempDir::read(kScript);
        for (int frame = 90; frame < 6000; frame += 30) text += std::to_string(frame) + " report\n";
        return _dir.write("script.txt", text);
    }

    int run(const std::string& name)
    {
        return bqtest::runGame({"--headless", "--level", "skill ground 5", "--seed", "7", "--script", script(),
                                "--report", _dir.file(name + ".plist"), "--trace", _dir.file(name + ".txt"),
                                "--frames", "6000"},
                               _dir.file("output.txt"));
    }
    std::string trace(const std::string& name) const { return bqtest::TempDir::read(_dir.file(name + ".txt")); }
    std::string output() const { return bqtest::TempDir::read(_dir.file("output.txt")); }

    bqtest::TempDir _dir;
};

TEST_F(SkillGround5RunTest, EachSampleUnitsSkillsActOnTheSoldiersAndTheHero)
{
    ASSERT_EQ(run("first"), 0) << output();
    const engine::ValueMap report = engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file("first.plist"));
    EXPECT_EQ(report.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << "both barracks are built\n" << output();
    EXPECT_EQ(report.at("outcome").asString(), "victory");
    const std::string lines = trace("first");
    auto events = skillEvents(lines);

    // The spearman: every throw is a volley of two spears, the second 0.1 s (6 steps) after the first.
    {
        SCOPED_TRACE("spearman");
        const std::vector<SkillEvent>& spearman = events["sample_spearman"];
        std::vector<int> actions, shots;
        for (const SkillEvent& event : spearman) {
            if (event.event == "action") actions.push_back(event.frame);
            if (event.event == "shot") shots.push_back(event.frame);
        }
        ASSERT_FALSE(actions.empty()) << lines;
        ASSERT_EQ(shots.size(), actions.size());
        for (size_t at = 0; at + 1 < actions.size(); at += 2) {
            EXPECT_EQ(actions[at + 1] - actions[at], 6) << actions[at];
            EXPECT_EQ(shots[at], actions[at]);
            EXPECT_EQ(shots[at + 1], actions[at + 1]);
        }
        EXPECT_TRUE(onlyPlayerUnits(unitsActedOn(spearman, "shot")));
    }

    // The slinger: nothing in reach, it charges one stone per start up to three, shooting none; the first
    // shot at a unit lets all three go.
    {
        SCOPED_TRACE("slinger");
        std::vector<std::string> first;
        for (const SkillEvent& event : events["sample_slinger"]) {
            if (event.event == "charge" || event.event == "release" || event.event == "shot") {
                first.push_back(event.event + " " + event.words.front());
            }
            if (first.size() == 4) break;
        }
        ASSERT_EQ(first.size(), 4u) << lines;
        EXPECT_EQ(first, (std::vector<std::string>{"charge 1", "charge 2", "charge 3", "release 3"}));
        EXPECT_TRUE(onlyPlayerUnits(unitsActedOn(events["sample_slinger"], "release")));
    }

    // The ogre shaman: each slam strikes two ("min_units") to three ("max_units") units of the player's.
    {
        SCOPED_TRACE("ogre shaman");
        std::map<int, int> struck;
        for (const SkillEvent& event : events["sample_ogre_shaman"]) {
            if (event.event == "action") struck[event.frame];
            if (event.event == "hit") ++struck[event.frame];
        }
        ASSERT_FALSE(struck.empty()) << lines;
        for (const auto& slam : struck) {
            EXPECT_GE(slam.second, 2) << slam.first;
            EXPECT_LE(slam.second, 3) << slam.first;
        }
        EXPECT_TRUE(onlyPlayerUnits(unitsActedOn(events["sample_ogre_shaman"], "hit")));
    }

    // The witch doctor: hexes on the player's units, and its chant on itself.
    {
        SCOPED_TRACE("witch doctor");
        const std::vector<SkillEvent>& doctor = events["sample_witch_doctor"];
        std::set<std::string> hexed, chanted;
        for (const SkillEvent& event : doctor) {
            if (event.event == "modifier") (event.skill == "modifier_on_target" ? hexed : chanted).insert(event.unit());
        }
        EXPECT_TRUE(onlyPlayerUnits(hexed)) << lines;
        EXPECT_EQ(chanted, std::set<std::string>{"sample_witch_doctor"}) << lines;

        // Its hex slows: a unit carrying "slow" walks at half the speed it has without it.
        std::map<std::string, std::set<float>> free, slowed;
        for (const engine::Value& entry : report.at("unit_reports").asValueVector()) {
            for (const engine::Value& unit : entry.asValueMap().at("units").asValueVector()) {
                const engine::ValueMap& fields = unit.asValueMap();
                if (fields.at("army").asInt() != 1) continue;
                bool carries = false;
                for (const engine::Value& id : fields.at("modifiers").asValueVector()) carries = carries || id.asString() == "slow";
                (carries ? slowed : free)[fields.at("type").asString()].insert(fields.at("speed_factor").asFloat());
            }
        }
        ASSERT_FALSE(slowed.empty()) << lines;
        for (const auto& type : slowed) {
            SCOPED_TRACE(type.first);
            ASSERT_EQ(free[type.first].size(), 1u) << "one speed factor without the slow";
            EXPECT_EQ(type.second, std::set<float>{*free[type.first].begin() * 0.5f});
        }
    }

    // The warlock: seizes a unit of the player's, and places up to three pools a cast, 0.2 s (12 steps)
    // apart from its action on.
    {
        SCOPED_TRACE("warlock");
        const std::vector<SkillEvent>& warlock = events["sample_warlock"];
        EXPECT_TRUE(onlyPlayerUnits(unitsActedOn(warlock, "control"))) << lines;
        EXPECT_TRUE(onlyPlayerUnits(unitsActedOn(warlock, "place"))) << lines;
        int action = -1;
        std::map<int, std::vector<int>> pools;
        for (const SkillEvent& event : warlock) {
            if (event.skill != "object_on_target") continue;
            if (event.event == "action") action = event.frame;
            if (event.event == "place") pools[action].push_back(event.frame - action);
        }
        ASSERT_FALSE(pools.empty());
        bool three = false;
        for (const auto& cast : pools) {
            ASSERT_LE(cast.second.size(), 3u) << cast.first;
            for (size_t i = 0; i < cast.second.size(); ++i) EXPECT_EQ(cast.second[i], 12 * static_cast<int>(i)) << cast.first;
            three = three || cast.second.size() == 3;
        }
        EXPECT_TRUE(three) << "a cast with three units in reach tops its targets up round the first";
        EXPECT_NE(lines.find("object decal_hole BQCOWithAnimationAndFadeOut"), std::string::npos);

        // Its seizure leaves its stun on the unit, only ever a unit of the player's.
        int stunned = 0;
        for (const engine::Value& entry : report.at("unit_reports").asValueVector()) {
            for (const engine::Value& unit : entry.asValueMap().at("units").asValueVector()) {
                const engine::ValueMap& fields = unit.asValueMap();
                for (const engine::Value& id : fields.at("modifiers").asValueVector()) {
                    if (id.asString() != "stun") continue;
                    ++stunned;
                    EXPECT_EQ(fields.at("army").asInt(), 1) << fields.at("type").asString();
                }
            }
        }
        EXPECT_GE(stunned, 1);
    }

    // Between them they reach both the soldiers and the hero.
    std::set<std::string> reached;
    for (const auto& owner : events) {
        if (owner.first.rfind("sample_", 0) != 0) continue;
        for (const char* kind : {"shot", "release", "hit", "control", "place"}) {
            const std::set<std::string> units = unitsActedOn(owner.second, kind);
            reached.insert(units.begin(), units.end());
        }
    }
    EXPECT_EQ(reached, (std::set<std::string>{"footman", "hero_knight"}));

    ASSERT_EQ(run("second"), 0) << output();
    EXPECT_EQ(trace("second"), lines);
    EXPECT_EQ(bqtest::readReport(_dir.file("second.plist")), bqtest::readReport(_dir.file("first.plist")));
}

} // namespace
