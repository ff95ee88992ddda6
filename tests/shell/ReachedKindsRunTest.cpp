// The level runner on the sample content that lets a player meet the kinds no level showed before: the summoner
// ground's summoning, calling, drilling and altar towers and its hill troll, the tower ground's towers upgraded
// to their fourth levels, and the modifier ground's road of one stretch per modifier kind. Each plays without
// an error or a refused command.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using bqtest::at;
using bqtest::TraceLine;

// The types of the units a report's notes hold, and the modifier ids the units of a type carry in any note.
std::set<std::string> notedModifiers(const engine::ValueMap& report, const std::string& type)
{
    std::set<std::string> ids;
    for (const engine::Value& noted : at(report, "unit_reports").asValueVector()) {
        for (const engine::Value& unit : at(noted.asValueMap(), "units").asValueVector()) {
            if (at(unit.asValueMap(), "type").asString() != type) continue;
            for (const engine::Value& id : at(unit.asValueMap(), "modifiers").asValueVector()) ids.insert(id.asString());
        }
    }
    return ids;
}

// The tower types of the report's note at the frame.
std::set<std::string> notedTowers(const engine::ValueMap& report, int frame)
{
    std::set<std::string> types;
    for (const engine::Value& noted : at(report, "unit_reports").asValueVector()) {
        if (at(noted.asValueMap(), "frame").asInt() != frame) continue;
        for (const engine::Value& tower : at(noted.asValueMap(), "towers").asValueVector()) {
            types.insert(at(tower.asValueMap(), "type").asString());
        }
    }
    return types;
}

class SummonerGroundRunTest : public bqtest::GroundRunTest {
protected:
    SummonerGroundRunTest() : GroundRunTest("summoner ground", "summoner_ground.txt") {}
};

TEST_F(SummonerGroundRunTest, TheTowersSummonAndTrainTheirSoldiersAndTheTrollThrowsAtThePlayersSide)
{
    engine::ValueMap report;
    ASSERT_NO_FATAL_FAILURE(playClean("summoner", report));
    EXPECT_EQ(report.at("outcome").asString(), "victory");
    const std::string text = read("summoner.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);

    // The circle calls an imp on every cooldown; the stone's imps come on top of the circle's.
    const int summons = bqtest::countLines(lines, {"sample_summoning_circle#0", "summon", "action"});
    const int entrances = bqtest::countLines(lines, {"sample_summoned_imp#-1", "spawn", "start"});
    EXPECT_GE(summons, 5) << text;
    EXPECT_GT(entrances, summons) << "the calling stone's imps\n" << text;
    EXPECT_GT(bqtest::countLines(lines, {"sample_summoned_imp#-1", "melee", "action"}), 0) << text;
    // The altar seats both acolytes it was paid for; the recruits strike on the road.
    EXPECT_EQ(bqtest::countLines(lines, {"sample_fire_altar#3", "unit_attach_ignis_altar", "attach"}), 2) << text;
    EXPECT_GT(bqtest::countLines(lines, {"sample_recruit#-1", "recruit_strike", "action"}), 0) << text;

    // The troll throws, and only at the player's side.
    const int throws = bqtest::countLines(lines, {"sample_hill_troll#-1", "throw_back", "shot"});
    EXPECT_GT(throws, 0) << text;
    EXPECT_EQ(bqtest::countLines(lines, {"sample_hill_troll#-1", "throw_back", "shot", "grunt"}), 0) << text;
}

class TowerUpgradesRunTest : public bqtest::GroundRunTest {
protected:
    TowerUpgradesRunTest() : GroundRunTest("tower ground", "tower_ground_upgrades.txt") {}
};

TEST_F(TowerUpgradesRunTest, TheTowersUpgradeToTheirFourthLevelsAndTheMonstersKillAndThrow)
{
    engine::ValueMap report;
    ASSERT_NO_FATAL_FAILURE(playClean("upgrades", report));
    EXPECT_EQ(report.at("outcome").asString(), "victory");
    const std::string text = read("upgrades.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);

    const std::set<std::string> third = notedTowers(report, 1600);
    const std::set<std::string> fourth = notedTowers(report, 3000);
    for (const char* type : {"wicked_sisters_level3", "swamp_monster_level3", "dark_army_blazing_watcher_level3"}) {
        EXPECT_EQ(third.count(type), 1u) << type;
    }
    for (const char* type : {"wicked_sisters_level4", "swamp_monster_level4", "dark_army_blazing_watcher_level4"}) {
        EXPECT_EQ(fourth.count(type), 1u) << type;
    }
    // The upper levels' sisters shoot and their watchers lock their beams (the second level's watcher stands while
    // the first wave's grunts fall short of it, the upgrades to the third being accepted from it).
    for (const char* sister : {"sample_witch_sister_3#-1", "sample_witch_sister_4#-1"}) {
        EXPECT_GT(bqtest::countLines(lines, {sister, "range_unit_green", "action"}), 0) << sister << "\n" << text;
    }
    for (const char* watcher : {"dark_army_blazing_watcher_level3#2", "dark_army_blazing_watcher_level4#2"}) {
        EXPECT_GT(bqtest::countLines(lines, {watcher, "range_locked", "start"}), 0) << watcher << "\n" << text;
    }
    // The third monster's killing bite takes enemies outright; the fourth's mud lands.
    EXPECT_GT(bqtest::countLines(lines, {"sample_swamp_monster_3#-1", "melee_instakill", "instakill"}), 0) << text;
    EXPECT_GT(bqtest::countLines(lines, {"sample_swamp_monster_4#-1", "range_unit", "shot"}), 0) << text;
    EXPECT_GT(bqtest::countLines(lines, {"bullet", "parabole_swamp_monster", "hit"}), 0) << text;
}

class ModifierKindsRunTest : public bqtest::GroundRunTest {
protected:
    ModifierKindsRunTest() : GroundRunTest("modifier ground", "modifier_ground_kinds.txt") {}
};

TEST_F(ModifierKindsRunTest, TheTopRoadsGruntsCarryEveryModifierKindInTurnAndEndAsSheep)
{
    engine::ValueMap report;
    ASSERT_NO_FATAL_FAILURE(playClean("kinds", report));
    const std::set<std::string> carried = notedModifiers(report, "hardy_grunt");
    for (const char* kind : {"overtime_damage_mult", "overtime_health_mult", "overtime_damage_received_mult",
                             "add_modifier_overtime", "silence", "unit_skill_data", "modifier_layer", "inactive",
                             "invisible", "hide_shadow", "stun_red_spin", "winter_lord_damage_over_time",
                             "eiskalt_frozen_throat_slow", "health_multiplier", "range_multiplier", "miss_chance",
                             "levitate"}) {
        EXPECT_EQ(carried.count(kind), 1u) << kind;
    }
    // The last stretch turns them into sheep.
    EXPECT_EQ(notedModifiers(report, "sheep").count("polymorph"), 1u);
}

} // namespace
