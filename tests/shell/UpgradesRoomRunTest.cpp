// The upgrades screen and the achievements room in the level runner, on the sample content's save after level 1
// (whose reward brings upgrade points and whose grunts earn an award): two taps on iron will buy it, the points
// drop, the screen comes back with it bought, the save holds it and the next level's hero is tougher; the right
// indicator scrolls to the grunts' award, a tap claims it and the gems reach the map's counter and the save.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/Pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using bqtest::at;
using bqtest::point;

// The map's upgrades and achievements buttons in the bottom row, tapped once the map has given touch back.
const char* const kUpgradesButton = "579 68";
const char* const kAchievementsButton = "940 68";
const char* const kIronWill = "BQ7_UPGRADE_HEROES_IRON_WILL";
const char* const kGrunts = "BQ7_ACHIEVEMENT_T800";

class UpgradesRoomRunTest : public bqtest::RoomRunTest {
protected:
    void SetUp() override
    {
        bqtest::RoomRunTest::SetUp();
        ASSERT_EQ(run("level", {"--level", "1"}, bqtest::kLevelOneDefended), 0) << output("level");
        ASSERT_EQ(at(report("level"), "outcome").asString(), "victory");
        ASSERT_EQ(closeLevelRewards(), 0) << output("rewards");
    }

    ValueMap save() const { return plist(_dir.file("save") + "/save_data.plist"); }

    // The entry of the room's list whose key holds the value.
    static ValueMap find(const ValueMap& room, const char* list, const char* key, const std::string& value)
    {
        for (const Value& entry : at(room, list).asValueVector()) {
            if (at(entry.asValueMap(), key).asString() == value) return entry.asValueMap();
        }
        return {};
    }

    // The hero's health in the `report` line of a short run of level 1.
    int heroHealth(const std::string& name)
    {
        EXPECT_EQ(run(name, {"--level", "1"}, _dir.write(name + "_script.txt", "120 report\n130 end\n")), 0)
            << output(name);
        const ValueMap result = report(name);
        for (const Value& noted : at(result, "unit_reports").asValueVector()) {
            for (const Value& unit : at(noted.asValueMap(), "units").asValueVector()) {
                if (at(unit.asValueMap(), "type").asString() == "hero_knight") return at(unit.asValueMap(), "health").asInt();
            }
        }
        ADD_FAILURE() << "no hero in " << name;
        return 0;
    }
};

TEST_F(UpgradesRoomRunTest, TwoTapsBuyIronWillWhichTheSaveKeepsAndTheNextLevelsHeroShows)
{
    const int before = heroHealth("before");

    // The first visit: the help over the screen, iron will purchasable for one of the points.
    ASSERT_EQ(run("open", {"--start", "map"},
                  _dir.write("open_script.txt", std::string("480 tap ") + kUpgradesButton + "\n540 end\n")),
              0)
        << output("open");
    const ValueMap opened = room("open");
    ASSERT_EQ(at(opened, "name").asString(), "upgrades_room") << output("open");
    EXPECT_TRUE(at(opened, "help").asBool());
    const ValueMap iron = find(opened, "items", "upgrade", kIronWill);
    ASSERT_FALSE(iron.empty());
    EXPECT_EQ(at(iron, "state").asString(), "purchasable");
    const int points = std::stoi(at(opened, "points").asString());
    ASSERT_GE(points, at(iron, "cost").asInt());
    EXPECT_FALSE(at(at(opened, "reset").asValueMap(), "enabled").asBool());

    // Help closed, two taps on iron will, Done, and the screen opened again.
    const std::string ironAt = point(Value(iron));
    const std::string script = std::string("480 tap ") + kUpgradesButton + "\n540 tap 20 20\n580 tap " + ironAt +
                               "\n600 tap " + ironAt + "\n630 tap " + point(at(opened, "done")) + "\n700 tap " +
                               kUpgradesButton + "\n780 end\n";
    ASSERT_EQ(run("buy", {"--start", "map"}, _dir.write("buy_script.txt", script)), 0) << output("buy");
    const ValueMap again = room("buy");
    ASSERT_EQ(at(again, "name").asString(), "upgrades_room") << output("buy");
    EXPECT_FALSE(at(again, "help").asBool()) << "once only";
    EXPECT_EQ(at(again, "points").asString(), std::to_string(points - at(iron, "cost").asInt()));
    EXPECT_EQ(at(find(again, "items", "upgrade", kIronWill), "state").asString(), "bought");
    EXPECT_TRUE(at(at(again, "reset").asValueMap(), "enabled").asBool());
    const ValueMap saved = save();
    EXPECT_TRUE(at(at(at(saved, "upgrades").asValueMap(), kIronWill).asValueMap(), "active").asBool());

    // Iron will makes the hero's health of its level a tenth higher; its main data's 10 stand on top.
    constexpr int kMainDataHealth = 10;
    const int after = heroHealth("after");
    EXPECT_EQ(after, static_cast<int>(std::lround((before - kMainDataHealth) * 1.1)) + kMainDataHealth) << before;
    EXPECT_GT(after, before);
}

TEST_F(UpgradesRoomRunTest, TheRightIndicatorLeadsToTheGruntsAwardWhoseGemsReachTheMapAndTheSave)
{
    ASSERT_EQ(run("open", {"--start", "map"},
                  _dir.write("open_script.txt", std::string("480 tap ") + kAchievementsButton + "\n560 end\n")),
              0)
        << output("open");
    const ValueMap opened = room("open");
    ASSERT_EQ(at(opened, "name").asString(), "achievements_room") << output("open");
    EXPECT_EQ(at(opened, "entries").asValueVector().size(), 75u);
    const ValueMap grunts = find(opened, "entries", "id", kGrunts);
    ASSERT_EQ(at(grunts, "state").asString(), "claimable");
    ASSERT_GT(at(grunts, "x").asFloat(), 1024.0f) << "beyond the right edge";
    ASSERT_GE(at(opened, "right_count").asInt(), 1);
    const int gems = std::stoi(at(opened, "gems").asString());

    // The indicator centres the award's page; a tap claims it, Done saves, and the room opens again.
    const std::string claimAt = "512 " + std::to_string(static_cast<int>(at(grunts, "y").asFloat()));
    const std::string shot = _dir.file("map.png");
    const std::string script = std::string("480 tap ") + kAchievementsButton + "\n540 tap " +
                               point(at(opened, "right")) + "\n600 tap " + claimAt + "\n640 tap " +
                               point(at(opened, "done")) + "\n700 screenshot " + shot + "\n710 tap " +
                               kAchievementsButton + "\n790 end\n";
    ASSERT_EQ(run("claim", {"--start", "map"}, _dir.write("claim_script.txt", script)), 0) << output("claim");
    const ValueMap claimed = room("claim");
    EXPECT_EQ(at(find(claimed, "entries", "id", kGrunts), "state").asString(), "collected") << output("claim");
    // Five grunts' award: 5 gems at the multiplier 1.
    EXPECT_EQ(at(claimed, "gems").asString(), std::to_string(gems + 5));
    const ValueMap saved = save();
    EXPECT_EQ(at(at(saved, "dizezu").asValueMap(), "gems").asInt(), gems + 5);
    bqtest::Picture picture;
    EXPECT_TRUE(bqtest::readPng(shot, picture)) << "the map's picture with its gem counter";
}

} // namespace
