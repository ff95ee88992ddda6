// The tower room in the level runner, on the sample content's save after level 1 (whose reward brings the dark
// knights and the fifth slot): the map's towers button opens the room under the spotlight of the fifth slot's
// unlock, which is saved as seen once it has played (the game ending with the room open or not), the knights go
// into that slot by EQUIP and a tap, the save holds them, and the next level's holder offers them as its fifth
// item and builds them.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/Pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using bqtest::at;
using bqtest::point;

const char* const kTowersButton = "455 68";
const char* const kKnights = "BQ7_TOWER_DARK_KNIGHTS";
// The level's holder 1, whose quick menu lists the equipped towers.
const char* const kHolder = "300 300";

int brightness(uint32_t pixel)
{
    return static_cast<int>((pixel >> 24) & 0xFF) + static_cast<int>((pixel >> 16) & 0xFF) +
           static_cast<int>((pixel >> 8) & 0xFF);
}

class TowerRoomRunTest : public bqtest::RoomRunTest {};

TEST_F(TowerRoomRunTest, TheFifthSlotUnlocksUnderTheSpotlightAndTakesTheKnightsIntoBattle)
{
    ASSERT_EQ(run("level", {"--level", "1"}, bqtest::kLevelOneDefended), 0) << output("level");
    ASSERT_EQ(at(report("level"), "outcome").asString(), "victory");
    ASSERT_EQ(closeLevelRewards(), 0) << output("rewards");

    // Opened: the unlock sequence runs instead of the help, its spotlight on the ring.
    const std::string dark = _dir.file("spotlight.png");
    const std::string light = _dir.file("after.png");
    ASSERT_EQ(run("open", {"--start", "map"},
                  _dir.write("open_script.txt", std::string("480 tap ") + kTowersButton + "\n560 screenshot " + dark +
                                                    "\n570 end\n")),
              0)
        << output("open");
    const ValueMap opened = room("open");
    ASSERT_EQ(at(opened, "name").asString(), "tower_room") << output("open");
    EXPECT_TRUE(at(opened, "unlock_sequence").asBool());
    EXPECT_FALSE(at(opened, "help").asBool());
    std::string knights;
    for (const Value& portrait : at(opened, "portraits").asValueVector()) {
        if (at(portrait.asValueMap(), "tower").asString() == kKnights) knights = point(portrait);
    }
    ASSERT_FALSE(knights.empty());
    std::string fifth;
    for (const Value& slot : at(opened, "slots").asValueVector()) {
        if (at(slot.asValueMap(), "position").asInt() != 4) continue;
        fifth = point(slot);
        EXPECT_TRUE(at(slot.asValueMap(), "locked").asBool()) << "until the sequence unlocks it";
        EXPECT_EQ(at(slot.asValueMap(), "tower").asString(), "");
    }
    ASSERT_FALSE(fifth.empty());
    EXPECT_FALSE(at(plist(_dir.file("save") + "/save_data.plist"), "unlock_tower_showd").asBool())
        << "the game ended before the sequence did: it plays again";

    // The game ends with the room still open after the sequence: the sequence is saved as seen, and the next
    // visit opens the room without it (played on a copy of the save, which the runs below go on from).
    const std::string copy = _dir.file("stay_save");
    std::filesystem::copy(_dir.file("save"), copy, std::filesystem::copy_options::recursive);
    const auto runOnCopy = [&](const std::string& name, const std::string& script) {
        return bqtest::runGame({"--headless", "--start", "map", "--seed", "7", "--script",
                                _dir.write(name + "_script.txt", script), "--report", _dir.file(name + ".plist"),
                                "--save-dir", copy, "--tutorial-viewed"},
                               _dir.file(name + ".txt"));
    };
    ASSERT_EQ(runOnCopy("stay", std::string("480 tap ") + kTowersButton + "\n900 end\n"), 0) << output("stay");
    EXPECT_EQ(at(room("stay"), "name").asString(), "tower_room");
    EXPECT_TRUE(at(plist(copy + "/save_data.plist"), "unlock_tower_showd").asBool());
    ASSERT_EQ(runOnCopy("again", std::string("480 tap ") + kTowersButton + "\n560 end\n"), 0) << output("again");
    EXPECT_EQ(at(room("again"), "name").asString(), "tower_room");
    EXPECT_FALSE(at(room("again"), "unlock_sequence").asBool());

    // After the sequence: the knights shown, EQUIP, a tap on the fifth slot, DONE.
    const std::string script = std::string("480 tap ") + kTowersButton + "\n840 tap " + knights + "\n860 tap " +
                               point(at(opened, "action")) + "\n880 tap " + fifth + "\n900 screenshot " + light +
                               "\n920 tap " + point(at(opened, "done")) + "\n980 end\n";
    ASSERT_EQ(run("equip", {"--start", "map"}, _dir.write("equip_script.txt", script)), 0) << output("equip");
    const ValueMap saved = plist(_dir.file("save") + "/save_data.plist");
    const ValueMap knightsState = at(at(saved, "towers").asValueMap(), kKnights).asValueMap();
    EXPECT_TRUE(at(knightsState, "selected").asBool());
    EXPECT_EQ(at(knightsState, "position").asInt(), 4);
    EXPECT_TRUE(at(saved, "unlock_tower_showd").asBool());

    // Dark outside the spotlight's circle, as the room is without it.
    bqtest::Picture spot;
    bqtest::Picture after;
    ASSERT_TRUE(bqtest::readPng(dark, spot));
    ASSERT_TRUE(bqtest::readPng(light, after));
    for (const auto& [x, y] : {std::pair{900, 60}, std::pair{800, 400}}) {
        EXPECT_LT(brightness(bqtest::pixelAt(spot, x, y)) * 2, brightness(bqtest::pixelAt(after, x, y))) << x << " " << y;
    }
    // The ring's middle is in the light.
    EXPECT_NEAR(brightness(bqtest::pixelAt(spot, 184, 768 - 346)), brightness(bqtest::pixelAt(after, 184, 768 - 346)),
                60);

    // The next level: the holder's fifth item builds the knights.
    ASSERT_EQ(run("next", {"--level", "1"},
                  _dir.write("next_script.txt", std::string("60 tap ") + kHolder + "\n90 report\n100 end\n")),
              0)
        << output("next");
    const ValueMap nextReport = report("next");
    const ValueMap quickMenu = at(at(nextReport, "interface").asValueMap(), "quick_menu").asValueMap();
    const ValueVector items = at(quickMenu, "items").asValueVector();
    ASSERT_EQ(items.size(), 5u);
    const std::string fifthItem = at(items[4].asValueMap(), "action_key").asString();
    EXPECT_EQ(fifthItem, "sample_gatehouse") << "the knights' first level";
    const int holder = at(quickMenu, "holder").asInt();
    ASSERT_EQ(run("build", {"--level", "1"},
                  _dir.write("build_script.txt", "60 tower " + std::to_string(holder) + " upgrade_tower " + fifthItem +
                                                     "\n400 report\n410 end\n")),
              0)
        << output("build");
    bool built = false;
    const ValueMap builtReport = report("build");
    for (const Value& noted : at(builtReport, "unit_reports").asValueVector()) {
        for (const Value& tower : at(noted.asValueMap(), "towers").asValueVector()) {
            built = built || at(tower.asValueMap(), "type").asString() == fifthItem;
        }
    }
    EXPECT_TRUE(built) << output("build");
}

} // namespace
