#include "game/entities/BQUnit.h"

#include "game/app/BQGameDifficulty.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameUpgrades.h"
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
        bqtest::registerTestSkill({"test"});
        // The enemies walk paths, the player's units go to rally points; difficulty factors 0.5 to 3.
        const ValueMap armies{{"zidadez", Value(ValueMap{{"walk_type", Value(1)}})},
                              {"dizezu", Value(ValueMap{{"walk_type", Value(0)}})}};
        writeAssetPlist("game_modes_settings.plist",
                        {{"tower_defense", Value(ValueMap{{"army_settings", Value(armies)}})}});
        ValueVector levels;
        for (float modifier : {0.5f, 1.0f, 1.5f, 3.0f}) levels.emplace_back(ValueMap{{"health_modifier", Value(modifier)}});
        const ValueVector upgrades{
            Value(ValueMap{{"upgrade_type", Value("BQ7_UPGRADE_HEROES_IRON_WILL")}, {"cost", Value(1)}})};
        writeAssetPlist("metagame_settings.plist",
                        {{"difficulty", Value(levels)}, {"upgrades", Value(ValueMap{{"upgrades", Value(upgrades)}})}});
        writeAssetPlist("upgrades_settings.plist", {{"iron_will_multiplier", Value(1.25f)}});
    }

    void writeUnits(const ValueMap& units)
    {
        writeAssetPlist("units_settings.plist", {{"units", Value(units)}});
    }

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
    EXPECT_EQ(goblin->getWalkType(), BQUnit::kPathWalker);
    EXPECT_TRUE(goblin->isInPathMargin());
    EXPECT_FALSE(goblin->snapsToMoveTarget());
    EXPECT_FLOAT_EQ(goblin->getSpeed(), 30.5f);
    EXPECT_EQ(goblin->getGold(), 7);
    EXPECT_TRUE(goblin->isFlying());
    EXPECT_TRUE(goblin->isBoss());
    EXPECT_TRUE(goblin->hasFixedPath());
    EXPECT_FALSE(goblin->canBeTargeted());
    EXPECT_EQ(goblin->getHitPosition(), Vec2(11, 29));
    EXPECT_EQ(goblin->getMoveTarget(), Vec2(10, 20));
    EXPECT_NE(dynamic_cast<BQMovementInLine*>(goblin->getMovement()), nullptr);
    EXPECT_EQ(goblin->getSpawnEntrySkill(), nullptr);

    BQUnit* soldier = make("soldier", 1);
    EXPECT_EQ(soldier->getWalkType(), BQUnit::kStanding);
    EXPECT_TRUE(soldier->snapsToMoveTarget());
    EXPECT_TRUE(soldier->canBeTargeted());
    EXPECT_FALSE(soldier->isInPathMargin());
    EXPECT_EQ(soldier->getHitPosition(), Vec2(10, 20));
}

TEST_F(BQUnitGLTest, AMovementFromTheSettingsIsKept)
{
    writeUnits({{"bat", Value(ValueMap{{"move_type", Value(ValueMap{{"key", Value("in_line")}, {"tag", Value(1)}})}})}});
    BQUnit* bat = make("bat", 0);
    ASSERT_NE(bat->getMovement(), nullptr);
    EXPECT_EQ(bat->getMovement()->getSettings().count("tag"), 1u);
}

TEST_F(BQUnitGLTest, HealthOfTheLevelDifficultyAndUpgrades)
{
    writeUnits({{"orc", Value(ValueMap{{"health", list({100, 200})}})},
                {"ogre", Value(ValueMap{{"health", Value(100)}, {"difficulty", Value(ValueMap{{"HARD", Value(900)}})}})},
                {"hero", Value(ValueMap{{"health", Value(250)}, {"is_hero", Value(true)}})},
                {"statue", Value(ValueMap{})}});
    BQGameDifficulty::getInstance()->setDifficulty(BQGameDifficulty::kHard);
    struct Case {
        const char* key;
        int army, level, health;
    };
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

    BQGameUpgrades::getInstance()->setUpgradeActive(31, true);
    EXPECT_EQ(make("hero", 1)->getMaxHealth(), 313) << "312.5 rounded half away from zero";
    EXPECT_EQ(make("orc", 1)->getMaxHealth(), 100) << "iron will is for heroes";

    BQUnit* statue = make("statue", 0);
    EXPECT_TRUE(statue->isImmortal());
    EXPECT_EQ(statue->getHealth(), 0);
    EXPECT_FALSE(statue->isDead());
}

TEST_F(BQUnitGLTest, AStandingUnitAnswersItsOwnPositionForEveryLookAhead)
{
    writeUnits({{"guard", Value(ValueMap{{"speed", Value(60)}})}});
    BQUnit* guard = make("guard", 1, 1, Vec2(40, 80));
    EXPECT_FALSE(guard->isMoving());
    EXPECT_EQ(guard->getNodesAhead(7, 2.0f), 0);
    EXPECT_EQ(guard->getFuturePosition(7, 2.0f), Vec2(40, 80));
    EXPECT_EQ(guard->getPathPositionAhead(true, 2.0f), Vec2(40, 80));
    for (const bqDataPath& path : {guard->getDataPath(false, 3), guard->getDataPathAfter(true, 1.0f)}) {
        EXPECT_EQ(path.pathIndex, -1);
        EXPECT_EQ(path.subPathIndex, -1);
        EXPECT_EQ(path.nodeIndex, -1);
    }
}

TEST_F(BQUnitGLTest, InALevelAUnitListensForRemovalsAndJoinsTheFixedSteps)
{
    bqtest::TestLevelScene* scene = runLevelScene();
    writeUnits({{"guard", Value(ValueMap{{"skills", Value(ValueVector{Value(ValueMap{{"key", Value("test")}})})}})}});
    BQUnit* guard = make("guard", 1);
    EXPECT_TRUE(scene->listeners.contains(guard));
    EXPECT_EQ(bqtest::journal(), std::vector<std::string>{"test.ready"});
    scene->addChild(guard);
    EXPECT_TRUE(scene->fixedList.contains(guard));
    EXPECT_TRUE(scene->frameList.empty());
    EXPECT_TRUE(scene->lateList.empty());

    bqtest::journal().clear();
    guard->removeUnit(false);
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
    EXPECT_TRUE(guard->isRemoved());
    EXPECT_FALSE(guard->isVisible());
    EXPECT_TRUE(guard->getSkills().empty());
    EXPECT_EQ(guard->getParent(), scene);
    bqtest::runFrames(30, 1.0f / 60);
    EXPECT_EQ(guard->getParent(), scene);
    bqtest::runFrames(40, 1.0f / 60);
    EXPECT_EQ(scene->removed, std::vector<BQGameObject*>{guard});
    EXPECT_TRUE(scene->fixedList.empty());
}

TEST_F(BQUnitGLTest, TheFactoryStampsItsParametersOverTheStoredEntry)
{
    writeUnits({{"goblin", Value(ValueMap{{"army_type", Value(1)}, {"gems", Value(5)}, {"type", Value("other")}})}});
    BQUnit* goblin = BQUnitFactory::getInstance()->createUnit("goblin", Vec2(), nullptr, 0, 0, 1, 1);
    ASSERT_NE(goblin, nullptr);
    EXPECT_EQ(goblin->getArmyType(), 0);
    EXPECT_EQ(goblin->getName(), "goblin");
    EXPECT_EQ(goblin->getSettings().at("gems").asInt(), 0);
    EXPECT_EQ(goblin->getWalkDirection(), 1);
    const ValueMap& stored = BQGameSettings::getInstance()->unitsSettings.at("goblin").asValueMap();
    EXPECT_EQ(stored.at("army_type").asInt(), 1);
    EXPECT_EQ(stored.count("walk_direction"), 0u);

    bqtest::CaptureStdout out;
    EXPECT_EQ(BQUnitFactory::getInstance()->createUnit("Goblin", Vec2(), nullptr, 0, 0, 0, 1), nullptr);
    EXPECT_NE(out.finish().find("ERROR: BQUnitFactory: no unit settings for \"Goblin\""), std::string::npos);
}

} // namespace
