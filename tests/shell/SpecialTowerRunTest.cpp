// The special towers in the campaign, in the level runner, walked to on a player's save: level 2's win, the
// campaign's last, brings all nine, whose cards the map deals; after the campaign's three levels the tower
// room lists every special tower with its portrait, unlocked, and the witch sisters, shown and equipped in
// place of the bomb tower, are offered by level 1's holders and built there.
// The ice block is no tower a player builds: a level places it, and it stays among the kinds no player chooses.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using bqtest::at;
using bqtest::point;

const char* const kTowersButton = "455 68";
const char* const kSisters = "BQ7_TOWER_WICKED_SISTERS";
// Level 1's holder 1, whose quick menu lists the equipped towers.
const char* const kHolder = "300 300";
const std::set<std::string> kSpecial = {"BQ7_TOWER_WICKED_SISTERS", "BQ7_TOWER_SWAMP_MONSTER",
                                        "BQ7_TOWER_BLAZING_WATCHER", "BQ7_TOWER_GOBLIRANGS",
                                        "BQ7_TOWER_SHAOLIN_TEMPLE",  "BQ7_TOWER_SPIDER_NEST",
                                        "BQ7_TOWER_GRIM_CEMETERY",   "BQ7_TOWER_MERCENARY_TROLL_HUT",
                                        "BQ7_TOWER_ROTTEN_FOREST"};

// The names on the cards of the special towers level 2's first win unlocks.
const std::vector<std::string> kLevelTwoCards = {"Witch Sisters", "Swamp Monster",  "Blazing Watcher",
                                                 "Spear Throwers", "Temple",         "Spider Nest",
                                                 "Necromancer",   "Caravan",        "Rotten Forest"};

constexpr int kSlot = 3;

class SpecialTowerRunTest : public bqtest::RoomRunTest {};

// The subtitles of the reward cards the map deals on its visit after a first win.
std::set<std::string> dealtCards(const ValueMap& report)
{
    std::set<std::string> titles;
    for (const Value& card : at(at(report, "interface").asValueMap(), "reward_cards").asValueVector()) {
        titles.insert(at(card.asValueMap(), "subtitle").asString());
    }
    return titles;
}

TEST_F(SpecialTowerRunTest, TheCampaignsWinsUnlockEveryOneAndAnEquippedOneIsBuiltInACampaignLevel)
{
    // Level 2's cards: the special towers among them, each with its name.
    ASSERT_EQ(run("one", {"--level", "1"}, bqtest::kLevelOneDefended), 0) << output("one");
    ASSERT_EQ(at(report("one"), "outcome").asString(), "victory");
    ASSERT_EQ(closeLevelRewards(), 0) << output("rewards");
    ASSERT_EQ(run("two", {"--level", "2"}, bqtest::kLevelOneDefended), 0) << output("two");
    ASSERT_EQ(at(report("two"), "outcome").asString(), "victory");
    ASSERT_EQ(run("cards", {"--start", "map"}, _dir.write("cards_script.txt", "700 end\n")), 0) << output("cards");
    const std::set<std::string> second = dealtCards(report("cards"));
    for (const std::string& name : kLevelTwoCards) EXPECT_EQ(second.count(name), 1u) << name << " after level 2";
    // Eleven cards take longer to deal than level 1's five: the closing tap waits for the last.
    ASSERT_EQ(run("rewards_two", {"--start", "map"}, _dir.write("rewards_two_script.txt", "1000 tap 512 100\n1600 end\n")),
              0)
        << output("rewards_two");

    // After the campaign's three levels the room lists every special tower, each unlocked; the sisters are
    // shown, equipped in the fourth slot, and kept.
    // The look ends before the fifth slot's unlock sequence does (it is saved as seen once it has played), so the
    // next visit plays it again instead of the room's first-visit help.
    ASSERT_EQ(run("open", {"--start", "map"},
                  _dir.write("open_script.txt", std::string("480 tap ") + kTowersButton + "\n800 end\n")),
              0)
        << output("open");
    const ValueMap opened = room("open");
    ASSERT_EQ(at(opened, "name").asString(), "tower_room") << output("open");
    std::set<std::string> listed;
    std::string sisters;
    for (const Value& portrait : at(opened, "portraits").asValueVector()) {
        const std::string tower = at(portrait.asValueMap(), "tower").asString();
        EXPECT_NE(tower, "BQ7_TOWER_ICE_BLOCK") << "a level places it; no player chooses it";
        if (kSpecial.count(tower) == 0) continue;
        listed.insert(tower);
        EXPECT_FALSE(at(portrait.asValueMap(), "locked").asBool()) << tower;
        if (tower == kSisters) sisters = point(portrait);
    }
    EXPECT_EQ(listed, kSpecial);
    ASSERT_FALSE(sisters.empty());
    // The bomb tower's slot: level 1 places none of its own, as it does an arrow tower.
    std::string fourth;
    for (const Value& slot : at(opened, "slots").asValueVector()) {
        if (at(slot.asValueMap(), "position").asInt() == kSlot) fourth = point(slot);
    }
    ASSERT_FALSE(fourth.empty());
    const std::string equip = std::string("480 tap ") + kTowersButton + "\n900 tap " + sisters + "\n930 tap " +
                              point(at(opened, "action")) + "\n960 tap " + fourth + "\n1000 tap " +
                              point(at(opened, "done")) + "\n1060 end\n";
    ASSERT_EQ(run("equip", {"--start", "map"}, _dir.write("equip_script.txt", equip)), 0) << output("equip");
    const ValueMap saved = plist(_dir.file("save") + "/save_data.plist");
    const ValueMap state = at(at(saved, "towers").asValueMap(), kSisters).asValueMap();
    EXPECT_TRUE(at(state, "selected").asBool()) << output("equip");
    EXPECT_EQ(at(state, "position").asInt(), kSlot);

    // Level 1: the holder's fourth item builds the sisters, which stand there.
    ASSERT_EQ(run("menu", {"--level", "1"},
                  _dir.write("menu_script.txt", std::string("60 tap ") + kHolder + "\n90 report\n100 end\n")),
              0)
        << output("menu");
    const ValueMap quickMenu = at(at(report("menu"), "interface").asValueMap(), "quick_menu").asValueMap();
    const ValueVector items = at(quickMenu, "items").asValueVector();
    ASSERT_GT(items.size(), static_cast<std::size_t>(kSlot)) << output("menu");
    EXPECT_EQ(at(items[kSlot].asValueMap(), "action_key").asString(), "wicked_sisters_level1");
    const int holder = at(quickMenu, "holder").asInt();
    ASSERT_EQ(run("build", {"--level", "1"},
                  _dir.write("build_script.txt", "60 tower " + std::to_string(holder) +
                                                     " upgrade_tower wicked_sisters_level1\n70 call_wave\n900 report\n"
                                                     "910 end\n")),
              0)
        << output("build");
    const ValueMap built = report("build");
    EXPECT_EQ(at(built, "errors").asInt(), 0) << output("build");
    EXPECT_EQ(output("build").find("refused"), std::string::npos) << output("build");
    bool standing = false;
    for (const Value& noted : at(built, "unit_reports").asValueVector()) {
        for (const Value& tower : at(noted.asValueMap(), "towers").asValueVector()) {
            standing = standing || at(tower.asValueMap(), "type").asString() == "wicked_sisters_level1";
        }
    }
    EXPECT_TRUE(standing) << output("build");
}

// A player who chose another kind in place of the shadow archers: the arrow towers that level 1 and the crowd
// ground build themselves stand with their pictures (they once had none, and every one logged errors as it drew),
// and an empty holder's menu offers the chosen kind in the archers' slot.
TEST_F(SpecialTowerRunTest, ArrowTowersALevelBuildsStandWholeWhenTheShadowArchersAreNotChosen)
{
    const struct {
        const char* level;
        int arrowTowers;
        const char* script;
    } cases[] = {
        {"1", 1, "60 tap 300 300\n90 report\n100 end\n"},
        {"166", 20, "60 report\n100 end\n"},
    };
    for (const auto& run : cases) {
        SCOPED_TRACE(std::string("level ") + run.level);
        const std::string name = std::string("level") + run.level;
        ASSERT_EQ(this->run(name, {"--level", run.level, "--tower", "BQ7_TOWER_SPIDER_NEST=0"},
                            _dir.write(name + "_script.txt", run.script)),
                  0)
            << output(name);
        const ValueMap played = report(name);
        EXPECT_EQ(at(played, "errors").asInt(), 0) << output(name);
        int arrowTowers = 0;
        const ValueVector notes = at(played, "unit_reports").asValueVector();
        ASSERT_FALSE(notes.empty());
        for (const Value& tower : at(notes.front().asValueMap(), "towers").asValueVector()) {
            arrowTowers += at(tower.asValueMap(), "type").asString() == "arrow_tower_1" ? 1 : 0;
        }
        EXPECT_EQ(arrowTowers, run.arrowTowers);
        // Level 1's script opens an empty holder's menu.
        if (std::string(run.level) != "1") continue;
        const Value& menu = at(at(played, "interface").asValueMap(), "quick_menu");
        ASSERT_EQ(menu.getType(), Value::Type::MAP) << output(name);
        const ValueVector items = at(menu.asValueMap(), "items").asValueVector();
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(at(items.front().asValueMap(), "action_key").asString(), "spider_nest_1");
    }
}

} // namespace
