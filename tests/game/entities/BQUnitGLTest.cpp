/*
 * Makes units from small settings files and checks what they read at creation and how they behave
 * in a running level. The fixture writes the game modes, difficulty, upgrade and hero data, each
 * test adds its own units, and make passes a key through the factory to get the finished unit.
 * Singletons for settings, difficulty, upgrades and heroes are shared state: they have to be set
 * before the unit is made, because health, level and skills are checked right after creation. A
 * test that rewrites a file in a loop also destroys the settings store, so that the next unit
 * reads the new one. A subclass that opens up protected fields covers stuns, touches and
 * opponents, and a second fixture covers experience.
 */
#include "game/entities/BQUnit.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventTouch.h"
#include "engine/foundation/Touch.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameDifficulty.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameUpgrades.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/progress/BQGameAchievements.h"
#include "game/entities/BQMovementInLine.h"
#include "game/entities/BQUnitFactory.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/TestEntities.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Builds the list form that settings use for values by level and for terrains. list({}) is an
// empty list, which is not the same as Value(), a value of type NONE.
Value list(std::initializer_list<int> values)
{
    ValueVector out;
    for (int v : values) out.emplace_back(v);
    return Value(out);
}

class BQUnitGLTest : public bqtest::LevelGLTest {
protected:
    void SetUp() override
    {
        LevelGLTest::SetUp();
        // This skill writes what happens to it into bqtest::journal(), which the removal tests
        // read.
        bqtest::registerTestSkill({"test"});
        // The enemies walk paths, the player's units go to rally points; difficulty factors 0.5 to 3.
        const ValueMap armies{{"zidadez", Value(ValueMap{{"walk_type", Value(1)}})},
                              {"dizezu", Value(ValueMap{{"walk_type", Value(0)}})}};
        // Army 0 reads "zidadez" and so walks paths; army 1 has walk type 0 and stands.
        writeAssetPlist("game_modes_settings.plist",
                        {{"tower_defense", Value(ValueMap{{"army_settings", Value(armies)}})}});
        ValueVector levels;
        // The position in this list is the difficulty: 0.5 for easy, 1 for normal, 1.5 for hard
        // and 3 for impossible.
        for (float modifier : {0.5f, 1.0f, 1.5f, 3.0f}) levels.emplace_back(ValueMap{{"health_modifier", Value(modifier)}});
        // Tests switch these on by number, not by name or by position here: 31 is the heroes'
        // upgrade and 2 the soldiers'.
        const ValueVector upgrades{
            Value(ValueMap{{"upgrade_type", Value("BQ7_UPGRADE_HEROES_IRON_WILL")}, {"cost", Value(1)}}),
            Value(ValueMap{{"upgrade_type", Value("BQ7_UPGRADE_TACTICIAN_WAR_RATIONS")}, {"cost", Value(1)}})};
        // One hero: Veruk, whose unit is "veruk", starting at level 3, with a learnable skill and one that
        // follows the hero's level.
        const ValueMap veruk{
            {"type", Value("BQ7_HERO_VERUK")}, {"unit", Value("veruk")}, {"starting_level", Value(3)},
            {"upgradable_skills", Value(ValueVector{Value(ValueMap{{"key", Value("bash")}})})},
            {"upgradable_on_level_up", Value(ValueVector{Value("rage")})}};
        // The threshold of level n stands at index n - 1, so a hero starting at level 3 has 250
        // experience.
        const ValueMap heroes{{"characters", Value(ValueVector{Value(veruk)})}, {"level_xp", list({0, 100, 250, 500})}};
        const ValueVector achievements{
            Value(ValueMap{{"id", Value("BQ7_ACHIEVEMENT_SELL_TOWERS")}, {"quantity_needed", Value(10)}})};
        writeAssetPlist("metagame_settings.plist",
                        {{"difficulty", Value(levels)}, {"upgrades", Value(ValueMap{{"upgrades", Value(upgrades)}})},
                         {"heroes", Value(heroes)}, {"achievements", Value(ValueMap{{"data", Value(achievements)}})}});
        // The first is a factor, 250 * 1.25 = 312.5; the second is a percentage, 150 + 20% = 180.
        writeAssetPlist("upgrades_settings.plist",
                        {{"iron_will_multiplier", Value(1.25f)}, {"war_rations_increase_health", Value(20.0f)}});
    }

    // Replaces the whole units file. A settings store that has already read the old file keeps its
    // entries, so a test that writes a second time must call BQGameSettings::destroyInstance()
    // before making the next unit.
    void writeUnits(const ValueMap& units, const ValueMap& defaultConfig = {})
    {
        ValueMap file{{"units", Value(units)}};
        // Left out when empty, so that tests can also cover a file without any default
        // configuration.
        if (!defaultConfig.empty()) file["default_config"] = Value(defaultConfig);
        writeAssetPlist("units_settings.plist", file);
    }

    // Makes a unit without a tower, with 0 gems and walk direction 0. A failure is reported but
    // null is still returned, because the ASSERT macros work only in functions that return void;
    // callers use the result unchecked.
    static BQUnit* make(const std::string& key, int army, int level = 1, const Vec2& position = Vec2(10, 20))
    {
        BQUnit* unit = BQUnitFactory::getInstance()->createUnit(key, position, nullptr, army, 0, 0, level);
        EXPECT_NE(unit, nullptr) << key;
        return unit;
    }
};

TEST_F(BQUnitGLTest, SettingsOfTheUnitAndItsArmysDefaults)
{
    writeUnits({{"goblin", Value(ValueMap{{"speed", Value(30.5f)}, {"gold", Value(7)}, {"flying", Value(true)},
                                          {"hit_position", Value(ValueMap{{"x", Value(1)}, {"y", Value(9)}})},
                                          {"is_boss", Value(true)}, {"has_fixed_path", Value(true)},
                                          {"can_be_targeted", Value(false)}})},
                {"soldier", Value(ValueMap{{"walk_type", Value(2)}})}});
    BQUnit* goblin = make("goblin", 0);
    EXPECT_EQ(goblin->getArmyType(), 0);
    // The entry has no walk_type, so this comes from the settings of army 0.
    EXPECT_EQ(goblin->getWalkType(), BQUnit::kPathWalker);
    EXPECT_TRUE(goblin->isInPathMargin());
    EXPECT_FALSE(goblin->snapsToMoveTarget());
    EXPECT_FLOAT_EQ(goblin->getSpeed(), 30.5f);
    EXPECT_EQ(goblin->getGold(), 7);
    EXPECT_TRUE(goblin->isFlying());
    EXPECT_TRUE(goblin->isBoss());
    EXPECT_TRUE(goblin->hasFixedPath());
    EXPECT_FALSE(goblin->canBeTargeted());
    // The hit position in the settings is an offset from the unit: (10, 20) + (1, 9) = (11, 29).
    EXPECT_EQ(goblin->getHitPosition(), Vec2(11, 29));
    // With no order given yet, the unit's target is the place where it stands.
    EXPECT_EQ(goblin->getMoveTarget(), Vec2(10, 20));
    // The entry names no movement, so this one is the default.
    EXPECT_NE(dynamic_cast<BQMovementInLine*>(goblin->getMovement()), nullptr);
    EXPECT_EQ(goblin->getSpawnEntrySkill(), nullptr);

    BQUnit* soldier = make("soldier", 1);
    // The entry's own walk type 2 wins over the 0 of army 1.
    EXPECT_EQ(soldier->getWalkType(), BQUnit::kStanding);
    EXPECT_TRUE(soldier->snapsToMoveTarget());
    EXPECT_TRUE(soldier->canBeTargeted());
    EXPECT_FALSE(soldier->isInPathMargin());
    EXPECT_EQ(soldier->getHitPosition(), Vec2(10, 20));
}

TEST_F(BQUnitGLTest, AMovementFromTheSettingsIsKept)
{
    // The key gives the same kind of movement as the default, so the extra "tag" is what tells
    // them apart: it is found only if the movement made from these settings was not replaced.
    writeUnits({{"bat", Value(ValueMap{{"move_type", Value(ValueMap{{"key", Value("in_line")}, {"tag", Value(1)}})}})}});
    BQUnit* bat = make("bat", 0);
    ASSERT_NE(bat->getMovement(), nullptr);
    EXPECT_EQ(bat->getMovement()->getSettings().count("tag"), 1u);
}

TEST_F(BQUnitGLTest, HealthOfTheLevelDifficultyAndUpgrades)
{
    // A list gives health by level, and levels past its end take the last number: level 5 reads
    // 200.
    writeUnits({{"orc", Value(ValueMap{{"health", list({100, 200})}})},
                {"ogre", Value(ValueMap{{"health", Value(100)}, {"difficulty", Value(ValueMap{{"HARD", Value(900)}})}})},
                {"hero", Value(ValueMap{{"health", Value(250)}, {"is_hero", Value(true)}})},
                {"statue", Value(ValueMap{})}});
    // Hard multiplies the health of army 0 by 1.5 and leaves army 1 alone.
    BQGameDifficulty::getInstance()->setDifficulty(BQGameDifficulty::kHard);
    struct Case {
        const char* key;
        int army, level, health;
    };
    // The orc of army 0 at level 5 gets 200 * 1.5 = 300. The ogre's own number for HARD is final:
    // 900, not 900 * 1.5.
    const Case cases[] = {
        {"orc", 1, 1, 100}, {"orc", 1, 5, 200}, {"orc", 0, 5, 300}, {"ogre", 0, 1, 900}, {"hero", 1, 1, 250},
    };
    for (const Case& c : cases) {
        BQUnit* unit = make(c.key, c.army, c.level);
        EXPECT_EQ(unit->getMaxHealth(), c.health) << c.key << " army " << c.army << " level " << c.level;
        EXPECT_EQ(unit->getHealth(), c.health) << c.key;
        EXPECT_FALSE(unit->isDead());
    }
    BQGameDifficulty::getInstance()->setDifficulty(BQGameDifficulty::kNormal);
    EXPECT_EQ(make("ogre", 0)->getMaxHealth(), 100) << "no entry for NORMAL: the health rule";

    // Comes after the table above, which expects the hero's plain 250.
    BQGameUpgrades::getInstance()->setUpgradeActive(31, true);
    EXPECT_EQ(make("hero", 1)->getMaxHealth(), 313) << "312.5 rounded half away from zero";
    EXPECT_EQ(make("orc", 1)->getMaxHealth(), 100) << "iron will is for heroes";

    BQUnit* statue = make("statue", 0);
    // Without a health key the unit is immortal. Its health is 0 all the same, so code must not
    // take 0 health alone for death.
    EXPECT_TRUE(statue->isImmortal());
    EXPECT_EQ(statue->getHealth(), 0);
    EXPECT_FALSE(statue->isDead());
}

TEST_F(BQUnitGLTest, AStandingUnitAnswersItsOwnPositionForEveryLookAhead)
{
    writeUnits({{"guard", Value(ValueMap{{"speed", Value(60)}})}});
    // Army 1 has walk type 0, so the unit stands still in spite of its speed of 60.
    BQUnit* guard = make("guard", 1, 1, Vec2(40, 80));
    EXPECT_FALSE(guard->isMoving());
    EXPECT_EQ(guard->getNodesAhead(7, 2.0f), 0);
    EXPECT_EQ(guard->getFuturePosition(7, 2.0f), Vec2(40, 80));
    EXPECT_EQ(guard->getPathPositionAhead(true, 2.0f), Vec2(40, 80));
    for (const bqDataPath& path : {guard->getDataPath(false, 3), guard->getDataPathAfter(true, 1.0f)}) {
        // -1 in all three indexes stands for "on no path"; callers must check for it before using
        // them as indexes.
        EXPECT_EQ(path.pathIndex, -1);
        EXPECT_EQ(path.subPathIndex, -1);
        EXPECT_EQ(path.nodeIndex, -1);
    }
}

TEST_F(BQUnitGLTest, InALevelAUnitListensForRemovalsAndJoinsTheFixedSteps)
{
    // The scene has to run before the unit is made, because the unit joins the scene's listeners
    // during creation, ahead of addChild.
    bqtest::TestLevelScene* scene = runLevelScene();
    writeUnits({{"guard", Value(ValueMap{{"skills", Value(ValueVector{Value(ValueMap{{"key", Value("test")}})})}})}});
    BQUnit* guard = make("guard", 1);
    EXPECT_TRUE(scene->listeners.contains(guard));
    EXPECT_EQ(bqtest::journal(), std::vector<std::string>{"test.ready"});
    scene->addChild(guard);
    // Joining the fixed steps, unlike listening, takes addChild. The frame and late lists stay
    // empty, so the unit is updated by the fixed steps alone.
    EXPECT_TRUE(scene->fixedList.contains(guard));
    EXPECT_TRUE(scene->frameList.empty());
    EXPECT_TRUE(scene->lateList.empty());

    // Drops "test.ready", so that the last check sees only what the removal wrote.
    bqtest::journal().clear();
    guard->removeUnit(false);
    // No frame has run since removeUnit(false), so the removal is immediate. From here on guard is
    // compared by address only.
    EXPECT_EQ(scene->removed, std::vector<BQGameObject*>{guard});
    EXPECT_TRUE(scene->fixedList.empty());
    EXPECT_TRUE(scene->listeners.empty());
    EXPECT_EQ(bqtest::journal(), std::vector<std::string>{"test.owner_removed"});
}

TEST_F(BQUnitGLTest, ADeferredRemovalHidesTheUnitForASecond)
{
    bqtest::TestLevelScene* scene = runLevelScene();
    writeUnits({{"guard", Value(ValueMap{{"skills", Value(ValueVector{Value(ValueMap{{"key", Value("test")}})})}})}});
    BQUnit* guard = make("guard", 1);
    scene->addChild(guard);
    guard->removeUnit(true);
    // The unit counts as removed and loses its skills at once, while the node stays in the scene
    // until the delay is over. Code that finds it among the children must therefore ask
    // isRemoved().
    EXPECT_TRUE(guard->isRemoved());
    EXPECT_FALSE(guard->isVisible());
    EXPECT_TRUE(guard->getSkills().empty());
    EXPECT_EQ(guard->getParent(), scene);
    // 30 frames of 1/60 s make half a second, which is too early. The 40 after them bring the
    // total to about 1.17 s, past the one second of the delay.
    bqtest::runFrames(30, 1.0f / 60);
    EXPECT_EQ(guard->getParent(), scene);
    bqtest::runFrames(40, 1.0f / 60);
    EXPECT_EQ(scene->removed, std::vector<BQGameObject*>{guard});
    EXPECT_TRUE(scene->fixedList.empty());
}

TEST_F(BQUnitGLTest, ADifficultyMapIsReadByTheExactNameFirstThenBySortedKeys)
{
    // Health modifiers by difficulty: 0.5, 1, 1.5, 3.
    struct Case {
        int difficulty;
        ValueMap byDifficulty;
        int health;
    };
    // Where the map has nothing for the current difficulty, the health of 100 is multiplied by the
    // modifier: impossible with only EASY given is 100 * 3 = 300. In the last case "a_custom"
    // counts as NORMAL and so does not serve for hard, which gives 100 * 1.5 = 150.
    const Case cases[] = {
        {BQGameDifficulty::kHard, {{"HARD", Value(900)}}, 900},
        {BQGameDifficulty::kNormal, {{"HARD", Value(900)}}, 100},
        {BQGameDifficulty::kEasy, {{"EASY", Value(11)}, {"HARD", Value(900)}}, 11},
        {BQGameDifficulty::kImpossible, {{"EASY", Value(11)}}, 300},
        // Other names count as NORMAL: the exact name wins over them, and among them the first in sorted order.
        {BQGameDifficulty::kNormal, {{"NORMAL", Value(40)}, {"custom", Value(7)}, {"Normal", Value(8)}}, 40},
        {BQGameDifficulty::kNormal,
         {{"z_custom", Value(1)}, {"m_custom", Value(2)}, {"a_custom", Value(3)}, {"q_custom", Value(4)}},
         3},
        {BQGameDifficulty::kHard, {{"a_custom", Value(3)}}, 150},
    };
    for (const Case& c : cases) {
        writeUnits({{"ogre", Value(ValueMap{{"health", Value(100)}, {"difficulty", Value(c.byDifficulty)}})}});
        // The store would otherwise keep the entry of the previous case.
        BQGameSettings::destroyInstance();
        BQGameDifficulty::getInstance()->setDifficulty(c.difficulty);
        EXPECT_EQ(make("ogre", 0)->getMaxHealth(), c.health) << "difficulty " << c.difficulty << " expected "
                                                              << c.health;
    }
}

TEST_F(BQUnitGLTest, WarRationsStrengthenThePlayersTowerSoldiers)
{
    writeUnits({{"soldier", Value(ValueMap{{"health", Value(150)}})},
                {"cook", Value(ValueMap{{"health", Value(150)}, {"not_apply_war_rations", Value(true)}})}});
    // The unit only keeps the tower that made it; any object stands for one here.
    BQGameObject* barracks = BQGameObject::create();
    auto* tower = reinterpret_cast<BQTower*>(barracks);
    struct Case {
        const char* key;
        BQTower* tower;
        int army;
        bool upgrade;
        int health;
    };
    // The bonus needs a tower, an army other than 0, the active upgrade and an entry that does not
    // opt out. The first two cases meet all four and get 150 * 1.2 = 180; each of the others lacks
    // exactly one and stays at 150.
    const Case cases[] = {
        {"soldier", tower, 1, true, 180}, {"soldier", tower, 2, true, 180}, {"cook", tower, 1, true, 150},
        {"soldier", nullptr, 1, true, 150}, {"soldier", tower, 1, false, 150}, {"soldier", tower, 0, true, 150},
    };
    for (const Case& c : cases) {
        // Set before the unit is made, since the bonus is already part of its health when
        // createUnit returns.
        BQGameUpgrades::getInstance()->setUpgradeActive(2, c.upgrade);
        BQUnit* unit = BQUnitFactory::getInstance()->createUnit(c.key, Vec2(), c.tower, c.army, 0, 0, 1);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->getTower(), c.tower);
        EXPECT_EQ(unit->getMaxHealth(), c.health) << c.key << " army " << c.army << " upgrade " << c.upgrade;
        EXPECT_EQ(unit->getHealth(), c.health) << c.key;
    }
}

TEST_F(BQUnitGLTest, ArmourGoesToTheFieldOfItsArmourType)
{
    struct Case {
        ValueMap settings;
        int level, armor, magicArmor;
    };
    // Armour type 1 fills the magic field, and an entry without a type fills the plain one; the
    // other field stays 0. Armour may also be a list by level, so level 2 reads 20.
    const Case cases[] = {
        {{{"health", Value(10)}, {"armor_type", Value(1)}, {"armor", Value(60)}}, 1, 0, 60},
        {{{"health", Value(10)}, {"armor", Value(60)}}, 1, 60, 0},
        {{{"health", Value(10)}, {"armor", list({10, 20, 30})}}, 2, 20, 0},
        {{{"health", Value(10)}}, 1, 0, 0},
        // Without health the unit is immortal and reads no armour.
        {{{"armor", Value(60)}}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        writeUnits({{"knight", Value(c.settings)}});
        BQGameSettings::destroyInstance();
        BQUnit* knight = make("knight", 1, c.level);
        EXPECT_EQ(knight->getArmor(), c.armor) << Value(c.settings).getDescription();
        EXPECT_EQ(knight->getMagicArmor(), c.magicArmor) << Value(c.settings).getDescription();
        // Armour is kept apart from this factor, which stays 1 even with 60 armour.
        EXPECT_FLOAT_EQ(knight->getDamageReceivedFactor(), 1.0f);
    }
}

TEST_F(BQUnitGLTest, CorpsesStayAtLeastFiveSecondsUnlessTheyGoAtOnce)
{
    struct Case {
        Value fadeTime;
        float stored;
    };
    // Only exactly 0 escapes the minimum of 5: 3 and -1 are raised to it, an absent key gives it,
    // and 7.5 is already above it.
    const Case cases[] = {{Value(3), 5}, {Value(0), 0}, {Value(), 5}, {Value(7.5f), 7.5f}, {Value(-1), 5}};
    for (const Case& c : cases) {
        ValueMap settings;
        // Value() stands for an absent key, so nothing is written for it.
        if (c.fadeTime.getType() != Value::Type::NONE) settings["fade_time"] = c.fadeTime;
        writeUnits({{"zombie", Value(settings)}});
        BQGameSettings::destroyInstance();
        EXPECT_FLOAT_EQ(make("zombie", 0)->getFadeTime(), c.stored) << c.fadeTime.getDescription();
    }
}

TEST_F(BQUnitGLTest, TerrainMasksAreTheUnionOfTheirLists)
{
    struct Case {
        Value terrains;
        int mask;
    };
    // An empty list would let the unit walk nowhere: it counts as absent.
    const Case cases[] = {{list({2, 4}), 6}, {list({3}), 3}, {list({1, 2, 8}), 11}, {Value(), 1}, {list({}), 1}};
    for (const Case& c : cases) {
        ValueMap settings;
        if (c.terrains.getType() != Value::Type::NONE) {
            // Both keys get the same list, so one expected mask serves for the path and the rally
            // terrain.
            settings["terrains_allowed_path"] = c.terrains;
            settings["terrains_allowed_rally"] = c.terrains;
        }
        writeUnits({{"scout", Value(settings)}});
        BQGameSettings::destroyInstance();
        BQUnit* scout = make("scout", 1);
        EXPECT_EQ(scout->getPathTerrainMask(), c.mask) << c.terrains.getDescription();
        EXPECT_EQ(scout->getRallyTerrainMask(), c.mask) << c.terrains.getDescription();
    }
}

TEST_F(BQUnitGLTest, DefaultsOfAnEmptyEntryAndTheKeysThatChangeThem)
{
    // The entry "odd" names only two of the facing angles, to show what happens to the rest.
    writeUnits({{"plain", Value(ValueMap{})},
                {"odd", Value(ValueMap{{"blood_type", Value("green")},
                                       {"idle_animation", Value("idleFly")},
                                       {"facing_angles", Value(ValueMap{{"up_min", Value(10)}, {"left_max", Value(200)}})},
                                       {"swap_type", Value("odd_swapped")},
                                       {"block_type", Value(3)},
                                       {"block_range", Value(40)},
                                       {"can_be_blocked", Value(false)},
                                       {"can_be_selected", Value(false)},
                                       {"skulls", Value(2)},
                                       {"is_modifier_immune", Value(true)},
                                       {"can_change_idle_position_out_path", Value(true)},
                                       {"forward_damage_to_parent", Value(true)},
                                       {"can_be_modified_armor", Value(false)}})}});
    BQUnit* plain = make("plain", 0);
    EXPECT_EQ(plain->getBloodType(), "red");
    EXPECT_EQ(plain->getIdleAnimation(), "idle");
    // In the order of the window constants of BQUnit. These defaults hold only for an entry
    // without facing_angles; once that map is present, none of them fills its gaps.
    const double windows[] = {55, 135, 240, 315, 135, 240};
    for (int window = 0; window < BQUnit::kFacingWindowCount; ++window) {
        EXPECT_DOUBLE_EQ(plain->getFacingWindow(window), windows[window]) << window;
    }
    // The key comes from swap_type and is empty without it; it is not the name under which the
    // unit was made.
    EXPECT_EQ(plain->getUnitKey(), "");
    EXPECT_EQ(plain->getHeroId(), -1);
    EXPECT_TRUE(plain->isBlockingEnabled());
    EXPECT_TRUE(plain->canBeBlocked());
    EXPECT_TRUE(plain->canBeSelected());
    EXPECT_TRUE(plain->takesLivesAtExit());
    EXPECT_TRUE(plain->canBeModifiedArmor());
    EXPECT_FALSE(plain->isModifierImmune());
    EXPECT_FALSE(plain->canChangeIdlePositionOutPath());
    EXPECT_FALSE(plain->forwardsDamageToParent());
    EXPECT_EQ(plain->getSkulls(), 0);
    EXPECT_EQ(plain->getGems(), 0);
    EXPECT_EQ(plain->getBlockingRange(), 0);
    EXPECT_TRUE(plain->canAct());

    BQUnit* odd = make("odd", 0);
    EXPECT_EQ(odd->getBloodType(), "green");
    EXPECT_EQ(odd->getIdleAnimation(), "idleFly");
    EXPECT_DOUBLE_EQ(odd->getFacingWindow(BQUnit::kUpMin), 10);
    EXPECT_DOUBLE_EQ(odd->getFacingWindow(BQUnit::kUpMax), 0) << "a missing window of the map reads 0";
    EXPECT_DOUBLE_EQ(odd->getFacingWindow(BQUnit::kLeftMax), 200);
    EXPECT_EQ(odd->getUnitKey(), "odd_swapped");
    EXPECT_EQ(odd->getBlockType(), 3);
    EXPECT_EQ(odd->getBlockingRange(), 40);
    EXPECT_FALSE(odd->canBeBlocked());
    EXPECT_FALSE(odd->canBeSelected());
    EXPECT_EQ(odd->getSkulls(), 2);
    EXPECT_TRUE(odd->isModifierImmune());
    EXPECT_TRUE(odd->canChangeIdlePositionOutPath());
    EXPECT_TRUE(odd->forwardsDamageToParent());
    EXPECT_FALSE(odd->canBeModifiedArmor());
}

TEST_F(BQUnitGLTest, BlockTypesDefaultToTheirArmysSettings)
{
    // Replaces the fixture's file to give army 0 a block type. This happens before the first unit
    // is made, so the store need not be destroyed.
    const ValueMap armies{{"zidadez", Value(ValueMap{{"walk_type", Value(1)}, {"block_type", Value(1)}})},
                          {"dizezu", Value(ValueMap{{"walk_type", Value(0)}})}};
    writeAssetPlist("game_modes_settings.plist",
                    {{"tower_defense", Value(ValueMap{{"army_settings", Value(armies)}})}});
    writeUnits({{"imp", Value(ValueMap{})}});
    struct Case {
        int army, walkType, blockType;
    };
    // The imp sets neither type. Army 1 has settings but no block type in them, and reads 0 for
    // it; army 2 gets 0 for both.
    for (const Case& c : {Case{0, 1, 1}, Case{1, 0, 0}, Case{2, 0, 0}}) {
        BQUnit* imp = make("imp", c.army);
        EXPECT_EQ(imp->getWalkType(), c.walkType) << c.army;
        EXPECT_EQ(imp->getBlockType(), c.blockType) << c.army;
    }
}

TEST_F(BQUnitGLTest, UnitsReadTheirOwnDefaultConfigWithoutAddingToTheStore)
{
    // The default configuration lies beside the unit groups in the file, not inside one.
    writeUnits({{"pikeman", Value(ValueMap{})}}, {{"rts_melee_range", Value(30)}});
    EXPECT_FLOAT_EQ(make("pikeman", 1)->getRtsMeleeRange(), 30.0f);

    // Without a default configuration or game modes the unit reads zeros, and the store stays as it was.
    writeUnits({{"pikeman", Value(ValueMap{})}});
    writeAssetPlist("game_modes_settings.plist", {});
    BQGameSettings::destroyInstance();
    BQUnit* pikeman = make("pikeman", 1);
    EXPECT_FLOAT_EQ(pikeman->getRtsMeleeRange(), 0.0f);
    EXPECT_EQ(pikeman->getWalkType(), 0);
    BQGameSettings* store = BQGameSettings::getInstance();
    // Reading a missing key must not create it, as operator[] on a map would; an entry added that
    // way would then pass for a unit or a game mode.
    EXPECT_EQ(store->unitsSettings.count("default_config"), 0u);
    EXPECT_TRUE(store->gameModesSettings.empty());
}

TEST_F(BQUnitGLTest, CustomFillsStartFromTheDefaultsAndTakeTheSettings)
{
    writeUnits({{"plain", Value(ValueMap{})},
                {"ghost", Value(ValueMap{{"custom_fills", Value(ValueMap{{"canBleed", Value(false)},
                                                                         {"canNianHeal", Value(true)},
                                                                         {"isSpectral", Value(true)}})}})}});
    struct Case {
        const char* key;
        const char* fill;
        int value;
    };
    // The ghost changes two defaults, adds isSpectral, which the defaults do not have, and keeps
    // canSummonZombies at 1. Booleans in the settings are compared as 0 and 1.
    const Case cases[] = {
        {"plain", "canBleed", 1},         {"plain", "canSummonZombies", 1}, {"plain", "hasDeepDevilCloud", 0},
        {"plain", "canSpawnOnDeath", 1},  {"plain", "canNianHeal", 0},      {"ghost", "canBleed", 0},
        {"ghost", "canNianHeal", 1},      {"ghost", "isSpectral", 1},       {"ghost", "canSummonZombies", 1},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(make(c.key, 0)->matchesCustomFill(c.fill, c.value)) << c.key << " " << c.fill;
    }
    // A fill that does not exist differs from one set to 0: it matches nothing, not even 0.
    EXPECT_FALSE(make("plain", 0)->matchesCustomFill("isSpectral", 0)) << "only named fills exist";
}

TEST_F(BQUnitGLTest, SkillsOfTheEntryThenTheDefaultConfigSkillsNotYetPresent)
{
    // Only the first and the last of these become skills. "Range", "range ", the empty key and the
    // entry with no key at all give none, and they do not stop the ones after them.
    const ValueVector entries{
        Value(ValueMap{{"key", Value("dummy")}}),  Value(ValueMap{{"key", Value("Range")}}),
        Value(ValueMap{{"key", Value("range ")}}), Value(ValueMap{{"key", Value("")}}),
        Value(ValueMap{{"id", Value("nameless")}}), Value(ValueMap{{"key", Value("rally")}, {"id", Value("own")}}),
    };
    const ValueVector defaults{Value(ValueMap{{"key", Value("forward")}}), Value(ValueMap{{"key", Value("dummy")}})};
    // Its id "forward" equals the key of a default skill, which is enough to keep that default
    // out.
    const ValueVector cloneSkills{Value(ValueMap{{"key", Value("rally")}, {"id", Value("forward")}})};
    writeUnits({{"sergeant", Value(ValueMap{{"skills", Value(entries)}})},
                {"clone", Value(ValueMap{{"skills", Value(cloneSkills)}})},
                {"peasant", Value(ValueMap{})}},
               {{"skills", Value(defaults)}});
    // Ids in the order in which the unit holds its skills. A skill without an id of its own uses
    // its key.
    const auto ids = [](BQUnit* unit) {
        std::vector<std::string> out;
        for (BQSkill* skill : unit->getSkills()) out.push_back(skill->getId());
        return out;
    };
    // The default "dummy" is not added a second time, and "forward" comes after the unit's own
    // skills.
    EXPECT_EQ(ids(make("sergeant", 1)), (std::vector<std::string>{"dummy", "own", "forward"}));
    EXPECT_EQ(ids(make("clone", 1)), (std::vector<std::string>{"forward", "dummy"}))
        << "a default skill whose key is already an id of the unit is left out";
    EXPECT_TRUE(make("peasant", 1)->getSkills().empty()) << "units without skills take no default skills";
}

TEST_F(BQUnitGLTest, SkillsUnlockWithTheUnitsLevel)
{
    const ValueVector skills{Value(ValueMap{{"key", Value("dummy")}, {"activate_on_level", list({1, 3, 5})}}),
                             Value(ValueMap{{"key", Value("rally")}, {"activate_on_level", list({2})}})};
    writeUnits({{"mage", Value(ValueMap{{"health", Value(10)}, {"skills", Value(skills)}})}});
    struct Case {
        int level, dummyLevel, rallyLevel;
    };
    // A skill's level is the number of listed levels that the unit has reached, but at least 1.
    // With 1, 3 and 5 listed, level 4 has passed two of them and gives 2, and level 7 gives 3. The
    // rally skill lists only 2, yet it has level 1 on a unit of level 1.
    for (const Case& c : {Case{1, 1, 1}, Case{4, 2, 1}, Case{7, 3, 1}, Case{2, 1, 1}}) {
        BQUnit* mage = make("mage", 1, c.level);
        EXPECT_EQ(mage->getSkill("dummy")->getLevel(), c.dummyLevel) << c.level;
        EXPECT_EQ(mage->getSkill("rally")->getLevel(), c.rallyLevel) << c.level;
    }
}

TEST_F(BQUnitGLTest, HeroesTakeTheirSavedLevelAndTheirLearnedSkills)
{
    // "bash" is among the hero's upgradable skills, "rage" among those that rise with the level,
    // and "kick" is in neither list, so it stays at 1.
    const ValueVector skills{Value(ValueMap{{"key", Value("dummy")}, {"id", Value("bash")}}),
                             Value(ValueMap{{"key", Value("dummy")}, {"id", Value("rage")}}),
                             Value(ValueMap{{"key", Value("dummy")}, {"id", Value("kick")}})};
    writeUnits({{"veruk", Value(ValueMap{{"is_hero", Value(true)}, {"health", list({100, 200, 300, 400})},
                                         {"skills", Value(skills)}})},
                {"impostor", Value(ValueMap{{"is_hero", Value(true)}, {"health", list({100, 200, 300, 400})}})}});
    // Hero 0 is Veruk, the only one in the data. The level must be saved before the unit is made,
    // which is when the skill takes it.
    BQGameHeroes::getInstance()->setSkillLevel(0, "bash", 2);

    BQUnit* veruk = make("veruk", 1, 1);
    EXPECT_TRUE(veruk->isHero());
    EXPECT_EQ(veruk->getHeroId(), 0);
    EXPECT_EQ(veruk->getLevel(), 3) << "the saved level wins over the one it was made with";
    EXPECT_EQ(veruk->getExperience(), 250);
    // Third entry of the health list, so health follows the saved level 3 and not the 1 passed to
    // make.
    EXPECT_EQ(veruk->getMaxHealth(), 300);
    EXPECT_EQ(veruk->getSkill("bash")->getLevel(), 2) << "the learned level";
    EXPECT_EQ(veruk->getSkill("rage")->getLevel(), 3) << "follows the hero's level";
    EXPECT_EQ(veruk->getSkill("kick")->getLevel(), 1);

    // A hero unknown to the heroes data keeps the level it was made with instead of level 0.
    BQUnit* impostor = make("impostor", 1, 2);
    // is_hero alone gives no hero id; the unit's name has to be the "unit" of a hero in the data.
    EXPECT_EQ(impostor->getHeroId(), -1);
    EXPECT_EQ(impostor->getLevel(), 2);
    EXPECT_EQ(impostor->getMaxHealth(), 200);
}

TEST_F(BQUnitGLTest, AHeroRightOfTheScreenCentreStartsFlipped)
{
    runLevelScene();
    writeUnits({{"veruk", Value(ValueMap{{"is_hero", Value(true)}})}, {"orc", Value(ValueMap{})}});
    // The window is 1024 points wide.
    struct Case {
        const char* key;
        float x;
        bool flipped;
    };
    // The centre is at 512, and a hero standing exactly there is not flipped. The orc at 600 shows
    // that position alone does not flip a unit.
    for (const Case& c : {Case{"veruk", 600, true}, Case{"veruk", 512, false}, Case{"veruk", 100, false},
                          Case{"orc", 600, false}}) {
        EXPECT_EQ(make(c.key, 1, 1, Vec2(c.x, 300))->isFlippedX(), c.flipped) << c.key << " at " << c.x;
    }
}

TEST_F(BQUnitGLTest, TargetableEnemiesGetAnOffscreenIndicator)
{
    // The sizes matter below: the arrow sits at (10, 5), the middle of the 20 by 10 indicator.
    writeSheet("gui.plist", "gui.png", {{"creepAlert.png", 20, 10}, {"creepAlertArrow.png", 4, 4}});
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("gui.plist");
    writeUnits({{"orc", Value(ValueMap{})}, {"shade", Value(ValueMap{{"can_be_targeted", Value(false)}})}});

    BQUnit* orc = make("orc", 0);
    BQGameObject* indicator = orc->getOffscreenIndicator();
    ASSERT_NE(indicator, nullptr);
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    EXPECT_EQ(indicator->getSpriteFrame(), frames->getSpriteFrameByName("creepAlert.png"));
    EXPECT_EQ(indicator->getParent(), nullptr) << "shown only once the enemy is out of view";
    BQGameObject* arrow = orc->getOffscreenIndicatorArrow();
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->getSpriteFrame(), frames->getSpriteFrameByName("creepAlertArrow.png"));
    EXPECT_EQ(arrow->getParent(), indicator);
    EXPECT_EQ(arrow->getPosition(), Vec2(10, 5));
    // The unit keeps it past the frame that made it, and lets it go with itself.
    orc->retain();
    indicator->retain();
    bqtest::runFrames(1, 1.0f / 60);
    // One reference belongs to this test and the other to the unit. The indicator has no parent,
    // so the unit's own reference is what keeps it alive between frames.
    EXPECT_EQ(indicator->getReferenceCount(), 2u);
    orc->release();
    EXPECT_EQ(indicator->getReferenceCount(), 1u);
    indicator->release();

    EXPECT_EQ(make("shade", 0)->getOffscreenIndicator(), nullptr);
    EXPECT_EQ(make("orc", 1)->getOffscreenIndicator(), nullptr) << "the player's units need none";
}

// Reaches the state that stun modifiers, blocking and melee keep, which come with their own code.
class ProbeUnit : public BQUnit {
public:
    using BQUnit::_blockingEnabled;
    using BQUnit::_opponent;
    using BQUnit::_stunCount;

    // Takes the place of the unit's own reaction and only notes the call, so a test sees what was
    // delivered and nothing else happens.
    void handleTouch(const std::vector<engine::Touch*>& touches, engine::Event* /*event*/) override
    {
        touchCalls.push_back(touches.size());
    }

    // One element per call, holding the number of touches in it.
    std::vector<std::size_t> touchCalls;
};

TEST_F(BQUnitGLTest, AUnitActsWhileBlockingActiveAndNotStunned)
{
    writeUnits({{"probe", Value(ValueMap{})}});
    struct Case {
        bool blocking, inactive;
        int stuns;
        bool acts;
    };
    // Every condition must hold, and each failing case breaks just one. A stun count of -1 still
    // lets the unit act, as only counts above 0 stun.
    const Case cases[] = {{true, false, 0, true},  {false, false, 0, false}, {true, true, 0, false},
                          {true, false, 1, false}, {true, false, -1, true}};
    for (const Case& c : cases) {
        // Made directly, because the factory makes plain BQUnit objects whose protected fields a
        // test cannot reach.
        auto* probe = static_cast<ProbeUnit*>(createBasicInstance<ProbeUnit>(ValueMap{}, Vec2(), nullptr, 1));
        probe->_blockingEnabled = c.blocking;
        probe->setInactive(c.inactive);
        probe->_stunCount = c.stuns;
        EXPECT_EQ(probe->canAct(), c.acts) << c.blocking << c.inactive << c.stuns;
        EXPECT_EQ(probe->isStunned(), c.stuns > 0);
    }
}

TEST_F(BQUnitGLTest, TouchesEndedOrCancelledOnTheUnitReachIt)
{
    bqtest::TestLevelScene* scene = runLevelScene();
    auto* probe = static_cast<ProbeUnit*>(createBasicInstance<ProbeUnit>(ValueMap{}, Vec2(), nullptr, 1));
    scene->addChild(probe);
    auto* touch = new engine::Touch();
    touch->setTouchInfo(0, 10.0f, 20.0f);
    for (auto code : {engine::EventTouch::EventCode::BEGAN, engine::EventTouch::EventCode::ENDED,
                      engine::EventTouch::EventCode::CANCELLED}) {
        engine::EventTouch event;
        event.setEventCode(code);
        // Each pass sends a new event with the same touch, so the test keeps its own reference
        // until the loop is over.
        event.setTouches({touch});
        engine::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }
    touch->release();
    EXPECT_EQ(probe->touchCalls, (std::vector<std::size_t>{1, 1})) << "ended and cancelled, not began";
}

TEST_F(BQUnitGLTest, ARemovedOpponentIsForgotten)
{
    bqtest::TestLevelScene* scene = runLevelScene();
    writeUnits({{"orc", Value(ValueMap{})}});
    // The probe is never added to the scene; being made while the scene runs is enough for it to
    // hear of removals.
    auto* probe = static_cast<ProbeUnit*>(createBasicInstance<ProbeUnit>(ValueMap{}, Vec2(), nullptr, 1));
    BQUnit* orc = make("orc", 0);
    // Removing this one first shows that the probe compares the removed unit with its opponent and
    // does not forget it at just any removal.
    BQUnit* other = make("orc", 0);
    scene->addChild(orc);
    scene->addChild(other);
    probe->_opponent = orc;
    other->removeUnit(false);
    EXPECT_EQ(probe->_opponent, orc);
    orc->removeUnit(false);
    EXPECT_EQ(probe->_opponent, nullptr);
}

TEST_F(BQUnitGLTest, MakingAUnitCountsItsAchievement)
{
    // The entry names the achievement, and each unit made adds one to it, so two rats give a count
    // of 2.
    writeUnits({{"rat", Value(ValueMap{{"achievement_on_create", Value("BQ7_ACHIEVEMENT_SELL_TOWERS")}})}});
    make("rat", 0);
    make("rat", 0);
    BQGameAchievements* achievements = BQGameAchievements::getInstance();
    EXPECT_EQ(achievements->getQuantityCurrent(achievements->getAchievementIndex("BQ7_ACHIEVEMENT_SELL_TOWERS")), 2);
}

} // namespace

namespace {

// Heroes with a threshold for every level up to 10; Veruk saved at the level and experience given.
class BQUnitExperienceGLTest : public BQUnitGLTest {
protected:
    // Writes heroes and units anew, saves the given level and experience for hero 0, and then
    // makes the unit, which takes both over. The 1 passed to make has no effect on the level.
    BQUnit* verukAt(int level, int experience)
    {
        const ValueMap veruk{{"type", Value("BQ7_HERO_VERUK")}, {"unit", Value("veruk")}, {"starting_level", Value(1)}};
        // Level 9 starts at 2500 and level 10 at 3000. The last number, 3500, belongs to no level
        // a hero can reach.
        const ValueMap heroes{{"characters", Value(ValueVector{Value(veruk)})},
                              {"level_xp", list({0, 100, 250, 500, 800, 1200, 1600, 2000, 2500, 3000, 3500})}};
        writeAssetPlist("metagame_settings.plist", {{"heroes", Value(heroes)}});
        // Only four entries, so every level from 4 up has 400 health.
        writeUnits({{"veruk", Value(ValueMap{{"is_hero", Value(true)}, {"health", list({100, 200, 300, 400})}})},
                    {"footman", Value(ValueMap{{"health", Value(50)}})}});
        BQGameHeroes::getInstance()->setLevel(0, level);
        BQGameHeroes::getInstance()->setXp(0, experience);
        return make("veruk", 1, 1);
    }
};

TEST_F(BQUnitExperienceGLTest, AHeroReachesLevelTenAndThenIgnoresExperience)
{
    BQUnit* hero = verukAt(9, 2950);
    ASSERT_EQ(hero->getLevel(), 9);
    // 2950 + 120 = 3070 passes the 3000 of level 10. The surplus of 70 is kept, not cut off at the
    // threshold.
    hero->addExperience("bash", 120.0f);
    EXPECT_EQ(hero->getLevel(), 10);
    EXPECT_EQ(hero->getExperience(), 3070);
    EXPECT_EQ(BQGameHeroes::getInstance()->getLevel(0), 10) << "saved with the hero";
    EXPECT_EQ(BQGameHeroes::getInstance()->getXp(0), 3070);
    EXPECT_EQ(hero->getHealth(), hero->getMaxHealth()) << "full health at the new maximum";
    // 3070 + 500 would pass even 3500, but at level 10 the gain is dropped whole and the
    // experience stays as it was.
    hero->addExperience("bash", 500.0f);
    EXPECT_EQ(hero->getExperience(), 3070);
    EXPECT_EQ(hero->getLevel(), 10);
}

TEST_F(BQUnitExperienceGLTest, OneGainMayBeWorthTwoLevelsAndOnlyHeroesGainAny)
{
    BQUnit* hero = verukAt(3, 250);
    // 250 + 600.4 comes to 850 in whole points. That is past the 500 of level 4 and the 800 of
    // level 5 but short of the 1200 of level 6, so a single call has to climb more than one level.
    hero->addExperience("bash", 600.4f);
    EXPECT_EQ(hero->getLevel(), 5);
    EXPECT_EQ(hero->getExperience(), 850);
    // A unit that is not a hero ignores the gain, though 600 points would be enough for several
    // levels.
    BQUnit* footman = make("footman", 1);
    footman->addExperience("bash", 600.0f);
    EXPECT_EQ(footman->getExperience(), 0);
    EXPECT_EQ(footman->getLevel(), 1);
}

} // namespace
