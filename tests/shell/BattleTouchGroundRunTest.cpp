// The level runner on the battle-touch ground (level 154) of the committed sample content: taps fire the stove
// and the crystals once they are ready and are ignored while they cool down, the bubble crystal shields the
// hero, and three taps break the three parts, after whose flight the towers are spellbound. One seed gives one
// trace and one report.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using bqtest::framesOf;
using bqtest::TraceLine;
using engine::Value;
using engine::ValueMap;

class BattleTouchGroundRunTest : public bqtest::GroundRunTest {
protected:
    BattleTouchGroundRunTest() : GroundRunTest("battle-touch ground", "battle_touch_ground.txt") {}

    static const ValueMap& line(const ValueMap& report, int index)
    {
        return report.at("unit_reports").asValueVector().at(static_cast<std::size_t>(index)).asValueMap();
    }
    static int towersWith(const ValueMap& line, const std::string& modifier)
    {
        int count = 0;
        for (const Value& tower : line.at("towers").asValueVector()) {
            for (const Value& id : bqtest::at(tower.asValueMap(), "modifiers").asValueVector()) count += id.asString() == modifier;
        }
        return count;
    }
    static bool heroHas(const ValueMap& line, const std::string& modifier)
    {
        for (const Value& unit : line.at("units").asValueVector()) {
            if (unit.asValueMap().at("army").asInt() != 1) continue;
            for (const Value& id : bqtest::at(unit.asValueMap(), "modifiers").asValueVector()) {
                if (id.asString() == modifier) return true;
            }
        }
        return false;
    }
    static std::map<std::string, ValueMap> touchables(const ValueMap& report)
    {
        std::map<std::string, ValueMap> found;
        for (const Value& entry : report.at("level_objects").asValueVector()) {
            const ValueMap& object = entry.asValueMap();
            if (object.count("touch_count") != 0) found[object.at("id").asString()] = object;
        }
        return found;
    }
};

TEST_F(BattleTouchGroundRunTest, TapsFireTheStoveAndCrystalsAndBreakThePartsForTheTowersSpell)
{
    ValueMap first;
    ASSERT_NO_FATAL_FAILURE(playClean("first", first));
    const std::string text = read("first.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);
    EXPECT_EQ(output().find("no class for the key"), std::string::npos) << output();

    // The stove: the tap while it cools down is not taken; ready at 10 s (its 10.7 cut to whole seconds); the
    // tap at 1200 absorbs the enemies in range, whose coins come 1 s later, 0.2 s apart; ready again 10 s after
    // its "shoot".
    const std::vector<std::string> stove{"object", "magical_stove", "BQCOMagicalStove", "stove", "", ""};
    auto stoveAt = [&](const char* event) {
        std::vector<std::string> words = stove;
        words.push_back(event);
        return framesOf(trace, words);
    };
    EXPECT_EQ(stoveAt("ready"), (std::vector<int>{600, 1848}));
    EXPECT_EQ(stoveAt("shoot"), std::vector<int>{1200});
    const std::vector<int> killed = framesOf(trace, {"unit", "soul_grunt"});
    const int absorbed = static_cast<int>(std::count(killed.begin(), killed.end(), 1200));
    EXPECT_GE(absorbed, 1);
    EXPECT_LE(absorbed, 3);
    std::vector<int> coins;
    for (int i = 0; i < absorbed; ++i) coins.push_back(1260 + 12 * i);
    EXPECT_EQ(stoveAt("coin"), coins);

    // The Dizezu crystal: the early tap finds no enemy and it stays ready; the later one shoots, and the beam
    // ends 2 s later.
    const std::vector<int> shots = framesOf(trace, {"object", "dizezu_crystal", "", "", "", "", "shot"});
    ASSERT_FALSE(shots.empty()) << text;
    EXPECT_EQ(shots.front(), 1700);
    EXPECT_EQ(framesOf(trace, {"object", "dizezu_crystal", "", "", "", "", "beam", "off"}), std::vector<int>{1820});

    // The bubble crystal: three pulses 0.333 s apart, the hero shielded.
    EXPECT_EQ(framesOf(trace, {"object", "bullywag_bubble_crystal", "", "", "", "", "pulse"}),
              (std::vector<int>{400, 420, 440}));
    EXPECT_TRUE(heroHas(line(first, 0), "bubble_shield"));

    // The parts: each breaks once; the finale comes when the last has flown, 2.2 s after its tap, and every
    // tower is spellbound for 8 s.
    EXPECT_EQ(framesOf(trace, {"object", "blackburn_part", "", "", "", "", "broken"}), (std::vector<int>{500, 520, 540}));
    EXPECT_EQ(framesOf(trace, {"object", "blackburn_controller", "", "", "", "", "finale"}), std::vector<int>{672});
    EXPECT_EQ(towersWith(line(first, 0), "blackburn_spell"), 0);
    EXPECT_EQ(towersWith(line(first, 1), "blackburn_spell"), 4);
    EXPECT_EQ(towersWith(line(first, 3), "blackburn_spell"), 0) << "8 s later";
    EXPECT_EQ(first.at("achievements").asValueMap().at("BQ7_ACHIEVEMENT_GROOT").asInt(), 1);

    // The cannons: the second falls in at once and fires first, which only brings the first cannon and stuns;
    // then they take turns, the second (with "change_dragon") moving the boss's damage stage, the first stunning,
    // until the first blows up at its third shot, which does nothing to the boss.
    const std::vector<int> secondShots = framesOf(trace, {"object", "cannon", "BQCOCannon", "-", "620.00,110.00", "entities", "shoot"});
    const std::vector<int> firstShots = framesOf(trace, {"object", "cannon", "BQCOCannon", "-", "760.00,110.00", "entities", "shoot"});
    const std::vector<int> blownUp = framesOf(trace, {"object", "cannon", "BQCOCannon", "-", "760.00,110.00", "entities", "explode"});
    ASSERT_GE(secondShots.size(), 3u) << text;
    EXPECT_EQ(firstShots.size(), 2u);
    ASSERT_EQ(blownUp.size(), 1u);
    EXPECT_EQ(framesOf(trace, {"object", "cannon", "BQCOCannon", "-", "760.00,110.00", "entities", "landed"}).front(),
              secondShots.front() + 72) << "the first cannon falls in after the first shot takes effect";
    const std::vector<std::string> controller{"object", "cannon_controller", "BQCOCannonController", "cannons", "0.00,0.00",
                                              "entities"};
    auto controllerAt = [&](std::vector<std::string> event) {
        std::vector<std::string> words = controller;
        words.insert(words.end(), event.begin(), event.end());
        return framesOf(trace, words);
    };
    EXPECT_EQ(controllerAt({"first", "shot"}), std::vector<int>{secondShots.front() + 12});
    std::vector<int> stuns{secondShots.front() + 12};
    for (int shot : firstShots) stuns.push_back(shot + 12);
    EXPECT_EQ(controllerAt({"stun"}), stuns);
    std::vector<int> stages;
    for (std::size_t i = 1; i < secondShots.size(); ++i) stages.push_back(secondShots[i] + 12);
    EXPECT_EQ(controllerAt({"damage", "stage"}), stages);
    EXPECT_EQ(controllerAt({"launch", "waves"}), blownUp);
    EXPECT_EQ(framesOf(trace, {"object", "cannon_traffic_guy", "", "traffic_guy", "", "", "walk"}), std::vector<int>{120});

    std::map<std::string, ValueMap> objects = touchables(first);
    EXPECT_EQ(objects["stove"].at("touch_count").asInt(), 1) << "the tap while cooling is not counted";
    EXPECT_EQ(objects["dizezu_crystal"].at("touch_count").asInt(), 2);
    EXPECT_EQ(objects["bubble_crystal"].at("touch_count").asInt(), 1);
    EXPECT_EQ(first.at("outcome").asString(), "victory");

    ValueMap second;
    ASSERT_NO_FATAL_FAILURE(playClean("second", second));
    EXPECT_EQ(read("second.txt"), text);
    EXPECT_EQ(second, first);
}

} // namespace
