#include "game/entities/BQTower.h"

#include "game/entities/BQTowerFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/TestEntities.h"

#include <gtest/gtest.h>

#include <string>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

class BQTowerGLTest : public bqtest::LevelGLTest {
protected:
    void SetUp() override
    {
        LevelGLTest::SetUp();
        bqtest::journal().clear();
        bqtest::registerTestSkill({"build", "test"});
        const ValueMap defaults{{"soldiers", Value(ValueMap{{"distribute_width", Value(40)}, {"max", Value(3)}})},
                                {"cost", Value(10)}};
        const ValueMap holderTypes{{"zidadez", Value("holder_zidadez.png")},
                                   {"zidadez_blocked", Value("holder_zidadez_blocked.png")},
                                   {"_blocked", Value("holder_blocked.png")}};
        writeAssetPlist("towers_settings.plist",
                        {{"default_config", Value(defaults)}, {"holder_types", Value(holderTypes)}});
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"watcher", Value(ValueMap{
                                                                 {"health", Value(10)},
                                                                 {"walk_type", Value(2)},
                                                                 {"skills", Value(ValueVector{Value(ValueMap{
                                                                                {"key", Value("test")},
                                                                                {"id", Value("watch")}})})}})}})}});
        scene = runGameplayScene(1);
        ASSERT_NE(scene, nullptr);
    }

    static BQTower* make(const std::string& name, const ValueMap& settings, int terrain = 0,
                         const Vec2& position = Vec2(300, 200), int army = 1)
    {
        BQTower* tower = BQTowerFactory::getInstance()->create(name, settings, terrain, position, Vec2(1, 2), army);
        EXPECT_NE(tower, nullptr) << name;
        return tower;
    }

    BQGameplayScene* scene = nullptr;
};

TEST_F(BQTowerGLTest, SettingsOverTheDefaultConfigurationWithTypeAndArmyStamped)
{
    BQTower* tower = make("archer", {{"soldiers", Value(ValueMap{{"max", Value(2)}})},
                                     {"type", Value("impostor")}, {"army_type", Value(0)}}, 0, Vec2(), 1);
    const ValueMap& settings = tower->getSettings();
    const ValueMap& soldiers = settings.at("soldiers").asValueMap();
    EXPECT_EQ(soldiers.at("distribute_width").asInt(), 40);
    EXPECT_EQ(soldiers.at("max").asInt(), 2);
    EXPECT_EQ(settings.at("cost").asInt(), 10);
    EXPECT_EQ(tower->getName(), "archer");
    EXPECT_EQ(tower->getArmyType(), 1);
    EXPECT_EQ(tower->getRallyPoint(), Vec2(1, 2));
    // Names with a class of their own make plain towers until that class exists.
    EXPECT_NE(make("shaolin_temple_level3", {}), nullptr);
}

TEST_F(BQTowerGLTest, HolderSpritesByTerrain)
{
    struct Case {
        ValueMap settings;
        int terrain;
        std::string frame;
    };
    const Case cases[] = {
        {{{"is_holder", Value(true)}}, 7, "holder_zidadez.png"},
        {{{"is_holder", Value(true)}, {"blocked", Value(true)}}, 7, "holder_zidadez_blocked.png"},
        {{{"is_holder", Value(true)}, {"blocked", Value(true)}}, 2, "holder_zidadez_blocked.png"},
        {{{"is_holder", Value(true)}, {"blocked", Value(true)}}, 12, "holder_blocked.png"},
        {{{"is_holder", Value(true)}}, 12, ""},
        {{{"is_holder", Value(true)}}, 9, ""},
        {{{"is_holder", Value(true)}, {"not_holder_blocked", Value(true)}, {"single_frame", Value("own.png")}}, 7, "own.png"},
        {{{"single_frame", Value("tower.png")}}, 7, "tower.png"},
    };
    for (const Case& c : cases) {
        BQTower* tower = make("holder", c.settings, c.terrain);
        EXPECT_EQ(BQUtils::getValue(tower->getSettings(), "single_frame").asString(), c.frame) << c.terrain;
    }
    EXPECT_EQ(BQTowerFactory::getTerrainName(6), "ice");
    EXPECT_EQ(BQTowerFactory::getTerrainName(-1), "");
}

TEST_F(BQTowerGLTest, BaseAndNodePositionsAndTheDecalOnTheGround)
{
    BQTower* tower = make("archer",
                          {{"position_offset", Value(ValueMap{{"x", Value(0)}, {"y", Value(12)}})},
                           {"decal", Value(ValueMap{{"frame", Value("spot.png")},
                                                    {"anchor", Value(ValueMap{{"x", Value(0.5f)}, {"y", Value(0.25f)}})}})},
                           {"quickmenu", Value(ValueMap{{"items", Value(ValueVector{Value(ValueMap{
                                                                      {"action_type", Value("move_rally")}})})}})}},
                          6);
    EXPECT_EQ(tower->getPosition(), Vec2(300, 212));
    EXPECT_EQ(tower->getBasePosition(), Vec2(300, 200));
    EXPECT_EQ(tower->getEffectivePosition(), Vec2(300, 200));
    EXPECT_EQ(tower->getQuickMenuOffset(), Vec2());
    EXPECT_TRUE(tower->hasRallyAction());
    EXPECT_EQ(tower->getTerrainDecalFrame(), "terrain_ice_spot.png");
    ASSERT_NE(tower->getDecal(), nullptr);
    EXPECT_EQ(tower->getDecal()->getParent(), scene->getDecalsLayer());
    EXPECT_EQ(tower->getDecal()->getPosition(), Vec2(300, 200));

    BQTower* plain = make("archer", {{"disable_decal", Value(true)}, {"decal", Value(ValueMap{{"frame", Value("spot.png")}})}}, 10);
    EXPECT_EQ(plain->getDecal(), nullptr);
    EXPECT_EQ(plain->getTerrainDecalFrame(), "spot.png");
    EXPECT_FALSE(plain->hasRallyAction());
}

TEST_F(BQTowerGLTest, ATowerWithABuildSkillIsNotOperationalUntilBuilt)
{
    BQTower* built = make("archer", {});
    EXPECT_TRUE(built->isOperational());
    EXPECT_TRUE(built->canAct());
    BQTower* building = make("archer", {{"skills", Value(ValueVector{Value(ValueMap{{"key", Value("build")}})})}});
    EXPECT_FALSE(building->isOperational());
    EXPECT_FALSE(building->canAct());
    BQLayerEntities* layer = scene->getEntitiesLayer();
    layer->addTower(built);
    layer->addTower(building);
    EXPECT_EQ(layer->findTowers(1, 0, false, [](BQTower*) { return true; }).size(), 1);
    building->createContent();
    EXPECT_TRUE(building->isOperational());
    EXPECT_EQ(layer->findTowers(1, 0, false, [](BQTower*) { return true; }).size(), 2);
}

TEST_F(BQTowerGLTest, TheHolderCacheOfTheSpot)
{
    BQLayerEntities* layer = scene->getEntitiesLayer();
    BQHolderCache* cache = BQHolderCache::create(Vec2(300, 200));
    layer->addHolderCache(cache);
    layer->addHolderCache(BQHolderCache::create(Vec2(400, 200)));
    EXPECT_EQ(make("archer", {{"position_offset", Value(ValueMap{{"y", Value(5)}})}})->getHolderCache(), cache);
    EXPECT_EQ(make("archer", {}, 0, Vec2(301, 200))->getHolderCache(), nullptr);
}

TEST_F(BQTowerGLTest, LeavingTheGameTellsTheLevel)
{
    BQLayerEntities* layer = scene->getEntitiesLayer();
    layer->spawnUnit("watcher", 1, Vec2(10, 10), false, 0, "", 1);
    BQTower* tower = make("archer", {{"decal", Value(ValueMap{{"frame_override", Value("spot.png")}})}}, 3);
    layer->addTower(tower);
    BQGameObject* decal = tower->getDecal();
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(tower->getTerrainDecalFrame(), "terrain_wasteland_");
    tower->retain();
    bqtest::journal().clear();
    tower->removeFromGame();
    EXPECT_TRUE(tower->isRemoved());
    EXPECT_EQ(tower->getParent(), nullptr);
    EXPECT_EQ(decal->getParent(), nullptr);
    EXPECT_TRUE(layer->getTowers().empty());
    EXPECT_EQ(bqtest::journalEntries(".object_removed"), std::vector<std::string>{"watch.object_removed"});
    tower->release();
}

} // namespace
