// The kinds a player of the campaign is given or sold, played from the player's save or the runner options
// that stand for the player's choices: the dark knights, level 1's reward, equipped in the tower room and built
// on level 2, load their guards' pictures and win the level, their guards striking what they hold, and the
// gatehouse's quick menu keeps its rally and sell items apart; the fire item's patch burns the grunts that walk
// through it for its four seconds; the area items are refused, with the error mark and nothing spent, where
// they would reach no unit, and spent where they do; the item bomb lands on the tapped grunt and the trace names
// what its blast struck and where.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using bqtest::at;
using bqtest::countLines;
using bqtest::framesOf;
using bqtest::point;
using bqtest::TraceLine;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

const char* const kTowersButton = "455 68";
const char* const kKnights = "BQ7_TOWER_DARK_KNIGHTS";
// Level 2's third holder, (292, 520), beside the road the grunts walk up.
const char* const kGatehouseHolder = "2";
const char* const kGatehouseAt = "292 520";

// The power's state in a report's "powers".
std::string powerState(const ValueMap& report, const std::string& key)
{
    for (const Value& entry : at(report, "powers").asValueVector()) {
        if (at(entry.asValueMap(), "key").asString() == key) return at(entry.asValueMap(), "state").asString();
    }
    return "";
}

// What the script's report at the frame noted of the enemies: their health, by their order.
std::vector<int> enemyHealthAt(const ValueMap& report, int frame)
{
    std::vector<int> health;
    for (const Value& noted : at(report, "unit_reports").asValueVector()) {
        if (at(noted.asValueMap(), "frame").asInt() != frame) continue;
        for (const Value& unit : at(noted.asValueMap(), "units").asValueVector()) {
            if (at(unit.asValueMap(), "army").asInt() == 0) health.push_back(at(unit.asValueMap(), "health").asInt());
        }
    }
    return health;
}

// A player's save carried from run to run, and level runs with their traces, all with seed 11.
class CampaignKindsRunTest : public bqtest::RoomRunTest {
protected:
    int play(const std::string& name, std::vector<std::string> options, const std::string& script)
    {
        std::vector<std::string> args = {"--headless", "--seed", "11", "--script", _dir.write(name + "_script.txt", script),
                                         "--report", _dir.file(name + ".plist"), "--trace", _dir.file(name + "_trace.txt"),
                                         "--tutorial-viewed"};
        args.insert(args.end(), options.begin(), options.end());
        return bqtest::runGame(args, _dir.file(name + ".txt"));
    }
    std::vector<TraceLine> trace(const std::string& name) const
    {
        return bqtest::traceLines(bqtest::TempDir::read(_dir.file(name + "_trace.txt")));
    }
    // Level 1 won, its reward cards closed, and the knights put into the fifth slot in the tower room.
    void winTheKnights()
    {
        ASSERT_EQ(run("one", {"--level", "1"}, bqtest::kLevelOneDefended), 0) << output("one");
        ASSERT_EQ(at(report("one"), "outcome").asString(), "victory");
        ASSERT_EQ(closeLevelRewards(), 0) << output("rewards");
        ASSERT_EQ(run("open", {"--start", "map"},
                      _dir.write("open_script.txt", std::string("480 tap ") + kTowersButton + "\n560 end\n")),
                  0)
            << output("open");
        const ValueMap opened = room("open");
        std::string knights;
        for (const Value& portrait : at(opened, "portraits").asValueVector()) {
            if (at(portrait.asValueMap(), "tower").asString() == kKnights) knights = point(portrait);
        }
        std::string fifth;
        for (const Value& slot : at(opened, "slots").asValueVector()) {
            if (at(slot.asValueMap(), "position").asInt() == 4) fifth = point(slot);
        }
        ASSERT_FALSE(knights.empty() || fifth.empty()) << output("open");
        const std::string script = std::string("480 tap ") + kTowersButton + "\n840 tap " + knights + "\n860 tap " +
                                   point(at(opened, "action")) + "\n880 tap " + fifth + "\n920 tap " +
                                   point(at(opened, "done")) + "\n980 end\n";
        ASSERT_EQ(run("equip", {"--start", "map"}, _dir.write("equip_script.txt", script)), 0) << output("equip");
        const ValueMap saved = plist(_dir.file("save") + "/save_data.plist");
        ASSERT_EQ(at(at(at(saved, "towers").asValueMap(), kKnights).asValueMap(), "position").asInt(), 4);
    }
    std::vector<std::string> withSave() const { return {"--level", "2", "--save-dir", _dir.file("save")}; }
};

TEST_F(CampaignKindsRunTest, TheDarkKnightsWonOnLevelOneShowTheirGuardsStrikeAndWinLevelTwo)
{
    ASSERT_NO_FATAL_FAILURE(winTheKnights());

    // Level 2 held by two arrow towers and the knights' gatehouse by the road.
    const std::string defended = std::string("1 tower 0 upgrade_tower arrow_tower_1\n1 tower 1 upgrade_tower "
                                             "arrow_tower_1\n1 tower ") +
                                 kGatehouseHolder + " upgrade_tower sample_gatehouse\n60 call_wave\n";
    ASSERT_EQ(play("two", withSave(), defended), 0) << output("two");
    const ValueMap two = report("two");
    EXPECT_EQ(at(two, "errors").asInt(), 0) << output("two");
    EXPECT_EQ(output("two").find("is not loaded"), std::string::npos) << output("two");
    EXPECT_EQ(output("two").find("refused"), std::string::npos) << output("two");
    EXPECT_EQ(at(two, "outcome").asString(), "victory");
    EXPECT_EQ(at(two, "enemies_killed").asInt(), at(two, "enemies_spawned").asInt());
    const std::vector<TraceLine> lines = trace("two");
    EXPECT_GT(countLines(lines, {"sample_guard#-1", "melee", "action"}), 10) << "the guards fight what they hold";
}

TEST_F(CampaignKindsRunTest, TheGatehousesRingKeepsItsRallyAndSellItemsAnIconsWidthApart)
{
    ASSERT_NO_FATAL_FAILURE(winTheKnights());
    // Opened by a tap on the gatehouse: two taps on the rally item must not sell it.
    ASSERT_EQ(play("ring", withSave(),
                   std::string("1 tower ") + kGatehouseHolder + " upgrade_tower sample_gatehouse\n200 tap_map " +
                       kGatehouseAt + "\n240 end\n"),
              0)
        << output("ring");
    const ValueMap ring = report("ring");
    const ValueMap menu = at(at(ring, "interface").asValueMap(), "quick_menu").asValueMap();
    EXPECT_EQ(at(menu, "holder").asInt(), 2) << output("ring");
    const ValueVector items = at(menu, "items").asValueVector();
    ASSERT_EQ(items.size(), 2u) << output("ring");
    std::vector<std::string> actions;
    for (const Value& item : items) actions.push_back(at(item.asValueMap(), "action_type").asString());
    EXPECT_EQ(actions, (std::vector<std::string>{"move_rally", "sell_tower"}));
    const float dx = at(items[0].asValueMap(), "x").asFloat() - at(items[1].asValueMap(), "x").asFloat();
    const float dy = at(items[0].asValueMap(), "y").asFloat() - at(items[1].asValueMap(), "y").asFloat();
    EXPECT_GE(std::hypot(dx, dy), 40.0f) << point(items[0]) << " and " << point(items[1]);

    // Two taps on the rally item's point: the gatehouse still stands.
    const std::string rally = point(items[0]);
    ASSERT_EQ(play("taps", withSave(),
                   std::string("1 tower ") + kGatehouseHolder + " upgrade_tower sample_gatehouse\n200 tap_map " +
                       kGatehouseAt + "\n230 tap " + rally + "\n260 tap " + rally + "\n300 report\n310 end\n"),
              0)
        << output("taps");
    int gatehouses = 0;
    const ValueMap taps = report("taps");
    for (const Value& noted : at(taps, "unit_reports").asValueVector()) {
        for (const Value& tower : at(noted.asValueMap(), "towers").asValueVector()) {
            gatehouses += at(tower.asValueMap(), "type").asString() == "sample_gatehouse" ? 1 : 0;
        }
    }
    EXPECT_EQ(gatehouses, 1) << output("taps");
}

TEST_F(CampaignKindsRunTest, TheFirePatchBurnsTheGruntsThatWalkThroughItForFourSeconds)
{
    // At frame 600 a grunt stands at (403, 533), the others coming up the road behind it.
    ASSERT_EQ(play("fire", {"--level", "2", "--item", "BQ7_POWER_UP_VALYRIAN_FIRE=1", "--equip", "BQ7_POWER_UP_VALYRIAN_FIRE"},
                   "60 call_wave\n600 cast BQ7_POWER_UP_VALYRIAN_FIRE 403 533\n700 report\n800 report\n900 report\n"
                   "1000 end\n"),
              0)
        << output("fire");
    const ValueMap fire = report("fire");
    EXPECT_EQ(at(fire, "errors").asInt(), 0) << output("fire");
    EXPECT_EQ(powerState(fire, "BQ7_POWER_UP_VALYRIAN_FIRE"), "spent");
    // The patch lies there 4 s, then fades for half a second; it burns while it lies there.
    const std::vector<TraceLine> lines = trace("fire");
    EXPECT_EQ(framesOf(lines, {"object", "", "", "valyrian_fire_patch", "403.00,533.00", "decals", "created"}),
              std::vector<int>{600});
    EXPECT_EQ(framesOf(lines, {"object", "", "", "valyrian_fire_patch", "", "", "removed"}), std::vector<int>{870});
    EXPECT_EQ(framesOf(lines, {"object", "", "", "valyrian_fire_burn", "403.00,533.00", "", "created"}),
              std::vector<int>{600});
    EXPECT_EQ(framesOf(lines, {"object", "", "", "valyrian_fire_burn", "", "", "removed"}), std::vector<int>{840});
    // Each noted grunt starts with 16 health: the ones that walked through have lost some, more as time goes.
    int burnt = 0;
    int lost = 0;
    for (int frame : {700, 800, 900}) {
        const std::vector<int> health = enemyHealthAt(fire, frame);
        ASSERT_EQ(health.size(), 5u) << frame;
        int frameLost = 0;
        for (int value : health) frameLost += 16 - value;
        EXPECT_GT(frameLost, lost) << "at frame " << frame;
        lost = frameLost;
        if (frame == 900) {
            for (int value : health) burnt += value < 16 ? 1 : 0;
        }
    }
    EXPECT_GE(burnt, 3) << "grunts that walked through the patch";
}

struct AreaItem {
    const char* id;
    // The kind of the objects that touch the units where it is cast.
    const char* object;
    // Where a cast at frame 800 reaches a unit (a grunt on the road, the hero at its post).
    const char* reaching;
    // Whether the level point (900, 650), far from the road, reaches nobody once the grunts walk: the wrath
    // reaches every enemy wherever it is cast.
    bool refusedOffTheRoad;
};

void PrintTo(const AreaItem& item, std::ostream* out)
{
    *out << item.id;
}

class AreaItemRunTest : public CampaignKindsRunTest, public ::testing::WithParamInterface<AreaItem> {};

TEST_P(AreaItemRunTest, IsRefusedWhereItWouldReachNobodyAndSpentWhereItReachesAUnit)
{
    const AreaItem& item = GetParam();
    const std::string id = item.id;
    // Before the first wave at the road, then far from the road, then where a unit stands.
    std::string script = "30 cast " + id + " 403 533\n60 call_wave\n";
    if (item.refusedOffTheRoad) script += "700 tap_map 900 650\n";
    script += std::string("800 tap_map ") + item.reaching + "\n900 end\n";
    ASSERT_EQ(play("item", {"--level", "2", "--item", id + "=1", "--equip", id}, script), 0) << output("item");
    const ValueMap played = report("item");
    EXPECT_EQ(at(played, "errors").asInt(), 0) << output("item");
    const std::vector<TraceLine> lines = trace("item");
    std::vector<int> refusals{30};
    if (item.refusedOffTheRoad) refusals.push_back(700);
    EXPECT_EQ(framesOf(lines, {"object", "error_feedback", "", "", "", "top", "created"}), refusals);
    // Made where it reaches a unit, and only then; the one owned is spent by that cast alone.
    const std::vector<int> made = framesOf(lines, {"object", item.object, "", "", "", "", "created"});
    EXPECT_FALSE(made.empty()) << item.object;
    for (int frame : made) EXPECT_EQ(frame, 800) << item.object;
    EXPECT_EQ(powerState(played, id), "spent");
}

INSTANTIATE_TEST_SUITE_P(
    Items, AreaItemRunTest,
    ::testing::Values(AreaItem{"BQ7_POWER_UP_RING_OF_CONTROL", "add_modifiers", "377 559", true},
                      AreaItem{"BQ7_POWER_UP_SOUL_SIPHON", "add_modifiers", "377 559", true},
                      AreaItem{"BQ7_POWER_UP_HEALING_POTION", "add_modifiers", "150 290", true},
                      AreaItem{"BQ7_POWER_UP_DIZEZU_WRATH", "item_dizezu_wrath", "900 650", false}),
    [](const ::testing::TestParamInfo<AreaItem>& info) { return std::string(info.param.id).substr(13); });

TEST_F(CampaignKindsRunTest, TheItemBombLandsOnTheTappedGruntAndTheTraceNamesWhatItStruckAndWhere)
{
    ASSERT_EQ(play("bomb", {"--level", "2", "--item", "BQ7_POWER_UP_BOMB=1"},
                   "60 call_wave\n600 cast BQ7_POWER_UP_BOMB 403 533\n700 report\n710 end\n"),
              0)
        << output("bomb");
    const ValueMap bomb = report("bomb");
    EXPECT_EQ(at(bomb, "errors").asInt(), 0) << output("bomb");
    const std::vector<TraceLine> lines = trace("bomb");
    // The grunt tapped at frame 600 is still under the blast when the bomb lands 39 steps later.
    EXPECT_EQ(framesOf(lines, {"bullet", "parabole", "hit", "grunt", "at", "403.00,533.00"}), std::vector<int>{638});
    EXPECT_EQ(countLines(lines, {"bullet", "parabole", "hit", "-"}), 0);
    const std::vector<int> health = enemyHealthAt(bomb, 700);
    int hurt = 0;
    for (int value : health) hurt += value < 16 ? 1 : 0;
    EXPECT_GE(hurt + (5 - static_cast<int>(health.size())), 1) << "hurt or killed";
}

} // namespace
