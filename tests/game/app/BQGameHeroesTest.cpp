/*
 * Exercises the hero store through its public calls, from the settings it starts with to the save
 * data it gives back. A test writes a settings plist first and then asks for the store, because
 * the store takes its characters, thresholds and rewards from the settings when it is created; a
 * test that writes settings again destroys the store before asking for it once more. Changes then
 * go in through the setters and are read back through the getters, the captured log and the save
 * request flag of BQGameSave. Heroes are addressed by a fixed index that belongs to their id, not
 * by their place in the settings.
 */
#include "game/app/BQGameHeroes.h"

#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

ValueVector ints(std::initializer_list<int> values)
{
    ValueVector list;
    for (int value : values) list.emplace_back(value);
    return list;
}

ValueVector floats(std::initializer_list<float> values)
{
    ValueVector list;
    for (float value : values) list.emplace_back(value);
    return list;
}

// Value() as the cost still adds a "cost" key, but one holding an empty value, which is how the
// tests describe a free skill. "max_level" is left out here, so a test that needs a cap adds it to
// the returned map.
ValueMap skill(const std::string& key, const Value& cost)
{
    return ValueMap{{"key", Value(key)}, {"cost", cost}};
}

// The unit name is the id plus "_unit", and the lookups by unit in the tests rely on that suffix.
// No "starting_level" is set, so a hero built here begins at level 1 unless the test adds one.
ValueMap hero(const std::string& id, const ValueVector& skills)
{
    return ValueMap{{"type", Value(id)}, {"unit", Value(id + "_unit")}, {"upgradable_skills", Value(skills)}};
}

class BQGameHeroesTest : public bqtest::GameTest {
protected:
    // Writes the "heroes" section: the given characters, "level_xp" [0, 100, 250, 450] and "level_reward"
    // [1, 1, 2] unless the extra keys say otherwise.
    void writeHeroes(const ValueVector& characters, const ValueMap& extra = {})
    {
        ValueMap heroes{{"characters", Value(characters)},
                        {"level_xp", Value(ints({0, 100, 250, 450}))},
                        {"level_reward", Value(ints({1, 1, 2}))}};
        // An extra key replaces the whole default value and is not merged with it: passing
        // "level_reward" [10] leaves a one-entry list, not [10, 1, 2].
        for (const auto& entry : extra) heroes[entry.first] = entry.second;
        writeAssetPlist("metagame_settings.plist", {{"heroes", Value(heroes)}});
    }

    // VERUK with three skills, ASRA starting at level 3 with one.
    void writeTwoHeroes()
    {
        // The three skills cover the three shapes a cost can take: a list with one price per
        // level, a single price used for each level, and no price.
        ValueMap veruk = hero("BQ7_HERO_VERUK", {Value(skill("fury", Value(ints({1, 2, 3})))),
                                                 Value(skill("shield", Value(2))), Value(skill("ultimate", Value()))});
        veruk["map_button"] = Value("map_veruk");
        veruk["name_text"] = Value("HERO_VERUK_NAME");
        ValueMap asra = hero("BQ7_HERO_ASRA", {Value(skill("quiver_of_sorrow", Value(ints({1, 2, 3}))))});
        asra["starting_level"] = Value(3);
        writeHeroes({Value(veruk), Value(asra)});
    }
};

TEST_F(BQGameHeroesTest, HeroesStartFromTheSettingsAndUnknownIdsAreSkipped)
{
    // This id is well formed but unknown to the store, and it stands between two known heroes to
    // show that skipping it does not disturb the one after it.
    ValueMap stranger = hero("BQ7_HERO_NOBODY", {});
    writeHeroes({Value(hero("BQ7_HERO_VERUK", {Value(skill("fury", Value(1))), Value(skill("shield", Value(1)))})),
                 Value(stranger),
                 Value(ValueMap{{"type", Value("BQ7_HERO_MAMMOTH")}, {"starting_level", Value(3)}})});
    // The capture has to begin before getInstance(), because the message about the unknown
    // character is printed while the store is being created.
    bqtest::CaptureStdout out;
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    EXPECT_NE(out.finish().find("ERROR: BQGameHeroes: character \"BQ7_HERO_NOBODY\""), std::string::npos);

    EXPECT_EQ(heroes->getLevel(0), 1);
    EXPECT_EQ(heroes->getXp(0), 0);
    EXPECT_EQ(heroes->getLevel(14), 3);
    // A hero that starts above level 1 also starts with the experience of that level: level 3
    // reads entry 2 of [0, 100, 250, 450], which is 250.
    EXPECT_EQ(heroes->getXp(14), 250);
    EXPECT_EQ(heroes->getSkillLevel(0, "fury"), 0);
    EXPECT_EQ(heroes->getSkillLevel(0, "shield"), 0);
    // -1 means the hero has no such skill, while 0 above means the skill exists but is not
    // learned. Callers have to keep the two apart.
    EXPECT_EQ(heroes->getSkillLevel(0, "ultimate"), -1);
    EXPECT_EQ(heroes->getSelectedHero(), 0);
    EXPECT_EQ(heroes->getSelectedHeroUnitName(), "BQ7_HERO_VERUK_unit");
    // The unknown id reached no index: the saved heroes are the two known ones.
    const ValueMap saved = heroes->getSaveData();
    EXPECT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved.count("BQ7_HERO_MAMMOTH"), 1u);

    EXPECT_EQ(heroes->getHeroIndex("BQ7_HERO_MAMMOTH"), 14);
    EXPECT_EQ(heroes->getHeroIndex("BQ7_HERO_NOBODY"), -1);
    EXPECT_EQ(heroes->getHeroKey(6), "BQ7_HERO_MARGOSA");
    // Index 14 is the last one with an id, so 15 is just past the end and -1 just before the
    // start; both answer an empty key.
    EXPECT_EQ(heroes->getHeroKey(15), "");
    EXPECT_EQ(heroes->getHeroKey(-1), "");
    EXPECT_EQ(heroes->getHeroIndexByUnit("BQ7_HERO_VERUK_unit"), 0);
    EXPECT_EQ(heroes->getHeroIndexByUnit("nobody_unit"), -1);
}

TEST_F(BQGameHeroesTest, ExperienceThresholdsAreReadWithinTheList)
{
    // The thresholds belong to the section and not to a hero, so an empty character list is enough
    // here.
    writeHeroes({});
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    struct Case {
        int level;
        // Level n reads entry n - 1, so level 3 gives 250. Levels 0 and -2 fall before the list
        // and read the first entry, 0; level 9 falls after it and reads the last, 450.
        int levelXp;
        // Level n reads entry n here, so level 3 gives 450. Level 4 would need entry 4 of a
        // four-entry list and gets the last one, 450, again.
        int nextLevelXp;
        // True when at least one of the two reads left the list. For level 4 the first read is in
        // range and the second is not, so an error is still expected.
        bool clamped;
    };
    // "level_xp" is [0, 100, 250, 450].
    const Case cases[] = {
        {1, 0, 100, false}, {3, 250, 450, false}, {0, 0, 0, true}, {-2, 0, 0, true}, {4, 450, 450, true},
        {9, 450, 450, true},
    };
    for (const Case& c : cases) {
        bqtest::CaptureStdout out;
        EXPECT_EQ(heroes->getLevelXp(c.level), c.levelXp) << c.level;
        EXPECT_EQ(heroes->getNextLevelXp(c.level), c.nextLevelXp) << c.level;
        EXPECT_EQ(out.finish().find("ERROR: BQGameHeroes::") != std::string::npos, c.clamped) << c.level;
    }
}

TEST_F(BQGameHeroesTest, SkillPointsAreTheLevelRewardsLessTheLevelsLearned)
{
    writeTwoHeroes();
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    // The reward of a level is the sum of the entries up to it: 0 for level 0, 1 + 1 = 2 for level
    // 2. Level 9 has only three entries to add and stops at 1 + 1 + 2 = 4.
    EXPECT_EQ(heroes->getLevelRewardPoints(0), 0);
    EXPECT_EQ(heroes->getLevelRewardPoints(2), 2);
    EXPECT_EQ(heroes->getLevelRewardPoints(9), 4);

    // ASRA is level 3: 1 + 1 + 2 points; learning level 1 costs 1 and level 2 costs 2.
    EXPECT_EQ(heroes->getAvailableSkillPoints(1), 4);
    heroes->setSkillLevel(1, "quiver_of_sorrow", 2);
    EXPECT_EQ(heroes->getAvailableSkillPoints(1), 1);
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());

    // VERUK is level 1 (1 point); a plain cost counts at every level and a skill without one is free.
    heroes->setSkillLevel(0, "shield", 2);
    // Two levels of "shield" at 2 each cost 4 and "ultimate" adds nothing, so one earned point
    // leaves -3. The balance may go negative; it is not held at 0.
    heroes->setSkillLevel(0, "ultimate", 3);
    EXPECT_EQ(heroes->getAvailableSkillPoints(0), 1 - 4);
    // Resetting puts the learned levels back to 0, and the points return by themselves because the
    // balance is worked out from the levels learned.
    heroes->resetSkills(0);
    EXPECT_EQ(heroes->getAvailableSkillPoints(0), 1);
    EXPECT_EQ(heroes->getSkillLevel(0, "ultimate"), 0);

    // A skill the hero lacks: nothing learned, no cost.
    heroes->setSkillLevel(0, "missing", 2);
    // Setting a level on a skill the hero does not have must not create it, so the answer stays -1
    // and not 2.
    EXPECT_EQ(heroes->getSkillLevel(0, "missing"), -1);
    EXPECT_EQ(heroes->getSkillCost(0, "missing").getType(), Value::Type::NONE);
    EXPECT_EQ(heroes->getSkillCost(0, "fury"), Value(ints({1, 2, 3})));
}

TEST_F(BQGameHeroesTest, ASavedSkillLevelPastTheCostListIsPricedAtTheLastEntryWithoutOverflow)
{
    writeTwoHeroes();
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    // ASRA (4 points), cost [1, 2, 3]: level 5 costs 1 + 2 + 3 + 3 + 3.
    heroes->setSkillLevel(1, "quiver_of_sorrow", 5);
    EXPECT_EQ(heroes->getAvailableSkillPoints(1), 4 - 12);
    // A corrupt save's level: the debt is far below any int and is answered as the lowest one.
    heroes->setSkillLevel(1, "quiver_of_sorrow", 2000000000);
    // The sum is 1 + 2 + 3 x 1999999998, close to six billion, while an int ends at 2147483647. It
    // has to be added up in a wider type or in closed form and then limited, or it could wrap
    // round to a positive balance and unlock upgrades.
    EXPECT_EQ(heroes->getAvailableSkillPoints(1), INT_MIN);
    EXPECT_FALSE(heroes->canUpgradeAnySkill(1));
    // VERUK's plain cost 2 counts at every level.
    heroes->setSkillLevel(0, "shield", 1500000000);
    EXPECT_EQ(heroes->getAvailableSkillPoints(0), INT_MIN);
    // Back at an ordinary level the balance is exact again, 1 - 3 x 2 = -5, so the limited answer
    // leaves nothing behind in the store.
    heroes->setSkillLevel(0, "shield", 3);
    EXPECT_EQ(heroes->getAvailableSkillPoints(0), 1 - 6);
}

TEST_F(BQGameHeroesTest, ASkillCanBeUpgradedWhenTheFreePointsPayItsNextLevelBelowItsCap)
{
    struct Case {
        // Written as the only "level_reward" entry, so the hero, who stays at level 1, has exactly
        // this many points before learning anything.
        int earned;
        int learned;
        int maxLevel;  // -1: no "max_level"
        // With 10 earned and 2 levels learned, 10 - 5 = 5 points pay the 4 of level 3; with 8 only
        // 3 are left. Without "max_level" the length of the cost list is the cap, so 100 points do
        // not help at level 3. A cap of 4 reaches past the list, and level 4 is priced at the last
        // entry, 4.
        bool expected;
    };
    // Cost [2, 3, 4]: levels 1 and 2 together cost 5.
    const Case cases[] = {
        {2, 0, -1, true},    {1, 0, -1, false},  {10, 2, -1, true}, {8, 2, -1, false},
        {100, 3, -1, false}, {100, 2, 2, false}, {100, 3, 4, true},
    };
    for (const Case& c : cases) {
        ValueMap upgradable = skill("fury", Value(ints({2, 3, 4})));
        if (c.maxLevel >= 0) upgradable["max_level"] = Value(c.maxLevel);
        writeHeroes({Value(hero("BQ7_HERO_VERUK", {Value(upgradable)}))},
                    {{"level_reward", Value(ints({c.earned}))}});
        // The order matters: write the settings, destroy the store, then ask for it again. Without
        // the destroy, the next case would run on the settings of the one before.
        BQGameHeroes::destroyInstance();
        BQGameHeroes* heroes = BQGameHeroes::getInstance();
        heroes->setSkillLevel(0, "fury", c.learned);
        EXPECT_EQ(heroes->canUpgradeAnySkill(0), c.expected)
            << "earned " << c.earned << " learned " << c.learned << " max " << c.maxLevel;
    }
}

TEST_F(BQGameHeroesTest, AMaxedSkillNeverCountsHoweverCheap)
{
    ValueMap capped = skill("cheap", Value(1));
    capped["max_level"] = Value(2);
    // "dear" costs 50 and can't be paid with 10 points, so "cheap" alone decides the answers
    // below.
    writeHeroes({Value(hero("BQ7_HERO_VERUK", {Value(capped), Value(skill("dear", Value(50)))}))},
                {{"level_reward", Value(ints({10}))}});
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    heroes->setSkillLevel(0, "cheap", 2);
    EXPECT_EQ(heroes->getAvailableSkillPoints(0), 8);
    // Eight points are left and the next level of "cheap" would cost 1, yet it is at its cap of 2.
    // One level lower, the same price counts again.
    EXPECT_FALSE(heroes->canUpgradeAnySkill(0));
    heroes->setSkillLevel(0, "cheap", 1);
    EXPECT_TRUE(heroes->canUpgradeAnySkill(0));
}

TEST_F(BQGameHeroesTest, StageLevelAndMultipliersReadPastTheEndAsTheLastEntry)
{
    writeHeroes({}, {{"hero_stage_level", Value(ints({1, 2, 4}))},
                     {"hero_multipliers_bottom", Value(floats({0.9f, 0.75f}))},
                     {"hero_multipliers_top", Value(ValueVector{})}});
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    // Stage levels are read from entry 0, while the multipliers below count from 1: multiplier 1
    // is the first entry, 0.9, and 2 is the second, 0.75.
    EXPECT_EQ(heroes->getHeroStageLevel(0), 1);
    EXPECT_EQ(heroes->getHeroStageLevel(2), 4);
    EXPECT_EQ(heroes->getHeroStageLevel(40), 4);
    EXPECT_FLOAT_EQ(heroes->getMultiplierBottom(1), 0.9f);
    EXPECT_FLOAT_EQ(heroes->getMultiplierBottom(2), 0.75f);
    EXPECT_FLOAT_EQ(heroes->getMultiplierBottom(7), 0.75f);
    // An empty list has no last entry to fall back on, so the neutral factor 1.0 is the answer,
    // and the same goes for position 0, which lies before the first entry.
    EXPECT_FLOAT_EQ(heroes->getMultiplierTop(1), 1.0f);
    EXPECT_FLOAT_EQ(heroes->getMultiplierTop(7), 1.0f);
    EXPECT_FLOAT_EQ(heroes->getMultiplierBottom(0), 1.0f);

    // Without "hero_stage_level" every level's reference is 0, logged.
    writeHeroes({});
    BQGameHeroes::destroyInstance();
    bqtest::CaptureStdout out;
    EXPECT_EQ(BQGameHeroes::getInstance()->getHeroStageLevel(3), 0);
    EXPECT_NE(out.finish().find("ERROR: BQGameHeroes::getHeroStageLevel: \"hero_stage_level\" is empty"),
              std::string::npos);
}

TEST_F(BQGameHeroesTest, SelectingMovesTheFlagAndRequestsASave)
{
    writeTwoHeroes();
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    EXPECT_EQ(heroes->getSelectedHeroMapButton(), "map_veruk");
    heroes->selectHero(1);
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
    EXPECT_EQ(heroes->getSelectedHero(), 1);
    EXPECT_EQ(heroes->getSelectedHeroUnit(), Value("BQ7_HERO_ASRA_unit"));
    // Selecting the first hero again has to lower the flag of the second as well, since the save
    // stores one flag per hero and two raised flags would leave the selection unclear.
    heroes->selectHero(0);
    ValueMap saved = heroes->getSaveData();
    EXPECT_TRUE(saved["BQ7_HERO_VERUK"].asValueMap()["selected"].asBool());
    EXPECT_FALSE(saved["BQ7_HERO_ASRA"].asValueMap()["selected"].asBool());

    // A hero the settings do not list cannot be taken into battle.
    BQGameSave::getInstance()->setSaveRequested(false);
    bqtest::CaptureStdout out;
    heroes->selectHero(9);
    EXPECT_NE(out.finish().find("ERROR: BQGameHeroes::selectHero"), std::string::npos);
    EXPECT_EQ(heroes->getSelectedHero(), 0);
    // The earlier selections had raised the request, so it was lowered just before the refused
    // call; otherwise this check would see their request and not the one of index 9.
    EXPECT_FALSE(BQGameSave::getInstance()->isSaveRequested());
    // Still two heroes: the refused index must not leave an entry behind that would be written to
    // the save.
    EXPECT_EQ(heroes->getSaveData().size(), 2u);
}

TEST_F(BQGameHeroesTest, AHeroIsUnlockedByItsRewardOrWhenNoRewardNamesIt)
{
    // The plist is put together by hand because "level_rewards" lies beside the "heroes" section,
    // and writeHeroes() writes a file with that one section.
    ValueMap heroes{{"characters", Value(ValueVector{Value(hero("BQ7_HERO_VERUK", {})), Value(hero("BQ7_HERO_ASRA", {})),
                                                     Value(hero("BQ7_HERO_TANK", {}))})},
                    {"level_xp", Value(ints({0, 100}))},
                    {"level_reward", Value(ints({1}))}};
    const ValueVector rewards{Value(ValueMap{{"heroes_unlocks", Value(ValueVector{Value("BQ7_HERO_VERUK")})}}),
                              Value(ValueMap{{"heroes_unlocks", Value(ValueVector{Value("BQ7_HERO_ASRA")})}})};
    writeAssetPlist("metagame_settings.plist",
                    {{"heroes", Value(heroes)}, {"level_rewards", Value(ValueMap{{"rewards", Value(rewards)}})}});
    // With 0 the first reward entry counts as applied, which unlocks VERUK, and the second, which
    // names ASRA, does not.
    BQGameProgress::getInstance()->refreshLevelRewards(0);
    BQGameHeroes* store = BQGameHeroes::getInstance();
    EXPECT_TRUE(store->isHeroUnlocked(0));
    EXPECT_FALSE(store->isHeroUnlocked(1)) << "its reward is not applied yet";
    EXPECT_TRUE(store->isHeroUnlocked(8)) << "no reward names the tank";
    BQGameProgress::getInstance()->refreshLevelRewards(1);
    // The same store now answers differently without being created again, so the unlock state
    // can't be fixed when the store is built.
    EXPECT_TRUE(store->isHeroUnlocked(1));
}

TEST_F(BQGameHeroesTest, TextsStatsAndNewBadges)
{
    ValueMap texts1{{"title", Value("FURY_1")}};
    ValueMap texts2{{"title", Value("FURY_2")}};
    ValueMap fury = skill("fury", Value(1));
    fury["texts"] = Value(ValueVector{Value(texts1), Value(texts2)});
    ValueMap veruk = hero("BQ7_HERO_VERUK", {Value(fury)});
    veruk["name_text"] = Value("HERO_VERUK_NAME");
    veruk["class_text"] = Value("HERO_VERUK_CLASS");
    veruk["description_text"] = Value("HERO_VERUK_DESCRIPTION");
    veruk["damage_icon"] = Value("icon_melee");
    veruk["stats"] = Value(ValueMap{{"health", Value(3)}});
    veruk["passive_skills"] = Value(ValueVector{Value("thick_skin")});
    veruk["upgradable_on_level_up"] = Value(ValueVector{Value("hero_melee")});
    // These texts stand in for a skill the hero does not have, as the lookup of "missing" shows.
    const ValueMap empty{{"title", Value("SKILL_LOCKED")}};
    writeHeroes({Value(veruk), Value(hero("BQ7_HERO_ASRA", {}))},
                {{"ui", Value(ValueMap{{"empty_texts", Value(empty)}})}});
    BQGameHeroes* heroes = BQGameHeroes::getInstance();

    // Texts count from level 1, so level 2 reads entry 1. Level 5 is past the two entries and
    // reads the last one.
    EXPECT_TRUE(bqtest::sameMap(heroes->getSkillTexts(0, "fury", 2), texts2));
    EXPECT_TRUE(bqtest::sameMap(heroes->getSkillTexts(0, "fury", 5), texts2));
    EXPECT_TRUE(bqtest::sameMap(heroes->getSkillTexts(0, "fury", 1), texts1));
    EXPECT_TRUE(bqtest::sameMap(heroes->getSkillTexts(0, "missing", 1), empty));
    EXPECT_EQ(heroes->getNameText(0), "HERO_VERUK_NAME");
    EXPECT_EQ(heroes->getClassText(0), "HERO_VERUK_CLASS");
    EXPECT_EQ(heroes->getDescriptionText(0), "HERO_VERUK_DESCRIPTION");
    EXPECT_EQ(heroes->getDamageIcon(0), "icon_melee");
    EXPECT_TRUE(bqtest::sameMap(heroes->getStats(0), {{"health", Value(3)}}));
    EXPECT_EQ(heroes->getPassiveSkills(0), ValueVector{Value("thick_skin")});
    EXPECT_EQ(heroes->getUpgradableOnLevelUp(0), ValueVector{Value("hero_melee")});
    EXPECT_EQ(heroes->getCharacters().size(), 2u);
    EXPECT_EQ(heroes->getHeroConfig(1).at("type"), Value("BQ7_HERO_ASRA"));
    // A hero the settings do not list has no config, and asking adds none that a unit lookup could find.
    EXPECT_TRUE(heroes->getHeroConfig(5).empty());
    EXPECT_EQ(heroes->getHeroIndexByUnit(""), -1);

    EXPECT_FALSE(heroes->hasNewHero());
    heroes->setHeroNew(1);
    EXPECT_TRUE(heroes->isHeroNew(1));
    EXPECT_TRUE(heroes->hasNewHero());
    heroes->clearHeroNew(1);
    EXPECT_FALSE(heroes->hasNewHero());
    // Setting and clearing a badge asks for no save, unlike a change of skill or selection,
    // although the badge is part of the save data.
    EXPECT_FALSE(BQGameSave::getInstance()->isSaveRequested());
}

TEST_F(BQGameHeroesTest, ASaveRoundTripsAndMatchesSkillsByKey)
{
    writeTwoHeroes();
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    // Level 5 lies past the four thresholds and 420 is below the 450 of level 4. Both are kept as
    // given: neither setter corrects the other value.
    heroes->setLevel(1, 5);
    heroes->setXp(1, 420);
    heroes->setSkillLevel(1, "quiver_of_sorrow", 2);
    heroes->setSkillLevel(0, "shield", 1);
    heroes->setHeroNew(1);
    heroes->selectHero(1);
    const ValueMap saved = heroes->getSaveData();

    // A new store starts from the settings again, so whatever matches after loading can come from
    // the saved map alone.
    BQGameHeroes::destroyInstance();
    heroes = BQGameHeroes::getInstance();
    heroes->loadSaveData(saved);
    EXPECT_TRUE(bqtest::sameMap(heroes->getSaveData(), saved));
    EXPECT_EQ(heroes->getSelectedHero(), 1);
    EXPECT_EQ(heroes->getLevel(1), 5);
    EXPECT_EQ(heroes->getXp(1), 420);
    EXPECT_TRUE(heroes->isHeroNew(1));

    heroes->resetSaveData();
    EXPECT_EQ(heroes->getSelectedHero(), 0);
    // A reset goes back to the state the settings describe, which for ASRA is its starting level 3
    // and not level 1.
    EXPECT_EQ(heroes->getLevel(1), 3);
    EXPECT_EQ(heroes->getSkillLevel(1, "quiver_of_sorrow"), 0);
}

// A save hands the states to its writer as they are: every change after it goes to a copy, so the save on its way
// holds what was there when it was made, and the store what came after.
TEST_F(BQGameHeroesTest, EveryChangeAfterASnapshotLeavesTheSnapshotAsItWas)
{
    writeTwoHeroes();
    struct Case {
        const char* change;
        std::function<void(BQGameHeroes*)> make;
    };
    // The cases share one store and run in order, so each has to change what the earlier ones
    // left. Clearing the badge needs the case before it, and the selection picks whichever hero is
    // not selected at that moment.
    const Case cases[] = {
        {"level", [](BQGameHeroes* heroes) { heroes->setLevel(1, 7); }},
        {"xp", [](BQGameHeroes* heroes) { heroes->setXp(0, 99); }},
        {"skill level", [](BQGameHeroes* heroes) { heroes->setSkillLevel(0, "fury", 2); }},
        {"skills reset", [](BQGameHeroes* heroes) { heroes->resetSkills(1); }},
        {"selection", [](BQGameHeroes* heroes) { heroes->selectHero(heroes->getSelectedHero() == 0 ? 1 : 0); }},
        {"new badge", [](BQGameHeroes* heroes) { heroes->setHeroNew(1); }},
        {"new badge cleared", [](BQGameHeroes* heroes) { heroes->clearHeroNew(1); }},
        {"loaded save", [](BQGameHeroes* heroes) {
             ValueMap saved = heroes->getSaveData();
             saved["BQ7_HERO_ASRA"].asValueMap()["level"] = Value(2);
             heroes->loadSaveData(saved);
         }},
    };
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    // Gives the "skills reset" case a learned level to remove; with nothing learned, the reset
    // would change nothing and the case would fail its first check.
    heroes->setSkillLevel(1, "quiver_of_sorrow", 1);
    for (const Case& c : cases) {
        const ValueMap before = heroes->getSaveData();
        // This returns a function that builds the map when it is called. It is called after the
        // change on purpose, to show that it still describes the earlier moment.
        const auto later = heroes->getSaveDataLater();
        c.make(heroes);
        const ValueMap after = heroes->getSaveData();
        // A case that changed nothing would pass the next check without proving anything, so it is
        // rejected here.
        EXPECT_FALSE(bqtest::sameMap(after, before)) << c.change << ": the case changes a state";
        EXPECT_TRUE(bqtest::sameMap(later(), before)) << c.change;
        EXPECT_TRUE(bqtest::sameMap(heroes->getSaveData(), after)) << c.change;
    }
}

TEST_F(BQGameHeroesTest, ASaveWithADroppedAndAnAddedSkillLoadsByKey)
{
    writeTwoHeroes();
    // VERUK's save knows "fury" and "shield" in another order and an old "whirlwind"; "ultimate" is new.
    const ValueVector savedSkills{Value(ValueMap{{"key", Value("shield")}, {"level", Value(2)}}),
                                  Value(ValueMap{{"key", Value("whirlwind")}, {"level", Value(3)}}),
                                  Value(ValueMap{{"key", Value("fury")}, {"level", Value(1)}})};
    // The saved VERUK has no "selected", "xp" or badge key, and the one raised selection belongs
    // to an id the store does not know. That selection must be dropped with its hero and leave
    // hero 0 selected.
    const ValueMap save{
        {"BQ7_HERO_VERUK", Value(ValueMap{{"level", Value(4)}, {"skills", Value(savedSkills)}})},
        {"BQ7_HERO_NOBODY", Value(ValueMap{{"level", Value(9)}, {"selected", Value(true)}})},
    };
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    heroes->loadSaveData(save);
    EXPECT_EQ(heroes->getSkillLevel(0, "fury"), 1);
    EXPECT_EQ(heroes->getSkillLevel(0, "shield"), 2);
    // A skill the save does not mention starts at 0, while the saved "whirlwind", which the
    // settings no longer list, is gone and answers -1.
    EXPECT_EQ(heroes->getSkillLevel(0, "ultimate"), 0);
    EXPECT_EQ(heroes->getSkillLevel(0, "whirlwind"), -1);
    EXPECT_EQ(heroes->getLevel(0), 4);
    // Keys missing from the saved map read as 0 and false.
    EXPECT_EQ(heroes->getXp(0), 0);
    EXPECT_FALSE(heroes->isHeroNew(0));

    ValueMap after = heroes->getSaveData();
    // The reference points into the local map "after", which must stay alive and unchanged while
    // the skills are read.
    const ValueVector& skills = after["BQ7_HERO_VERUK"].asValueMap()["skills"].asValueVector();
    ASSERT_EQ(skills.size(), 3u);
    // The order is that of the settings: the save listed "shield" first, but "fury" leads here,
    // which shows the levels were matched by key and not by position.
    EXPECT_EQ(skills[0].asValueMap().at("key"), Value("fury"));
    EXPECT_EQ(skills[2].asValueMap().at("key"), Value("ultimate"));
    EXPECT_EQ(after.count("BQ7_HERO_NOBODY"), 0u);
    // No known hero was selected in the save.
    EXPECT_EQ(heroes->getSelectedHero(), 0);
}

} // namespace
