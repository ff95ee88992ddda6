// The level runner on level 1 of the committed sample content with the storm dragon as the hero (--hero): its
// lightning brings the grunts down, the kills near it pay its gold on top of the bounties, and its ultimate
// calls the storm son onto the road, who fires its shots and vanishes; the ultimate's power then cools for its
// level-0 minute. One seed gives one trace and one report.
#include "engine/foundation/FileUtils.h"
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

const char* const kSelf = "hero_dianyun#-1";
const char* const kSon = "hero_dianyun_son#-1";
constexpr int kCastFrame = 600;
constexpr int kFramesPerSecond = 60;

engine::ValueMap settingsFile(const std::string& path)
{
    return engine::FileUtils::getInstance()->getValueMapFromFile(std::string(BQ_SOURCE_ASSETS) + "BQ7/" + path);
}

// The entry of a unit key in its group of the units settings.
engine::ValueMap unitSettings(const std::string& key)
{
    for (const auto& group : settingsFile("Settings/units_settings.plist")) {
        const engine::ValueMap& units = group.second.asValueMap();
        const auto found = units.find(key);
        if (found != units.end()) return found->second.asValueMap();
    }
    return {};
}

engine::ValueMap skillOf(const engine::ValueMap& unit, const std::string& key)
{
    for (const engine::Value& skill : unit.at("skills").asValueVector()) {
        if (skill.asValueMap().at("key").asString() == key) return skill.asValueMap();
    }
    return {};
}

class StormHeroRunTest : public bqtest::GroundRunTest {
protected:
    StormHeroRunTest() : GroundRunTest("1", "level1_storm_hero.txt") {}
};

TEST_F(StormHeroRunTest, TheDragonsLightningItsGoldAndItsSonDefendTheRoadAndThePowerCoolsAMinute)
{
    ASSERT_EQ(run("storm", {"--hero", "hero_dianyun"}), 0) << output();
    const engine::ValueMap first = report("storm");
    EXPECT_EQ(first.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << output();
    const std::string text = read("storm.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    // The dragon strikes the grunts, and with it on the road far more of them fall than with the save's hero
    // sent on to the road's exit, where only the grunts that got by the tower meet it.
    EXPECT_GE(countLines(trace, {kSelf, "range_dinayun_main", "shot", "grunt"}), 10) << text;
    EXPECT_GE(countLines(trace, {kSelf, "range_dinayun_ricochet", "shot", "grunt"}), 1) << text;
    ASSERT_EQ(runText("plain", "60 call_wave\n100 tap_map 426 299\n105 tap_map 1028 307\n"
                               "600 cast power_hero_ultimate 238 461\n4170 end\n"),
              0)
        << output();
    const engine::ValueMap plain = report("plain");
    EXPECT_EQ(countLines(bqtest::traceLines(read("plain.txt")), {kSelf}), 0);
    EXPECT_GT(first.at("enemies_killed").asInt(), plain.at("enemies_killed").asInt() + 5);

    // Every reward drops a coin and pays half a second later; the report's gold is the start's, the bounty of
    // every enemy killed or escaped, and the rewards.
    const engine::ValueMap dragon = unitSettings("hero_dianyun");
    const engine::ValueMap passive = skillOf(dragon, "dianyun_passive");
    ASSERT_FALSE(passive.empty());
    const std::vector<int> rewards = framesOf(trace, {kSelf, "dianyun_passive", "reward"});
    const std::vector<int> paid = framesOf(trace, {kSelf, "dianyun_passive", "gold"});
    ASSERT_GE(rewards.size(), 3u) << text;
    EXPECT_EQ(countLines(trace, {"object", "fx_with_animation", "BQCOWithAnimation", "hero_dianyun_coin", "", "top",
                                 "created"}),
              static_cast<int>(rewards.size())) << text;
    ASSERT_EQ(paid.size(), rewards.size()) << text;
    const int delay = static_cast<int>(passive.at("action_time").asFloat() * kFramesPerSecond);
    for (std::size_t k = 0; k < paid.size(); ++k) EXPECT_NEAR(paid[k] - rewards[k], delay, 1) << k;
    int bounties = 0;
    for (const char* kind : {"grunt", "bat"}) {
        const int gold = unitSettings(kind).at("gold").asInt();
        bounties += gold * (countLines(trace, {"unit", kind, "", "killed"}) + countLines(trace, {"unit", kind, "escaped"}));
    }
    EXPECT_EQ(first.at("enemies_killed").asInt() + first.at("enemies_escaped").asInt(),
              countLines(trace, {"unit", "", "", "killed"}) + countLines(trace, {"unit", "", "escaped"}))
        << "grunts and bats only";
    const int start = settingsFile("LevelModes/Campaign/level1_campaign.plist").at("gold").asInt();
    EXPECT_EQ(first.at("gold").asInt(),
              start + bounties + passive.at("gold_reward").asInt() * static_cast<int>(paid.size()));

    // The ultimate brings the son at once; it shoots three times (level 0 reads entry 0), is spent and leaves
    // one and a half seconds after its last shot.
    EXPECT_EQ(framesOf(trace, {kSelf, "ultimate", "ultimate"}), std::vector<int>{kCastFrame}) << text;
    const std::vector<int> shots = framesOf(trace, {kSon, "son_shot", "shot"});
    ASSERT_EQ(shots.size(), 3u) << text;
    EXPECT_LT(shots.front() - kCastFrame, 2 * kFramesPerSecond) << text;
    const std::vector<int> spent = framesOf(trace, {kSon, "son_shot", "spent"});
    ASSERT_EQ(spent, std::vector<int>{shots.back()}) << text;
    const std::vector<int> leaves = framesOf(trace, {kSon, "lifetime", "start"});
    ASSERT_EQ(leaves.size(), 1u) << text;
    EXPECT_NEAR(leaves.front() - spent.front(), 1.5f * kFramesPerSecond, 2) << text;
    EXPECT_EQ(countLines(trace, {kSon, "lifetime", "vanish"}), 1) << text;

    // The run ends half a second before the power's 60 s (the level-0 entry of its cooldown) are over.
    bool found = false;
    for (const engine::Value& entry : first.at("powers").asValueVector()) {
        const engine::ValueMap& power = entry.asValueMap();
        if (power.at("key").asString() != "power_hero_ultimate") continue;
        found = true;
        EXPECT_EQ(power.at("state").asString(), "cooling");
        EXPECT_NEAR(power.at("cooldown_left").asFloat(), 0.5f, 0.05f);
    }
    EXPECT_TRUE(found);

    // The same seed and script: the same trace and report.
    ASSERT_EQ(run("again", {"--hero", "hero_dianyun"}), 0) << output();
    EXPECT_EQ(read("again.txt"), text);
    EXPECT_EQ(engine::Value(report("again")), engine::Value(first));
}

} // namespace
