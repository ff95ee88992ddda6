// The special weapons room in the level runner, on the sample content's save after level 1 (whose gems buy the
// juggernaut): the map's shop button opens the room over its first-visit help; the juggernaut is bought with
// the gems, equipped by EQUIP and a tap on the third slot, and dragged onto the first slot, where it swaps with
// that slot's item; Done saves, and the next level's power bar holds the juggernaut ready to use.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using bqtest::at;
using bqtest::point;

// The map's shop button, in the bottom row, tapped once the map has played level 1's result.
const char* const kShopButton = "702 60";
const char* const kJuggernaut = "BQ7_POWER_UP_JUGGERNAUT_REMOTE_CONTROL";

class SpecialWeaponRoomRunTest : public bqtest::RoomRunTest {
protected:
    ValueMap savedItem(const ValueMap& save, const std::string& item) const
    {
        return at(at(save, "power_ups").asValueMap(), item.c_str()).asValueMap();
    }
};

TEST_F(SpecialWeaponRoomRunTest, TheJuggernautIsBoughtEquippedSwappedIntoTheFirstSlotAndReadyInTheNextLevel)
{
    ASSERT_EQ(run("level", {"--level", "1"}, bqtest::kLevelOneDefended), 0) << output("level");
    ASSERT_EQ(at(report("level"), "outcome").asString(), "victory");
    ASSERT_EQ(closeLevelRewards(), 0) << output("rewards");

    // The first visit: the room over its help, the gems of the level, the juggernaut's price just within them.
    ASSERT_EQ(run("open", {"--start", "map"},
                  _dir.write("open_script.txt", std::string("480 tap ") + kShopButton + "\n540 end\n")),
              0)
        << output("open");
    const ValueMap opened = room("open");
    ASSERT_EQ(at(opened, "name").asString(), "special_weapon_room") << output("open");
    EXPECT_TRUE(at(opened, "help").asBool());
    const std::string gems = at(opened, "gems").asString();
    std::string juggernaut;
    for (const Value& portrait : at(opened, "portraits").asValueVector()) {
        if (at(portrait.asValueMap(), "item").asString() == kJuggernaut) juggernaut = point(portrait);
    }
    ASSERT_FALSE(juggernaut.empty());
    const ValueVector slots = at(opened, "slots").asValueVector();
    ASSERT_EQ(slots.size(), 3u);
    const std::string firstItem = at(slots[0].asValueMap(), "item").asString();
    ASSERT_NE(firstItem, kJuggernaut);
    ASSERT_NE(firstItem, "");

    // The help closed; the juggernaut shown, bought, equipped into the third slot, then dragged from there onto
    // the first (past 10 points, so a drag); the room's report after the drag, before Done.
    const Value& firstSlot = slots[0];
    const Value& thirdSlot = slots[2];
    const int fromX = static_cast<int>(at(thirdSlot.asValueMap(), "x").asFloat());
    const int fromY = static_cast<int>(at(thirdSlot.asValueMap(), "y").asFloat());
    const int toX = static_cast<int>(at(firstSlot.asValueMap(), "x").asFloat());
    const int toY = static_cast<int>(at(firstSlot.asValueMap(), "y").asFloat());
    std::string drag = "730 down " + point(thirdSlot) + "\n";
    for (int step = 1; step <= 4; ++step) {
        drag += std::to_string(730 + 2 * step) + " move " + std::to_string(fromX + (toX - fromX) * step / 4) + " " +
                std::to_string(fromY + (toY - fromY) * step / 4) + "\n";
    }
    drag += "740 up " + point(firstSlot) + "\n";
    const std::string shop = std::string("480 tap ") + kShopButton + "\n540 tap 500 500\n580 tap " + juggernaut +
                             "\n600 tap " + point(at(opened, "buy")) + "\n650 tap " + point(at(opened, "equip")) +
                             "\n670 tap " + point(thirdSlot) + "\n" + drag;
    ASSERT_EQ(run("swap", {"--start", "map"}, _dir.write("swap_script.txt", shop + "780 end\n")), 0) << output("swap");
    const ValueMap swapped = room("swap");
    EXPECT_EQ(at(swapped, "selected").asString(), kJuggernaut);
    EXPECT_EQ(at(swapped, "count").asString(), "1");
    EXPECT_EQ(at(swapped, "gems").asString(), "0") << "the level's " << gems << " gems paid the price";
    EXPECT_FALSE(at(at(swapped, "buy").asValueMap(), "enabled").asBool()) << "no gems left for another";
    EXPECT_FALSE(at(swapped, "busy").asBool());
    const ValueVector after = at(swapped, "slots").asValueVector();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(at(after[0].asValueMap(), "item").asString(), kJuggernaut);
    EXPECT_EQ(at(after[0].asValueMap(), "count").asString(), "1");
    EXPECT_EQ(at(after[2].asValueMap(), "item").asString(), firstItem) << "the two slots swapped";
    for (const Value& portrait : at(swapped, "portraits").asValueVector()) {
        if (at(portrait.asValueMap(), "item").asString() == kJuggernaut) {
            EXPECT_EQ(at(portrait.asValueMap(), "count").asString(), "1") << "the portrait's badge";
        }
    }

    // The same taps and Done: the save holds the amount, the slots and the gems.
    ASSERT_EQ(run("done", {"--start", "map"},
                  _dir.write("done_script.txt", shop + "785 tap " + point(at(opened, "done")) + "\n840 end\n")),
              0)
        << output("done");
    const ValueMap save = plist(_dir.file("save") + "/save_data.plist");
    const ValueMap item = savedItem(save, kJuggernaut);
    EXPECT_EQ(at(item, "amount").asInt(), 1);
    EXPECT_TRUE(at(item, "selected").asBool());
    EXPECT_EQ(at(item, "position").asInt(), 0);
    EXPECT_EQ(at(savedItem(save, firstItem), "position").asInt(), 2);
    EXPECT_TRUE(at(savedItem(save, firstItem), "selected").asBool());
    EXPECT_EQ(at(at(save, "dizezu").asValueMap(), "gems").asInt(), 0);
    EXPECT_TRUE(at(save, "showed_tip_special_weapons").asBool());

    // The next level: the juggernaut's button on the power bar, ready, beside the other two equipped items.
    ASSERT_EQ(run("next", {"--level", "1"}, _dir.write("next_script.txt", "120 report\n130 end\n")), 0) << output("next");
    const ValueMap next = report("next");
    EXPECT_EQ(at(next, "errors").asInt(), 0) << output("next");
    std::string state;
    int items = 0;
    for (const Value& power : at(next, "powers").asValueVector()) {
        const std::string key = at(power.asValueMap(), "key").asString();
        if (key == kJuggernaut) state = at(power.asValueMap(), "state").asString();
        items += key.rfind("BQ7_POWER_UP_", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(state, "ready") << output("next");
    EXPECT_EQ(items, 3);
}

} // namespace
