// Every hero of the sample hero room as a player meets it, in the level runner: picked with --hero on a fresh
// save and moved onto level 1's road, it fights with its own attack, goes on fighting to the end of the wave
// (a shooter held by a grunt strikes it with its weapon) and gains experience; struck down, it comes back as its
// portrait promises; moved to the swamp ground's lower road, it fights the boss there; left where each campaign
// level puts it, it fights within a minute; with every skill its room sells bought to the top (--skill), level 1
// plays without an error, each skill of the hero's own stands at that level in the report (the toughening as a
// modifier of the hero's), and a skill that is one of its attack's tables, bought alone, shows in what the attack
// does; and on the hero ground its ultimate acts where the power bar's third button is cast. On a fresh save the
// hero room offers every hero but the two that level rewards bring; the last of the list, dragged into view, is
// taken into battle and level 1 places it.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using bqtest::at;
using bqtest::point;
using bqtest::TraceLine;

// The hero stands on level 1's road; a tap on it and one a little further along send it there. The first grunt
// wears armour for three seconds from frame 690, as the hero comes to fight it. The wave's grunts reach the hero
// one after the other until about frame 1800, holding it or held by it.
const char* const kLevelOneScript = "30 tap_map 426 299\n35 tap_map 440 280\n60 call_wave\n"
                                    "690 modifier enemy:1 modifier_sample_unit_extra_data\n760 report\n1200 report\n"
                                    "1801 end\n";
constexpr int kTopLevel = 3;
// The late part of the wave, when every hero has met its grunts, and the least blows or shots it deals in it.
constexpr int kLateFrom = 1200;
constexpr int kLateTo = 1800;
constexpr int kLateStrikes = 3;

// A run's trace and report.
struct Played {
    std::vector<TraceLine> trace;
    ValueMap report;
};
// What a room skill that is one of the attack's tables does, as two runs show it: without the skill and with it.
using TableCheck = std::function<void(const Played& without, const Played& with)>;

struct Hero {
    const char* unit;
    // The attack's skill id and the trace word of its strike ("action" for a blow, "shot" for a shot).
    const char* attack;
    const char* strike;
    // The room skill that is a table of the attack, with its check; none for most.
    const char* table;
    TableCheck check;
    // The hero ground: where the ultimate is cast ("near": on the wagons at once; "ahead": on the road before them,
    // for what waits for them) and the trace lines that show it acted, each with the least count.
    bool ahead;
    std::vector<std::pair<std::vector<std::string>, int>> acted;
    // A unit report's check after the cast, when the ultimate leaves a mark the report shows.
    std::function<void(const ValueMap& noted)> marked;
};

// The frames of the hero's blows and shots, by any of its skills.
std::vector<int> strikeFrames(const std::vector<TraceLine>& trace, const std::string& self)
{
    std::vector<int> frames;
    for (const TraceLine& line : trace) {
        if (line.is({self, "", "shot"}) || line.is({self, "", "action"})) frames.push_back(line.frame);
    }
    return frames;
}

// Named by its unit in the test's messages.
void PrintTo(const Hero& hero, std::ostream* out)
{
    *out << hero.unit;
}

std::string self(const Hero& hero)
{
    return std::string(hero.unit) + "#-1";
}

int objectsWithId(const std::vector<TraceLine>& trace, const std::string& id)
{
    return bqtest::countLines(trace, {"object", "", "", id, "", "", "created"});
}

// The enemies of a unit report that carry the modifier.
int enemiesWith(const ValueMap& noted, const std::string& modifier)
{
    int found = 0;
    for (const Value& unit : at(noted, "units").asValueVector()) {
        if (at(unit.asValueMap(), "army").asInt() != 0) continue;
        for (const Value& id : at(unit.asValueMap(), "modifiers").asValueVector()) found += id.asString() == modifier;
    }
    return found;
}

// The armour of the grunt the script armours, in a run's first unit report; -1 when it is not there.
int armourOfTheArmoured(const ValueMap& report)
{
    const ValueMap& noted = at(report, "unit_reports").asValueVector().at(0).asValueMap();
    for (const Value& unit : at(noted, "units").asValueVector()) {
        for (const Value& id : at(unit.asValueMap(), "modifiers").asValueVector()) {
            if (id.asString() == "unit_extra_data") return at(unit.asValueMap(), "armor").asInt();
        }
    }
    return -1;
}

const std::vector<Hero>& heroes()
{
    static const std::vector<Hero> table = {
        {"hero_knight", "melee", "action", nullptr, nullptr, true,
         {{{"hero_veruk_orc#-1", "spawn", "start"}, 3}, {{"hero_veruk_orc#-1", "melee", "action"}, 1}}, nullptr},
        // The quiver's arrows wear away armour: the armoured grunt the ranger shoots keeps less of it.
        {"hero_ranger", "arrows", "shot", "quiver_of_sorrow",
         [](const Played& without, const Played& with) {
             EXPECT_EQ(armourOfTheArmoured(without.report), 10);
             EXPECT_LT(armourOfTheArmoured(with.report), 10);
         },
         false, {{{"object", "rain_controller", "", "", "", "", "created"}, 1}},
         [](const ValueMap& noted) { EXPECT_GE(enemiesWith(noted, "asra_bleed"), 1); }},
        {"hero_tank", "cannon", "action", nullptr, nullptr, false,
         {{{"hero_tank#-1", "ultimate", "drop"}, 1}, {{"object", "fx_loop_floor", "", "", "", "", "created"}, 3}},
         [](const ValueMap& noted) { EXPECT_GE(enemiesWith(noted, "tank_road_fire"), 1); }},
        // The lord of the storm: each main attack fires at more than one enemy.
        {"hero_dianyun", "range_dinayun_main", "shot", "lord_storm",
         [](const Played& without, const Played& with) {
             const auto attacks = [](const Played& run, const char* what) {
                 return bqtest::countLines(run.trace, {"hero_dianyun#-1", "range_dinayun_main", what});
             };
             EXPECT_EQ(attacks(without, "shot"), attacks(without, "start"));
             EXPECT_GT(attacks(with, "shot"), attacks(with, "start"));
         },
         false, {{{"hero_dianyun_son#-1", "son_shot", "shot"}, 3}}, nullptr},
        {"hero_mammoth", "melee", "action", nullptr, nullptr, false,
         {{{"hero_mammoth#-1", "ultimate", "step"}, 5}, {{"hero_mammoth#-1", "ultimate", "damage"}, 1}}, nullptr},
        {"hero_jigou", "melee", "action", nullptr, nullptr, false,
         {{{"object", "fx_with_area_damage", "", "", "", "", "created"}, 1}},
         [](const ValueMap& noted) { EXPECT_GE(enemiesWith(noted, "jigou_spikes_stun"), 1); }},
        // The magma pool: the shaman's shots leave burning pools.
        {"hero_murglun", "range_unit_distances_murglun", "shot", "magma_pool",
         [](const Played& without, const Played& with) {
             EXPECT_EQ(objectsWithId(without.trace, "hero_murglun_magma"), 0);
             EXPECT_GT(objectsWithId(with.trace, "hero_murglun_magma"), 0);
         },
         false, {{{"object", "rain_controller", "", "", "", "", "created"}, 1}}, nullptr},
        {"hero_oloch", "shadow_bolt", "shot", nullptr, nullptr, false,
         {{{"object", "teleport_portal", "", "", "", "", "created"}, 1}},
         // The rift throws the wagons it reaches back down the road: none is as far on as it would be.
         [](const ValueMap& noted) {
             for (const Value& unit : at(noted, "units").asValueVector()) {
                 if (at(unit.asValueMap(), "army").asInt() == 0) {
                     EXPECT_LT(at(unit.asValueMap(), "node").asInt(), 30);
                 }
             }
         }},
        {"hero_tramin", "wrench_throw", "shot", nullptr, nullptr, true,
         {{{"hero_tramin_ultimate_bomb#-1", "spawn", "start"}, 3},
          {{"hero_tramin_ultimate_bomb#-1", "explode_on_proximity", "triggered"}, 1}},
         nullptr},
        {"hero_mortemis", "bone_dart", "shot", nullptr, nullptr, true,
         {{{"hero_mortemis_champion#-1", "spawn", "start"}, 1}, {{"hero_mortemis_champion#-1", "melee", "action"}, 1}},
         nullptr},
        {"hero_beresad", "melee", "action", nullptr, nullptr, false,
         {{{"hero_beresad#-1", "ultimate", "fire"}, 64}, {{"hero_beresad#-1", "ultimate", "pulse"}, 3},
          {{"hero_beresad#-1", "ultimate", "pulse", "war_wagon"}, 3}},
         nullptr},
        // The vampiric touch: the blows drain health into the hero.
        {"hero_margosa", "normal_melee", "action", "vampiric_touch",
         [](const Played& without, const Played& with) {
             EXPECT_EQ(bqtest::countLines(without.trace, {"hero_margosa#-1", "normal_melee", "drain"}), 0);
             EXPECT_GT(bqtest::countLines(with.trace, {"hero_margosa#-1", "normal_melee", "drain"}), 0);
         },
         false, {{{"hero_margosa#-1", "ultimate", "beast"}, 1}},
         [](const ValueMap& noted) {
             for (const Value& unit : at(noted, "units").asValueVector()) {
                 if (at(unit.asValueMap(), "type").asString() == "hero_margosa") {
                     EXPECT_EQ(at(unit.asValueMap(), "health").asInt(), 700) << "the beast's health";
                 }
             }
         }},
        {"hero_naga", "trident_bolt", "shot", nullptr, nullptr, false,
         {{{"object", "fx_lopp_animation", "", "", "", "", "created"}, 3}},
         [](const ValueMap& noted) { EXPECT_GE(enemiesWith(noted, "naga_maelstrom_pull"), 1); }},
        // The fierce breath: the frost dragon's breath leaves frost where it lands.
        {"hero_eiskalt", "range_unit_distances_eiskalt", "shot", "fierce_breath",
         [](const Played& without, const Played& with) {
             EXPECT_EQ(objectsWithId(without.trace, "hero_eiskalt_frost"), 0);
             EXPECT_GT(objectsWithId(with.trace, "hero_eiskalt_frost"), 0);
         },
         false, {{{"object", "snow_storm", "", "", "", "", "created"}, 1}},
         [](const ValueMap& noted) { EXPECT_GE(enemiesWith(noted, "eiskalt_blizzard_freeze"), 1); }},
        // The spirit cinderfall: the damage the knight took comes back with its next blow.
        {"hero_jacko", "hero_jacko_melee", "action", "spirit_cinderfall",
         [](const Played& without, const Played& with) {
             EXPECT_EQ(bqtest::countLines(without.trace, {"hero_jacko#-1", "hero_jacko_melee", "cinders"}), 0);
             EXPECT_GT(bqtest::countLines(with.trace, {"hero_jacko#-1", "hero_jacko_melee", "cinders"}), 0);
         },
         true,
         {{{"hero_jacko_rider#-1", "spawn", "start"}, 3},
          {{"hero_jacko_rider#-1", "explode_on_proximity", "triggered"}, 1}},
         nullptr},
    };
    return table;
}

class HeroRunTest : public ::testing::TestWithParam<Hero> {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    int run(const std::string& name, const std::string& level, const std::string& script,
            const std::vector<std::string>& more = {})
    {
        std::vector<std::string> args{"--headless", "--level", level, "--seed", "7", "--tutorial-viewed", "--hero",
                                      GetParam().unit, "--script", _dir.write(name + "_script.txt", script),
                                      "--report", _dir.file(name + ".plist"), "--trace", _dir.file(name + ".txt")};
        args.insert(args.end(), more.begin(), more.end());
        return bqtest::runGame(args, _dir.file(name + "_output.txt"));
    }
    ValueMap report(const std::string& name) const
    {
        return engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file(name + ".plist"));
    }
    std::vector<TraceLine> trace(const std::string& name) const
    {
        return bqtest::traceLines(bqtest::TempDir::read(_dir.file(name + ".txt")));
    }
    std::string output(const std::string& name) const { return bqtest::TempDir::read(_dir.file(name + "_output.txt")); }
    // The hero's entry in the run's unit report of the frame; empty when the hero is not among its living units.
    ValueMap heroNotedAt(const std::string& name, int frame) const
    {
        const ValueMap played = report(name);
        for (const Value& noted : at(played, "unit_reports").asValueVector()) {
            if (at(noted.asValueMap(), "frame").asInt() != frame) continue;
            for (const Value& unit : at(noted.asValueMap(), "units").asValueVector()) {
                if (at(unit.asValueMap(), "type").asString() == GetParam().unit) return unit.asValueMap();
            }
        }
        return {};
    }
    // The hero's entry in the run's last unit report.
    ValueMap heroNoted(const std::string& name) const
    {
        ValueMap found;
        const ValueMap played = report(name);
        for (const Value& noted : at(played, "unit_reports").asValueVector()) {
            for (const Value& unit : at(noted.asValueMap(), "units").asValueVector()) {
                if (at(unit.asValueMap(), "type").asString() == GetParam().unit) found = unit.asValueMap();
            }
        }
        return found;
    }
    // The hero-room skills of the hero, as the sample content's hero room lists them.
    static ValueVector roomSkills()
    {
        const ValueMap metagame = engine::FileUtils::getInstance()->getValueMapFromFile(
            std::string(BQ_SOURCE_ASSETS) + "BQ7/Settings/metagame_settings.plist");
        for (const Value& character : at(at(metagame, "heroes").asValueMap(), "characters").asValueVector()) {
            if (at(character.asValueMap(), "unit").asString() == GetParam().unit) {
                return at(character.asValueMap(), "upgradable_skills").asValueVector();
            }
        }
        return {};
    }
    void expectClean(const std::string& name)
    {
        EXPECT_EQ(at(report(name), "errors").asInt(), 0) << output(name);
        EXPECT_EQ(output(name).find("ERROR"), std::string::npos) << output(name);
        EXPECT_EQ(output(name).find("refused"), std::string::npos) << output(name);
    }

    bqtest::TempDir _dir;
};

class HeroLevelOneRunTest : public HeroRunTest {};
class HeroUltimateRunTest : public HeroRunTest {};
class HeroFieldRunTest : public HeroRunTest {};

TEST_P(HeroLevelOneRunTest, FightsGainsExperienceAndEverySkillBoughtShows)
{
    const Hero& hero = GetParam();
    const ValueVector skills = roomSkills();
    ASSERT_EQ(skills.size(), 5u) << "one skill per icon of the room";

    // A fresh save: the hero fights with its own attack and earns experience; the room's skills sleep.
    ASSERT_EQ(run("fresh", "1", kLevelOneScript), 0) << output("fresh");
    expectClean("fresh");
    const std::vector<TraceLine> fresh = trace("fresh");
    EXPECT_GE(bqtest::countLines(fresh, {self(hero), hero.attack, hero.strike}), 1) << "no strike of its own";
    // Held by a grunt or holding one, it goes on fighting: blows or shots to the end of the wave.
    EXPECT_GE(bqtest::countWithin(strikeFrames(fresh, self(hero)), kLateFrom, kLateTo), kLateStrikes)
        << "stopped fighting";
    const ValueMap before = heroNoted("fresh");
    ASSERT_FALSE(before.empty());
    EXPECT_GT(at(before, "xp").asInt(), 0) << "no experience from its attacks";
    const ValueMap freshLevels = at(before, "skill_levels").asValueMap();

    // Every skill of the room at its top level, the ultimate too.
    std::vector<std::string> bought;
    for (const Value& skill : skills) {
        bought.push_back("--skill");
        bought.push_back(at(skill.asValueMap(), "key").asString() + "=" + std::to_string(kTopLevel));
    }
    ASSERT_EQ(run("learnt", "1", kLevelOneScript, bought), 0) << output("learnt");
    expectClean("learnt");
    const ValueMap after = heroNoted("learnt");
    ASSERT_FALSE(after.empty());
    const ValueMap learntLevels = at(after, "skill_levels").asValueMap();
    int own = 0;
    for (const Value& skill : skills) {
        const std::string key = at(skill.asValueMap(), "key").asString();
        if (hero.table != nullptr && key == hero.table) continue;
        SCOPED_TRACE(key);
        // Each names a skill of the hero, asleep until bought and at its learnt level after.
        ASSERT_EQ(learntLevels.count(key), 1u) << "no skill of the hero has the id";
        EXPECT_EQ(at(freshLevels, key.c_str()).asInt(), 0);
        EXPECT_EQ(at(learntLevels, key.c_str()).asInt(), kTopLevel);
        ++own;
    }
    EXPECT_EQ(own, hero.table != nullptr ? 4 : 5);
    // The toughening among them: a lasting modifier of the hero's that softens every blow it takes.
    const auto toughened = [](const ValueMap& noted) {
        for (const Value& id : at(noted, "modifiers").asValueVector()) {
            for (const char* skill : {"iron_skin", "leather_coat", "reactive_armor", "cloud_armor", "thick_hide",
                                      "stone_skin", "coral_skin", "shadow_veil", "plating", "bone_armor",
                                      "brimstone_hide", "night_cloak", "scales", "frost_scales", "gourd_shell"}) {
                if (id.asString() == skill) return true;
            }
        }
        return false;
    };
    EXPECT_FALSE(toughened(before));
    EXPECT_TRUE(toughened(after));
    // The table alone, to its top: what the attack does shows it.
    if (hero.check) {
        const std::string table = std::string(hero.table) + "=" + std::to_string(kTopLevel);
        ASSERT_EQ(run("table", "1", kLevelOneScript, {"--skill", table}), 0) << output("table");
        expectClean("table");
        hero.check(Played{fresh, report("fresh")}, Played{trace("table"), report("table")});
    }
}

TEST_P(HeroUltimateRunTest, ActsOnTheHeroGround)
{
    const Hero& hero = GetParam();
    const std::string ground = bqtest::TempDir::read(BQ_SOURCE_DIR "/tests/fixtures/levels/hero_ground.txt");
    // The war wagons drive the lower road: about x 150 to 230 at frame 700.
    const std::string script = ground + "700 cast power_hero_ultimate " + (hero.ahead ? "330" : "200") +
                               " 560\n760 report\n1100 report\n1101 end\n";
    ASSERT_EQ(run("ground", "hero ground", script), 0) << output("ground");
    expectClean("ground");
    const std::vector<TraceLine> lines = trace("ground");
    EXPECT_EQ(bqtest::framesOf(lines, {self(hero), "ultimate", "ultimate"}), std::vector<int>{700});
    for (const auto& [words, least] : hero.acted) {
        EXPECT_GE(bqtest::countWithin(bqtest::framesOf(lines, words), 700, 1100), least) << words[0] << " " << words[1];
    }
    const ValueMap ended = report("ground");
    for (const Value& power : at(ended, "powers").asValueVector()) {
        if (at(power.asValueMap(), "key").asString() == "power_hero_ultimate") {
            EXPECT_EQ(at(power.asValueMap(), "state").asString(), "cooling");
        }
    }
    const ValueMap played = report("ground");
    if (hero.marked) hero.marked(at(played, "unit_reports").asValueVector().at(0).asValueMap());
}

TEST_P(HeroFieldRunTest, FallsAndComesBackAsItsPortraitPromises)
{
    // Struck down at frame 400 on level 1; the portrait counts down its ten seconds (the storm dragon's eight).
    ASSERT_EQ(run("fallen", "1", "300 report\n400 modifier hero modifier_castle_gate_strike\n460 report\n"
                                 "1300 report\n1301 end\n"),
              0)
        << output("fallen");
    expectClean("fallen");
    const ValueMap before = heroNotedAt("fallen", 300);
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(heroNotedAt("fallen", 460).empty()) << "not struck down";
    const ValueMap back = heroNotedAt("fallen", 1300);
    ASSERT_FALSE(back.empty()) << "never came back";
    EXPECT_EQ(at(back, "health").asInt(), at(before, "health").asInt());
    const ValueMap ended = report("fallen");
    for (const Value& power : at(ended, "powers").asValueVector()) {
        if (at(power.asValueMap(), "key").asString() == "power_hero_ultimate") {
            EXPECT_NE(at(power.asValueMap(), "state").asString(), "closed") << "the ultimate stays closed";
        }
    }
}

TEST_P(HeroFieldRunTest, SentToTheSwampGroundsLowerRoadItFightsTheBoss)
{
    // The hero is tapped at its place once the boss's introduction is over and sent to the lower road, where the
    // fighting boss comes with the third wave at about frame 2300 and walks past it. No tower is built; the area
    // damage clears the first two waves before the boss comes, so only the hero can hurt it.
    const std::string script = "650 tap_map 900 405\n655 tap_map 420 560\n660 call_wave\n"
                               "1000 area_damage 512 384 2000 1000\n1100 call_wave\n"
                               "1800 area_damage 512 384 2000 1000\n3600 report\n3601 end\n";
    ASSERT_EQ(run("swamp", "swamp ground", script), 0) << output("swamp");
    expectClean("swamp");
    const ValueMap hero = heroNotedAt("swamp", 3600);
    ASSERT_FALSE(hero.empty());
    EXPECT_NEAR(at(hero, "y").asFloat(), 560.0f, 30.0f) << "not moved to the road";
    const std::vector<TraceLine> lines = trace("swamp");
    const bool killed = bqtest::countLines(lines, {"unit", "anurian_boss_fight", "", "killed"}) > 0;
    int health = -1;
    const ValueMap played = report("swamp");
    for (const Value& noted : at(played, "unit_reports").asValueVector()) {
        for (const Value& unit : at(noted.asValueMap(), "units").asValueVector()) {
            const ValueMap& entry = unit.asValueMap();
            if (at(entry, "type").asString() == "anurian_boss_fight") health = at(entry, "health").asInt();
        }
    }
    ASSERT_TRUE(killed || health >= 0) << "the boss never came";
    if (!killed) EXPECT_LT(health, 600) << "the boss was never touched";
}

TEST_P(HeroFieldRunTest, WhereTheBossGroundPutsItTheLevelStillEnds)
{
    // Arrow towers by the upper road only: the gryphons of the lower road pass by the hero and its soldiers, who
    // never hold them out of every shooter's reach, and the level is won or lost long before frame 9000.
    ASSERT_EQ(run("boss", "boss ground",
                  "1 tower 3 upgrade_tower arrow_tower_1\n1 tower 4 upgrade_tower arrow_tower_1\n"
                  "1 tower 5 upgrade_tower arrow_tower_1\n60 call_wave\n9000 end\n"),
              0)
        << output("boss");
    expectClean("boss");
    EXPECT_NE(at(report("boss"), "outcome").asString(), "running");
}

TEST_P(HeroFieldRunTest, LeftWhereEachCampaignLevelPutsItItFights)
{
    // Nobody moves the hero: the waves come as they are due, and in a minute the hero meets them where it stands.
    for (const char* level : {"0", "1", "2"}) {
        SCOPED_TRACE(std::string("level ") + level);
        const std::string name = std::string("left_") + level;
        ASSERT_EQ(run(name, level, "60 call_wave\n3600 report\n3601 end\n"), 0) << output(name);
        expectClean(name);
        EXPECT_GE(static_cast<int>(strikeFrames(trace(name), self(GetParam())).size()), kLateStrikes)
            << "never fought";
    }
}

std::string heroName(const ::testing::TestParamInfo<Hero>& info)
{
    return info.param.unit;
}

// Five heroes a suite, so that the suites run side by side.
auto heroesFrom(std::size_t first)
{
    return ::testing::ValuesIn(heroes().begin() + static_cast<std::ptrdiff_t>(first),
                               heroes().begin() + static_cast<std::ptrdiff_t>(std::min(first + 5, heroes().size())));
}

INSTANTIATE_TEST_SUITE_P(First, HeroLevelOneRunTest, heroesFrom(0), heroName);
INSTANTIATE_TEST_SUITE_P(Second, HeroLevelOneRunTest, heroesFrom(5), heroName);
INSTANTIATE_TEST_SUITE_P(Third, HeroLevelOneRunTest, heroesFrom(10), heroName);
INSTANTIATE_TEST_SUITE_P(First, HeroUltimateRunTest, heroesFrom(0), heroName);
INSTANTIATE_TEST_SUITE_P(Second, HeroUltimateRunTest, heroesFrom(5), heroName);
INSTANTIATE_TEST_SUITE_P(Third, HeroUltimateRunTest, heroesFrom(10), heroName);
INSTANTIATE_TEST_SUITE_P(First, HeroFieldRunTest, heroesFrom(0), heroName);
INSTANTIATE_TEST_SUITE_P(Second, HeroFieldRunTest, heroesFrom(5), heroName);
INSTANTIATE_TEST_SUITE_P(Third, HeroFieldRunTest, heroesFrom(10), heroName);

class HeroPickRunTest : public bqtest::RoomRunTest {};

// A room report's portraits, by hero.
std::map<std::string, ValueMap> portraitsOf(const ValueMap& room)
{
    std::map<std::string, ValueMap> found;
    for (const Value& portrait : at(room, "portraits").asValueVector()) {
        found[at(portrait.asValueMap(), "hero").asString()] = portrait.asValueMap();
    }
    return found;
}

TEST_F(HeroPickRunTest, OnAFreshSaveTheLastHeroOfTheRoomIsDraggedIntoViewPickedAndPlaced)
{
    // The map's hero button; the first visit's help closed by a tap on empty space.
    const std::string open = "480 tap 330 68\n540 tap 20 20\n";
    // The portrait list dragged 400 points to the left.
    const std::string drag = "570 down 900 609\n572 move 800 609\n574 move 700 609\n576 move 600 609\n"
                             "578 move 500 609\n580 up 500 609\n";
    ASSERT_EQ(run("fresh", {"--start", "map"}, _dir.write("fresh_script.txt", open + "560 end\n")), 0)
        << output("fresh");
    const ValueMap fresh = room("fresh");
    ASSERT_EQ(at(fresh, "name").asString(), "hero_room") << output("fresh");
    const std::map<std::string, ValueMap> before = portraitsOf(fresh);
    ASSERT_EQ(before.size(), heroes().size());
    for (const auto& [hero, portrait] : before) {
        EXPECT_EQ(at(portrait, "locked").asBool(), hero == "BQ7_HERO_ASRA" || hero == "BQ7_HERO_TANK") << hero;
    }
    const char* const last = "BQ7_HERO_JACK_O_LANTERN";
    ASSERT_GT(at(before.at(last), "x").asFloat(), 1024.0f) << "off the screen until the list is dragged";

    ASSERT_EQ(run("dragged", {"--start", "map"}, _dir.write("dragged_script.txt", open + drag + "660 end\n")), 0)
        << output("dragged");
    const ValueMap dragged = room("dragged");
    const ValueMap jack = portraitsOf(dragged)[last];
    ASSERT_FALSE(jack.empty());
    ASSERT_LT(at(jack, "x").asFloat(), 1000.0f) << "dragged into view";
    const std::string pick = open + drag + "660 tap " + point(Value(jack)) + "\n690 tap " +
                             point(at(dragged, "select")) + "\n720 tap " + point(at(dragged, "done")) + "\n800 end\n";
    ASSERT_EQ(run("pick", {"--start", "map"}, _dir.write("pick_script.txt", pick)), 0) << output("pick");
    const ValueMap saved = plist(_dir.file("save") + "/save_data.plist");
    EXPECT_TRUE(at(at(at(saved, "heroes").asValueMap(), last).asValueMap(), "selected").asBool()) << output("pick");

    ASSERT_EQ(run("level", {"--level", "1"}, _dir.write("level_script.txt", "120 report\n130 end\n")), 0)
        << output("level");
    EXPECT_TRUE(bqtest::notesUnitOfType(report("level"), "hero_jacko")) << output("level");
}

} // namespace
