// The level runner on level 1 of the committed sample content with the power bar: the melee reinforcement is
// refused off the road, then drops two trained goonies (their upgrade bought) on it that block the grunts and
// strike them; calling the second wave early shortens its cooldown. The soul impact rains its strikes on the
// road, each kill taking whole seconds off its cooldown, and with the soul storm bought three single strikes
// follow on the grunts. With the juggernaut, the can and the wrath equipped, the juggernaut falls among the
// grunts and fights them, the can gives three lives and the wrath kills every enemy on the field. One seed
// gives one trace and one report. The drill mine, the ring of control and the soul siphon, and the thief goblin,
// the party sarcophagus and the healing potion, equipped three at a time, each do what they say when cast. The
// knight, the hero of a fresh save, calls his warband with the power bar's third button.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using bqtest::countLines;
using bqtest::countWithin;
using bqtest::framesOf;
using bqtest::TraceLine;

const std::vector<std::string> kProgress{"--tutorial-viewed", "--item", "BQ7_POWER_UP_BOMB=2", "--upgrade", "9"};

// Each power of the report's "powers": its state and seconds of cooldown left.
std::map<std::string, std::pair<std::string, float>> powersOf(const engine::ValueMap& report)
{
    std::map<std::string, std::pair<std::string, float>> powers;
    for (const engine::Value& entry : report.at("powers").asValueVector()) {
        const engine::ValueMap& power = entry.asValueMap();
        powers[power.at("key").asString()] = {power.at("state").asString(), power.at("cooldown_left").asFloat()};
    }
    return powers;
}

class PowersRunTest : public bqtest::GroundRunTest {
protected:
    PowersRunTest() : GroundRunTest("1", "level1_powers.txt") {}
};

class SoulImpactRunTest : public bqtest::GroundRunTest {
protected:
    SoulImpactRunTest() : GroundRunTest("1", "level1_soul_impact.txt") {}
};

class ItemsRunTest : public bqtest::GroundRunTest {
protected:
    ItemsRunTest() : GroundRunTest("1", "level1_items.txt") {}
};

// A script that casts each of three items once.
class ItemCastRunTest : public bqtest::GroundRunTest {
protected:
    using GroundRunTest::GroundRunTest;

    // Plays the script with the items equipped, one of each owned: the run ends cleanly, and each item is spent
    // by its one cast. Called through ASSERT_NO_FATAL_FAILURE.
    void playSpent(std::initializer_list<const char*> items, engine::ValueMap& played)
    {
        std::vector<std::string> progress{"--tutorial-viewed"};
        for (const char* item : items) {
            progress.insert(progress.end(), {"--equip", item, "--item", std::string(item) + "=1"});
        }
        ASSERT_EQ(run("first", progress), 0) << output();
        played = report("first");
        EXPECT_EQ(played.at("errors").asInt(), 0) << output();
        EXPECT_EQ(output().find("refused"), std::string::npos) << output();
        const auto powers = powersOf(played);
        for (const char* item : items) {
            ASSERT_EQ(powers.count(item), 1u) << item;
            EXPECT_EQ(powers.at(item).first, "spent") << item << ": cast once";
        }
    }
};

class MoreItemsRunTest : public ItemCastRunTest {
protected:
    MoreItemsRunTest() : ItemCastRunTest("1", "level1_more_items.txt") {}
};

class LastItemsRunTest : public ItemCastRunTest {
protected:
    LastItemsRunTest() : ItemCastRunTest("1", "level1_last_items.txt") {}
};

// The units a report's "report" line at the frame noted.
engine::ValueVector notedUnits(const engine::ValueMap& report, int frame)
{
    for (const engine::Value& entry : report.at("unit_reports").asValueVector()) {
        if (entry.asValueMap().at("frame").asInt() == frame) return entry.asValueMap().at("units").asValueVector();
    }
    return {};
}

// The noted units that carry the modifier, by their army.
std::map<int, int> carriersByArmy(const engine::ValueVector& units, const std::string& modifier)
{
    std::map<int, int> found;
    for (const engine::Value& unit : units) {
        for (const engine::Value& id : unit.asValueMap().at("modifiers").asValueVector()) {
            if (id.asString() == modifier) ++found[unit.asValueMap().at("army").asInt()];
        }
    }
    return found;
}

class KnightUltimateRunTest : public bqtest::GroundRunTest {
protected:
    KnightUltimateRunTest() : GroundRunTest("1", "level1_hero_ultimate.txt") {}
};

class PowersOffRoadRunTest : public bqtest::GroundRunTest {
protected:
    PowersOffRoadRunTest() : GroundRunTest("1", "level1_powers_off_road.txt") {}
};

TEST_F(PowersRunTest, ReinforcementsDropOnTheRoadBlockTheGruntsAndAnEarlyWaveShortensTheCooldown)
{
    ASSERT_EQ(run("first", kProgress), 0) << output();
    const engine::ValueMap first = report("first");
    EXPECT_EQ(first.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << output();
    EXPECT_EQ(first.at("waves_launched").asInt(), 2);
    const std::string text = read("first.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    // Off the road: the refusal mark, and nothing called until the armed button's tap on the road.
    EXPECT_EQ(framesOf(trace, {"object", "error_feedback", "", "", "150.00,300.00", "top", "created"}),
              std::vector<int>{120}) << text;
    EXPECT_EQ(framesOf(trace, {"object", "power_reinforcement_melee", "BQPowerControllerReinforcementMelee", "",
                               "238.00,461.00", "entities", "created"}),
              (std::vector<int>{130, 1450})) << text;
    EXPECT_EQ(countLines(trace, {"object", "confirm_feedback", "", "", "238.00,461.00", "decals", "created"}), 2);
    // Two trained goonies each time, their spawn started; the controller leaves after 0.1 s.
    const std::vector<int> spawns = framesOf(trace, {"demons_goonies_trained#-1", "spawn", "start"});
    EXPECT_EQ(spawns, (std::vector<int>{130, 130, 1450, 1450})) << text;
    EXPECT_EQ(framesOf(trace, {"object", "power_reinforcement_melee", "", "", "", "", "removed"}),
              (std::vector<int>{136, 1456}));

    // The goonies hold the grunts on the road: both sides strike.
    const std::vector<int> goonieStrikes = framesOf(trace, {"demons_goonies_trained#-1", "melee", "action"});
    const std::vector<int> gruntStrikes = framesOf(trace, {"grunt#-1", "melee", "action"});
    EXPECT_GT(countWithin(goonieStrikes, 131, 1449), 0) << text;
    EXPECT_GT(countWithin(gruntStrikes, 131, 1449), 0) << text;
    EXPECT_EQ(countLines(trace, {"demons_goonies#-1"}), 0) << "the upgrade replaces the plain goonies";

    const engine::ValueVector& units = first.at("unit_reports").asValueVector();
    ASSERT_EQ(units.size(), 3u);
    int goonies = 0;
    for (const engine::Value& unit : units[0].asValueMap().at("units").asValueVector()) {
        const engine::ValueMap& entry = unit.asValueMap();
        if (entry.at("type").asString() != "demons_goonies_trained") continue;
        ++goonies;
        EXPECT_EQ(entry.at("army").asInt(), 1);
    }
    EXPECT_EQ(goonies, 2) << "at frame 200";

    // Cast again at 1450, the 10 s cooldown would run to 2050: the wave called at 1500 ended it.
    const auto powers = powersOf(first);
    EXPECT_EQ(powers.at("reinforcement_melee"), std::make_pair(std::string("ready"), 0.0f));
    EXPECT_EQ(powers.at("power_soul_impact").first, "ready");
    EXPECT_EQ(powers.at("power_hero_ultimate").first, "ready");
    // The item slots after the tutorial: bombs owned, the others spent.
    EXPECT_EQ(powers.at("BQ7_POWER_UP_BOMB").first, "ready");
    EXPECT_EQ(powers.at("BQ7_POWER_UP_VALYRIAN_FIRE").first, "spent");
    EXPECT_EQ(powers.at("BQ7_POWER_UP_FREEZE_MINION").first, "spent");

    // The same seed and script: the same trace and report.
    ASSERT_EQ(run("again", kProgress), 0) << output();
    EXPECT_EQ(read("again.txt"), text);
    EXPECT_EQ(engine::Value(report("again")), engine::Value(first));
}

TEST_F(PowersOffRoadRunTest, ATapOffTheRoadSpendsNothingAndKeepsTheButtonArmed)
{
    engine::ValueMap result;
    ASSERT_NO_FATAL_FAILURE(playClean("off_road", result));
    const auto powers = powersOf(result);
    EXPECT_EQ(powers.at("reinforcement_melee"), std::make_pair(std::string("selected"), 0.0f));
    EXPECT_EQ(powers.count("BQ7_POWER_UP_BOMB"), 0u) << "no items before the tutorial";
    const std::vector<TraceLine> trace = bqtest::traceLines(read("off_road.txt"));
    EXPECT_EQ(countLines(trace, {"object", "power_reinforcement_melee"}), 0);
    EXPECT_EQ(countLines(trace, {"object", "error_feedback", "", "", "150.00,300.00", "top", "created"}), 1);
}

TEST_F(SoulImpactRunTest, TheStrikesKillOnTheRoadEachKillShortensTheCooldownAndTheStormFollowsWhenBought)
{
    const std::vector<std::string> progress{"--tutorial-viewed"};
    ASSERT_EQ(run("first", progress), 0) << output();
    const engine::ValueMap first = report("first");
    EXPECT_EQ(first.at("errors").asInt(), 0) << output();
    const std::string text = read("first.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    // The controller makes the rain where the power is cast, then leaves 0.1 s later.
    EXPECT_EQ(framesOf(trace, {"object", "power_soul_impact", "BQPowerControllerSoulImpact", "-", "238.00,461.00",
                               "entities"}),
              (std::vector<int>{400, 406})) << text;
    EXPECT_EQ(framesOf(trace, {"object", "rain_controller", "BQCOWithRainController", "-", "238.00,461.00", "entities",
                               "created"}),
              std::vector<int>{400});
    // Three strikes 0.3 s apart, the first on the point, each impacting 0.3 s after it comes.
    const std::vector<int> strikes = framesOf(trace, {"object", "soul_impact", "", "", "", "top", "created"});
    EXPECT_EQ(strikes, (std::vector<int>{400, 418, 436})) << text;
    const std::vector<int> impacts = framesOf(trace, {"object", "soul_impact", "", "", "", "top", "impact"});
    EXPECT_EQ(impacts, (std::vector<int>{418, 436, 454}));
    std::vector<int> kills;
    for (const TraceLine& line : trace) {
        if (line.is({"unit", "grunt"}) && line.words.back() == "killed" &&
            std::find(impacts.begin(), impacts.end(), line.frame) != impacts.end()) {
            kills.push_back(line.frame);
        }
    }
    ASSERT_FALSE(kills.empty()) << text;
    // Each kill takes 2 s ("cooldown_reduce" 2.7) off what is left of the running cooldown in whole seconds.
    float left = 30.0f;
    int at = 400;
    for (int kill : kills) {
        left = std::max(0.0f, std::floor(left - static_cast<float>(kill - at) / 60.0f) - 2.0f);
        at = kill;
    }
    left -= static_cast<float>(1000 - at) / 60.0f;
    const auto powers = powersOf(first);
    EXPECT_EQ(powers.at("power_soul_impact").first, "cooling");
    EXPECT_NEAR(powers.at("power_soul_impact").second, left, 0.05f);

    ASSERT_EQ(run("again", progress), 0) << output();
    EXPECT_EQ(read("again.txt"), text);
    EXPECT_EQ(engine::Value(report("again")), engine::Value(first));

    // The soul storm (upgrade 29): single strikes at 1, 1.5 and 2 s, the controller gone with the last.
    ASSERT_EQ(run("storm", {"--tutorial-viewed", "--upgrade", "29"}), 0) << output();
    const std::vector<TraceLine> storm = bqtest::traceLines(read("storm.txt"));
    EXPECT_EQ(framesOf(storm, {"object", "power_soul_impact", "BQPowerControllerSoulImpact", "-", "238.00,461.00",
                               "entities", "removed"}),
              std::vector<int>{520});
    const std::vector<int> rains = framesOf(storm, {"object", "rain_controller", "", "", "", "", "created"});
    EXPECT_EQ(rains, (std::vector<int>{400, 460, 490, 520})) << read("storm.txt");
    EXPECT_EQ(report("storm").at("errors").asInt(), 0);
}

TEST_F(ItemsRunTest, TheJuggernautFightsTheCanGivesThreeLivesAndTheWrathClearsTheField)
{
    const char* const items[] = {"BQ7_POWER_UP_JUGGERNAUT_REMOTE_CONTROL", "BQ7_POWER_UP_SOULS_IN_A_CAN",
                                 "BQ7_POWER_UP_DIZEZU_WRATH"};
    std::vector<std::string> progress{"--tutorial-viewed"};
    for (const char* item : items) progress.insert(progress.end(), {"--equip", item, "--item", std::string(item) + "=1"});
    ASSERT_EQ(run("first", progress), 0) << output();
    const engine::ValueMap first = report("first");
    EXPECT_EQ(first.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << output();
    const std::string text = read("first.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);
    const auto powers = powersOf(first);
    for (const char* item : items) EXPECT_EQ(powers.at(item).first, "spent") << item << ": equipped, cast once";

    // The juggernaut falls from 100 points over the screen, lands 0.3 s later and fights as an ally.
    EXPECT_EQ(framesOf(trace, {"object", "item_juggernaut", "BQCOItemJuggernaut", "-", "238.00,868.00", "entities",
                               "created"}),
              std::vector<int>{520}) << text;
    EXPECT_EQ(framesOf(trace, {"object", "item_juggernaut", "", "", "238.00,461.00", "", "removed"}), std::vector<int>{538});
    EXPECT_EQ(framesOf(trace, {"juggernaut#-1", "spawn", "start"}), std::vector<int>{538});
    EXPECT_GT(countLines(trace, {"juggernaut#-1", "melee", "action"}), 0);
    bool ally = false;
    for (const engine::Value& unit : first.at("unit_reports").asValueVector()[0].asValueMap().at("units").asValueVector()) {
        const engine::ValueMap& entry = unit.asValueMap();
        if (entry.at("type").asString() == "juggernaut") ally = entry.at("army").asInt() == 1;
    }
    EXPECT_TRUE(ally);

    // Level 1 starts with 20 lives and no grunt got through: the can's three hearts make 23.
    EXPECT_EQ(first.at("enemies_escaped").asInt(), 0);
    EXPECT_EQ(first.at("lives").asInt(), 23);
    EXPECT_EQ(framesOf(trace, {"object", "item_souls_in_a_can", "BQCOSoulsInACan"}).size(), 2u);

    // The wrath's burst kills every enemy that came before it.
    const std::vector<int> burst = framesOf(trace, {"object", "item_dizezu_wrath", "", "", "", "", "burst"});
    ASSERT_EQ(burst.size(), 1u) << text;
    EXPECT_EQ(burst[0], 2010 + 84) << "1.4 s after the cast";
    int before = 0;
    int gone = 0;
    for (const TraceLine& line : trace) {
        if (line.words.size() < 2 || line.words[0] != "unit" || line.frame > burst[0]) continue;
        if (line.words.back() == "spawned") ++before;
        if (line.words.back() == "killed" || line.words.back() == "escaped") ++gone;
    }
    EXPECT_GT(before, 0);
    EXPECT_EQ(gone, before) << "nothing of the army left standing";

    ASSERT_EQ(run("again", progress), 0) << output();
    EXPECT_EQ(read("again.txt"), text);
    EXPECT_EQ(engine::Value(report("again")), engine::Value(first));
}

// The drill mine, the ring and the siphon: a mine burrows from the road to the nearest grunt and blows up under
// it, the grunt by the tapped point turns to the player's side and the grunt by the next one is drained; each item
// is spent by its cast.
TEST_F(MoreItemsRunTest, TheMineBlowsUpUnderAGruntTheRingTurnsOneAndTheSiphonDrainsOne)
{
    engine::ValueMap first;
    ASSERT_NO_FATAL_FAILURE(
        playSpent({"BQ7_POWER_UP_DRILL_MINE", "BQ7_POWER_UP_RING_OF_CONTROL", "BQ7_POWER_UP_SOUL_SIPHON"}, first));
    const std::string text = read("first.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    // The mine leaves the road's tapped point and blows up where it finds a grunt; no tower has fired yet.
    EXPECT_EQ(framesOf(trace, {"object", "mine", "BQCOMine", "-", "238.00,461.00", "decals", "created"}),
              std::vector<int>{700}) << text;
    const std::vector<int> blast = framesOf(trace, {"object", "mine", "BQCOMine", "", "", "", "exploded"});
    ASSERT_EQ(blast.size(), 1u) << text;
    EXPECT_GT(blast[0], 700);
    EXPECT_GT(countWithin(framesOf(trace, {"unit", "grunt", "", "killed"}), blast[0], blast[0]), 0) << text;

    // The ring: the grunt by the tapped point fights for the player; the others stay enemies.
    EXPECT_EQ(carriersByArmy(notedUnits(first, 902), "ring_of_control"), (std::map<int, int>{{1, 1}}));
    // The siphon: the grunt by its point is drained, and keeps losing health.
    const auto drained = [&first](int frame) {
        int health = -1;
        for (const engine::Value& unit : notedUnits(first, frame)) {
            for (const engine::Value& id : unit.asValueMap().at("modifiers").asValueVector()) {
                if (id.asString() == "soul_siphon_drain") health = unit.asValueMap().at("health").asInt();
            }
        }
        return health;
    };
    EXPECT_EQ(carriersByArmy(notedUnits(first, 1102), "soul_siphon_drain"), (std::map<int, int>{{0, 1}}));
    EXPECT_LT(drained(1102), 16);
    EXPECT_LT(drained(1160), drained(1102));
}

// The thief goblin, the sarcophagus and the potion: the goblin steals 30 gold for the player and goes, mummies
// of the player's side come out by the road, and the struck hero is healed to full where it stands.
TEST_F(LastItemsRunTest, TheGoblinStealsGoldTheMummiesComeOutAndThePotionHealsTheHero)
{
    engine::ValueMap first;
    ASSERT_NO_FATAL_FAILURE(playSpent(
        {"BQ7_POWER_UP_THIEF_GOBLIN", "BQ7_POWER_UP_PARTY_SARCOPHAGUS", "BQ7_POWER_UP_HEALING_POTION"}, first));
    const std::string text = read("first.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    // No tower and an idle hero kill nothing: the gold between the reports is the goblin's.
    EXPECT_EQ(countLines(trace, {"item_thief_goblin#-1", "steal_gold", "gold", "10"}), 3) << text;
    EXPECT_EQ(countLines(trace, {"item_thief_goblin#-1", "steal_gold", "leave"}), 1) << text;
    const auto gold = [&first](int frame) {
        for (const engine::Value& entry : first.at("unit_reports").asValueVector()) {
            if (entry.asValueMap().at("frame").asInt() == frame) return entry.asValueMap().at("gold").asInt();
        }
        return -1;
    };
    EXPECT_EQ(gold(1000) - gold(699), 30);

    EXPECT_EQ(framesOf(trace, {"object", "party_sarcophagus", "BQCOPartySarcophagus", "", "", "", "created"}),
              std::vector<int>{900}) << text;
    int mummies = 0;
    for (const engine::Value& unit : notedUnits(first, 1098)) {
        const std::string type = unit.asValueMap().at("type").asString();
        if (type == "mummy" || type == "mummy_ra") mummies += unit.asValueMap().at("army").asInt() == 1 ? 1 : 100;
    }
    EXPECT_EQ(mummies, 3) << "three mummies, all the player's";

    const auto heroHealth = [&first](int frame) {
        for (const engine::Value& unit : notedUnits(first, frame)) {
            if (unit.asValueMap().at("type").asString() == "hero_knight") return unit.asValueMap().at("health").asInt();
        }
        return -1;
    };
    // Full health is 400 and the main data's level-1 gain of 10.
    EXPECT_LT(heroHealth(1098), 410) << "struck";
    EXPECT_EQ(heroHealth(1102), 410) << "healed";
}

// The ultimate of a fresh save's hero: the knight's three orcs stand where it is cast and fight the grunts there,
// and only then does the button cool down.
TEST_F(KnightUltimateRunTest, TheKnightsUltimateCallsHisWarbandWhereItIsCast)
{
    engine::ValueMap played;
    ASSERT_NO_FATAL_FAILURE(playClean("first", played));
    const std::vector<TraceLine> trace = bqtest::traceLines(read("first.txt"));
    EXPECT_EQ(framesOf(trace, {"hero_knight#-1", "ultimate", "ultimate"}), std::vector<int>{900}) << read("first.txt");
    EXPECT_EQ(framesOf(trace, {"hero_veruk_orc#-1", "spawn", "start"}), (std::vector<int>{900, 900, 900}));
    EXPECT_GE(countWithin(framesOf(trace, {"hero_veruk_orc#-1", "melee", "action"}), 900, 1200), 1)
        << read("first.txt");
    int orcs = 0;
    for (const engine::Value& entry : played.at("unit_reports").asValueVector()) {
        for (const engine::Value& unit : entry.asValueMap().at("units").asValueVector()) {
            const engine::ValueMap& noted = unit.asValueMap();
            if (noted.at("type").asString() != "hero_veruk_orc") continue;
            ++orcs;
            EXPECT_EQ(noted.at("army").asInt(), 1);
            EXPECT_LT(std::hypot(noted.at("x").asFloat() - 238.0f, noted.at("y").asFloat() - 461.0f), 120.0f);
        }
    }
    EXPECT_EQ(orcs, 3);
    const auto power = powersOf(played).at("power_hero_ultimate");
    EXPECT_EQ(power.first, "cooling");
    // Its 60 s from the cast, 300 frames before the end.
    EXPECT_NEAR(power.second, 60.0f - 300.0f / 60.0f, 0.1f);
}

} // namespace
