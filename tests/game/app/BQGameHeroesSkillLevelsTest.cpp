/*
 * Checks how applySkillLevels writes a hero's learned skill levels into a settings map. Two things
 * can happen to a map: a row that fits the hero and the map's id or key puts the table entry for
 * the learned level in its place, and a skill named by the map gets its own level. The
 * table-driven cases take the same path: a fresh hero store, skills learned, the save request
 * cleared, the levels applied, then the map compared with the expected one. Incomplete settings
 * are told apart by the logged text.
 */
#include "game/app/BQGameHeroes.h"

#include "game/progress/BQGameSave.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <utility>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// Short builders for the nested settings of the cases.
Value m(std::initializer_list<std::pair<const std::string, Value>> entries)
{
    return Value(ValueMap(entries));
}

Value l(std::initializer_list<Value> entries)
{
    return Value(ValueVector(entries));
}

Value v(int number)
{
    return Value(number);
}

Value v(float number)
{
    return Value(number);
}

Value v(const char* text)
{
    return Value(text);
}

Value character(const char* id, std::initializer_list<const char*> skills)
{
    ValueVector upgradable;
    for (const char* key : skills) upgradable.push_back(m({{"key", v(key)}, {"cost", v(1)}}));
    return m({{"type", v(id)}, {"upgradable_skills", Value(upgradable)}});
}

// These numbers are not positions in the characters list: kMargosa is 6 although its entry is the
// fourth written, so a hero has to be found by its type text.
constexpr int kVeruk = 0;
constexpr int kAsra = 1;
constexpr int kOloch = 2;
constexpr int kMargosa = 6;
constexpr int kTank = 8;
constexpr int kEiskalt = 10;
constexpr int kMurglun = 11;
constexpr int kJackOLantern = 12;
constexpr int kDianyun = 13;

// One call of applySkillLevels: the skills to learn first, the map handed in, the map expected
// back and whether a save must have been requested.
struct Case {
    const char* name;
    int hero;
    std::vector<std::pair<std::string, int>> levels;
    Value settings;
    Value expected;
    // In the cases below this is true where the skill's own level is written and false where only
    // tables are read or nothing applies.
    bool saveRequested;
};

class BQGameHeroesSkillLevelsTest : public bqtest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        writeHeroes(true);
    }

    // With false, Oloch gets teleport in place of ultimate, for the test of an ultimate row
    // without its skill.
    void writeHeroes(bool olochHasUltimate)
    {
        // A skill has to be listed under its hero for its level to be applied; gamma and
        // hero_melee, which the cases use, are left out on purpose.
        const ValueVector characters{
            character("BQ7_HERO_VERUK", {"alpha", "beta"}),
            character("BQ7_HERO_ASRA", {"quiver_of_sorrow", "ultimate"}),
            olochHasUltimate ? character("BQ7_HERO_OLOCH", {"ultimate"}) : character("BQ7_HERO_OLOCH", {"teleport"}),
            character("BQ7_HERO_MARGOSA", {"vampiric_touch", "normal_melee"}),
            character("BQ7_HERO_TANK", {"ultimate"}),
            character("BQ7_HERO_EISKALT", {"fierce_breath"}),
            character("BQ7_HERO_MURGLUN", {"magma_pool"}),
            character("BQ7_HERO_JACK_O_LANTERN", {"spirit_cinderfall"}),
            character("BQ7_HERO_DIANYUN", {"lord_storm"}),
        };
        writeAssetPlist("metagame_settings.plist",
                        {{"heroes", m({{"characters", Value(characters)}, {"level_xp", l({v(0)})}})}});
    }

    // Learns the skills, then forgets the save requests that made.
    static void learn(int hero, const std::vector<std::pair<std::string, int>>& levels)
    {
        for (const auto& level : levels) BQGameHeroes::getInstance()->setSkillLevel(hero, level.first, level.second);
        // Without this the later check could not tell a request made by applySkillLevels from one
        // made by learning.
        BQGameSave::getInstance()->setSaveRequested(false);
    }

    // A fresh store with the case's skills learned applies its levels to the case's settings.
    static void expectApplied(const Case& c)
    {
        // Otherwise levels learned by an earlier case would stay, for example in the Asra cases,
        // which run one after another.
        BQGameHeroes::destroyInstance();
        learn(c.hero, c.levels);
        ValueMap settings = c.settings.asValueMap();
        BQGameHeroes::getInstance()->applySkillLevels(c.hero, settings);
        EXPECT_TRUE(bqtest::sameMap(settings, c.expected.asValueMap())) << c.name;
        EXPECT_EQ(BQGameSave::getInstance()->isSaveRequested(), c.saveRequested) << c.name;
    }
};

// An ordinary skill at level n reads entry n - 1 and at level 0 leaves the setting alone. An
// ultimate reads entry n, so it has a value even when not learned. The chosen entry either goes
// into another setting, with the table kept, or replaces the table itself.
TEST_F(BQGameHeroesSkillLevelsTest, HeroSpecificRowsPickTheEntryOfTheLearnedLevel)
{
    const Value margosaHealing = m({{"healing_custom_points_percent", v(0)},
                                    {"skill_healing_custom_points_percent", l({v(0.1f), v(0.2f)})},
                                    {"duration", v(2)}});
    // At level 1 entry 0 of the table, 0.1, becomes the percent. The settings then also gain
    // modifier_healing_self with the same content; while the skill is not learned that key is
    // absent.
    const Value margosaHealingLevel1 = m({{"healing_custom_points_percent", v(0.1f)},
                                          {"skill_healing_custom_points_percent", l({v(0.1f), v(0.2f)})},
                                          {"duration", v(2)}});
    // quiver_of_sorrow at 2 takes entry 1, 20.7, and stores it cut to 20; Oloch's 30.7 likewise
    // becomes 30. Asra's ultimate at 1 copies the map at entry 1, with min 2, into the nested
    // modifier's damage. The tank's ultimate at 2 takes the third values, 3 and 7. Other floats
    // stay uncut: fierce_breath at 2 gives a damage_area of 2.5. The last two cases must change
    // nothing: one meets a row of another hero, the other holds under key what the row looks for
    // under id.
    const Case cases[] = {
        {"asra quiver not learned", kAsra, {{"quiver_of_sorrow", 0}},
         m({{"key", v("range_unit")}, {"proyectile", m({{"damage_armor", v(5)},
                                                        {"skill_damage_armor", l({v(10.5f), v(20.7f), v(30)})}})}}),
         m({{"key", v("range_unit")}, {"proyectile", m({{"damage_armor", v(5)},
                                                        {"skill_damage_armor", l({v(10.5f), v(20.7f), v(30)})}})}}),
         false},
        {"asra quiver at 2", kAsra, {{"quiver_of_sorrow", 2}},
         m({{"key", v("range_unit")}, {"proyectile", m({{"damage_armor", v(5)},
                                                        {"skill_damage_armor", l({v(10.5f), v(20.7f), v(30)})}})}}),
         m({{"key", v("range_unit")}, {"proyectile", m({{"damage_armor", v(20)},
                                                        {"skill_damage_armor", l({v(10.5f), v(20.7f), v(30)})}})}}),
         false},
        {"asra ultimate at 1", kAsra, {{"ultimate", 1}},
         m({{"key", v("ultimate_hero_asra")},
            {"damage", l({m({{"min", v(1)}}), m({{"min", v(2)}})})},
            {"object", m({{"proyectile", m({{"modifier", m({{"damage", m({{"min", v(0)}})}, {"time", v(3)}})}})}})}}),
         m({{"key", v("ultimate_hero_asra")},
            {"damage", l({m({{"min", v(1)}}), m({{"min", v(2)}})})},
            {"object", m({{"proyectile", m({{"modifier", m({{"damage", m({{"min", v(2)}})}, {"time", v(3)}})}})}})}}),
         false},
        {"oloch ultimate not learned reads entry 0", kOloch, {},
         m({{"key", v("ultimate_hero_oloch")},
            {"object", m({{"teleport_config", m({{"nodes", l({v(30.7f), v(40), v(50)})}})}})}}),
         m({{"key", v("ultimate_hero_oloch")}, {"object", m({{"teleport_config", m({{"nodes", v(30)}})}})}}), false},
        {"margosa vampiric not learned", kMargosa, {},
         m({{"id", v("normal_melee")}, {"key", v("melee")}, {"modifier_healing_self_disabled", margosaHealing}}),
         m({{"id", v("normal_melee")}, {"key", v("melee")}, {"modifier_healing_self_disabled", margosaHealing},
            {"level", v(0)}}),
         true},
        {"margosa vampiric at 1", kMargosa, {{"vampiric_touch", 1}, {"normal_melee", 2}},
         m({{"id", v("normal_melee")}, {"key", v("melee")}, {"modifier_healing_self_disabled", margosaHealing}}),
         m({{"id", v("normal_melee")}, {"key", v("melee")}, {"modifier_healing_self_disabled", margosaHealingLevel1},
            {"modifier_healing_self", margosaHealingLevel1}, {"level", v(2)}}),
         true},
        {"tank ultimate at 2", kTank, {{"ultimate", 2}},
         m({{"key", v("ultimate_hero_tank")},
            {"proyectile", m({{"hit", m({{"max_objects", l({v(1), v(2), v(3)})},
                                         {"object", m({{"modifier_tick", m({{"damage", l({v(5), v(6), v(7)})}})}})}})}})}}),
         m({{"key", v("ultimate_hero_tank")},
            {"proyectile", m({{"hit", m({{"max_objects", v(3)},
                                         {"object", m({{"modifier_tick", m({{"damage", v(7)}})}})}})}})}}),
         false},
        {"eiskalt fierce breath at 2", kEiskalt, {{"fierce_breath", 2}},
         m({{"id", v("range_unit_distances_eiskalt")},
            {"damage_area_fierce_breath", l({v(1.5f), v(2.5f)})},
            {"hit_effect_fierce_breath", l({l({v("a")}), l({v("b"), v("c")})})},
            {"hit_air_effect_fierce_breath", l({l({v("x")}), l({v("y")})})},
            {"proyectile", m({{"damage_area", v(0.5f)}})}}),
         m({{"id", v("range_unit_distances_eiskalt")},
            {"damage_area_fierce_breath", l({v(1.5f), v(2.5f)})},
            {"hit_effect_fierce_breath", l({l({v("a")}), l({v("b"), v("c")})})},
            {"hit_air_effect_fierce_breath", l({l({v("x")}), l({v("y")})})},
            {"proyectile", m({{"damage_area", v(2.5f)}, {"hit", l({v("b"), v("c")})}, {"hit_air", l({v("y")})}})}}),
         false},
        {"murglun magma pool at 1", kMurglun, {{"magma_pool", 1}},
         m({{"id", v("range_unit_distances_murglun")},
            {"proyectile", m({{"decal_magma_pool", l({m({{"file", v("pool1")}}), m({{"file", v("pool2")}})})}})}}),
         m({{"id", v("range_unit_distances_murglun")},
            {"proyectile", m({{"decal_magma_pool", l({m({{"file", v("pool1")}}), m({{"file", v("pool2")}})})},
                              {"decal", m({{"file", v("pool1")}})}})}}),
         false},
        {"jack o'lantern cinderfall at 3", kJackOLantern, {{"spirit_cinderfall", 3}},
         m({{"key", v("hero_jacko_melee")}, {"accumulated_damage_factor_level", l({v(0.1f), v(0.2f), v(0.3f)})}}),
         m({{"key", v("hero_jacko_melee")}, {"accumulated_damage_factor_level", l({v(0.1f), v(0.2f), v(0.3f)})},
            {"accumulated_damage_factor", v(0.3f)}}),
         false},
        {"dianyun lord storm at 1", kDianyun, {{"lord_storm", 1}},
         m({{"id", v("range_dinayun_main")}, {"max_targets_lord_storm", l({v(2), v(3)})}}),
         m({{"id", v("range_dinayun_main")}, {"max_targets_lord_storm", l({v(2), v(3)})}, {"max_targets", v(2)}}),
         false},
        {"a row of another hero does not apply", kOloch, {},
         m({{"key", v("range_unit")}, {"proyectile", m({{"skill_damage_armor", l({v(10)})}})}}),
         m({{"key", v("range_unit")}, {"proyectile", m({{"skill_damage_armor", l({v(10)})}})}}), false},
        {"a row matched by id ignores the key", kDianyun, {{"lord_storm", 1}},
         m({{"key", v("range_dinayun_main")}, {"max_targets_lord_storm", l({v(2), v(3)})}}),
         m({{"key", v("range_dinayun_main")}, {"max_targets_lord_storm", l({v(2), v(3)})}}), false},
    };
    for (const Case& c : cases) expectApplied(c);
}

// A non-null id settles which skill is meant; key is used only where id is absent or null. An id
// the hero lacks therefore leaves level at 4, even though key names beta, learned at 3.
TEST_F(BQGameHeroesSkillLevelsTest, TheSkillsOwnLevelComesFromItsIdBeforeItsKey)
{
    // With alpha at 2 and beta at 1, the first case gives 2 through the id and the second gives 1
    // through the key. A missing level is added. Hero -1 and a skill outside the hero's list leave
    // the map as it is and request no save.
    const Case cases[] = {
        {"id and key", kVeruk, {{"alpha", 2}, {"beta", 1}}, m({{"id", v("alpha")}, {"key", v("beta")}, {"level", v(0)}}),
         m({{"id", v("alpha")}, {"key", v("beta")}, {"level", v(2)}}), true},
        {"key only, no id added", kVeruk, {{"alpha", 2}, {"beta", 1}}, m({{"key", v("beta")}}),
         m({{"key", v("beta")}, {"level", v(1)}}), true},
        {"null id", kVeruk, {{"beta", 3}}, m({{"id", Value()}, {"key", v("beta")}}),
         m({{"id", Value()}, {"key", v("beta")}, {"level", v(3)}}), true},
        {"id the hero lacks", kVeruk, {{"beta", 3}}, m({{"id", v("gamma")}, {"key", v("beta")}, {"level", v(4)}}),
         m({{"id", v("gamma")}, {"key", v("beta")}, {"level", v(4)}}), false},
        {"not an upgradable skill", kVeruk, {{"alpha", 2}}, m({{"key", v("hero_melee")}, {"level", v(4)}}),
         m({{"key", v("hero_melee")}, {"level", v(4)}}), false},
        {"no hero", -1, {}, m({{"key", v("alpha")}, {"level", v(4)}}), m({{"key", v("alpha")}, {"level", v(4)}}),
         false},
    };
    for (const Case& c : cases) expectApplied(c);
}

// A table that cannot give its entry costs only that one setting: the old value stays, an error is
// logged, and other reads of the same row go on.
TEST_F(BQGameHeroesSkillLevelsTest, AnIncompleteTableLeavesItsSettingAndLogs)
{
    // Like Case, but with the text the error must contain in place of the save request.
    struct Failure {
        const char* name;
        int hero;
        std::vector<std::pair<std::string, int>> levels;
        Value settings;
        Value expected;
        const char* logged;
    };
    // quiver_of_sorrow at 3 needs entry 2 of a table holding two values, so damage_armor stays 5.
    // Asra's ultimate at 0 has its entry, 7, but no proyectile map to put it into, and none is
    // created. For the tank max_objects runs out at entry 2 while damage still becomes 7. In the
    // last case max_targets_lord_storm is the number 4 and no list, so max_targets is not added.
    const Failure cases[] = {
        {"quiver learned past its table", kAsra, {{"quiver_of_sorrow", 3}},
         m({{"key", v("range_unit")}, {"proyectile", m({{"damage_armor", v(5)}, {"skill_damage_armor", l({v(1), v(2)})}})}}),
         m({{"key", v("range_unit")}, {"proyectile", m({{"damage_armor", v(5)}, {"skill_damage_armor", l({v(1), v(2)})}})}}),
         "\"skill_damage_armor\" has no entry 2"},
        {"ultimate without the map it writes into", kAsra, {{"ultimate", 0}},
         m({{"key", v("ultimate_hero_asra")}, {"damage", l({v(7)})}, {"object", m({})}}),
         m({{"key", v("ultimate_hero_asra")}, {"damage", l({v(7)})}, {"object", m({})}}), "no map \"proyectile\""},
        {"each read on its own", kTank, {{"ultimate", 2}},
         m({{"key", v("ultimate_hero_tank")},
            {"proyectile", m({{"hit", m({{"max_objects", l({v(1), v(2)})},
                                         {"object", m({{"modifier_tick", m({{"damage", l({v(5), v(6), v(7)})}})}})}})}})}}),
         m({{"key", v("ultimate_hero_tank")},
            {"proyectile", m({{"hit", m({{"max_objects", l({v(1), v(2)})},
                                         {"object", m({{"modifier_tick", m({{"damage", v(7)}})}})}})}})}}),
         "\"max_objects\" has no entry 2"},
        {"a plain value where a table belongs", kDianyun, {{"lord_storm", 1}},
         m({{"id", v("range_dinayun_main")}, {"max_targets_lord_storm", v(4)}}),
         m({{"id", v("range_dinayun_main")}, {"max_targets_lord_storm", v(4)}}), "\"max_targets_lord_storm\" has no"},
    };
    for (const Failure& c : cases) {
        BQGameHeroes::destroyInstance();
        learn(c.hero, c.levels);
        ValueMap settings = c.settings.asValueMap();
        bqtest::CaptureStdout out;
        BQGameHeroes::getInstance()->applySkillLevels(c.hero, settings);
        const std::string log = out.finish();
        EXPECT_TRUE(bqtest::sameMap(settings, c.expected.asValueMap())) << c.name;
        EXPECT_NE(log.find("ERROR: BQGameHeroes::applySkillLevels"), std::string::npos) << c.name;
        // The prefix checked above would accept some other failure; this text pins down the
        // setting concerned.
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
    }
}

// This differs from an ultimate that is merely not learned, which reads entry 0. Here the hero has
// no such skill, so nodes keeps its list instead of becoming 3.
TEST_F(BQGameHeroesSkillLevelsTest, AnUltimateRowWithoutAnUltimateSkillLeavesTheMapAndLogs)
{
    // Replaces the heroes from SetUp before this test first asks for the store.
    writeHeroes(false);
    const ValueMap settings = m({{"key", v("ultimate_hero_oloch")},
                                 {"object", m({{"teleport_config", m({{"nodes", l({v(3), v(4)})}})}})}})
                                  .asValueMap();
    ValueMap applied = settings;
    bqtest::CaptureStdout out;
    BQGameHeroes::getInstance()->applySkillLevels(kOloch, applied);
    EXPECT_NE(out.finish().find("ERROR: BQGameHeroes::applySkillLevels: hero 2 has no \"ultimate\" skill"),
              std::string::npos);
    EXPECT_TRUE(bqtest::sameMap(applied, settings));
    EXPECT_FALSE(BQGameSave::getInstance()->isSaveRequested());
}

} // namespace
