/*
 * Covers towers from their creation by the factory to their removal from the level: merged
 * settings, terrain-dependent sprites, the path points around their spot, the building phase and
 * the shooters standing on them. The fixture writes small settings files, registers a recording
 * test skill and starts a gameplay scene, whose layers hold the decals, the holder caches and the
 * towers. make() only creates a tower; tests that need the level to find it add it to the entities
 * layer themselves. A tower with a build skill gets its figures and starts to count only when
 * createContent() is called.
 */
#include "game/entities/BQTower.h"

#include "game/entities/BQHolderCache.h"
#include "game/entities/BQTowerFactory.h"
#include "game/entities/BQTowerUnit.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/gameplay/BQTarget.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/TestEntities.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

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
        // The journal is shared between tests, so entries of an earlier one are dropped first.
        bqtest::journal().clear();
        bqtest::registerTestSkill({"test"});
        // The factory lays each tower's own settings over these defaults.
        const ValueMap defaults{{"soldiers", Value(ValueMap{{"distribute_width", Value(40)}, {"max", Value(3)}})},
                                {"cost", Value(10)}};
        // Entries are looked up by the terrain's name, with "_blocked" added for a blocked holder.
        // The bare "_blocked" is therefore what a terrain without a name ends up with.
        const ValueMap holderTypes{{"zidadez", Value("holder_zidadez.png")},
                                   {"zidadez_blocked", Value("holder_zidadez_blocked.png")},
                                   {"_blocked", Value("holder_blocked.png")}};
        writeAssetPlist("towers_settings.plist",
                        {{"default_config", Value(defaults)}, {"holder_types", Value(holderTypes)}});
        // The watcher unit exists for its skill "watch", which records in the journal what the
        // level tells it.
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"watcher", Value(ValueMap{
                                                                 {"health", Value(10)},
                                                                 {"walk_type", Value(2)},
                                                                 {"skills", Value(ValueVector{Value(ValueMap{
                                                                                {"key", Value("test")},
                                                                                {"id", Value("watch")}})})}})}})}});
        scene = runGameplayScene(1);
        // A fatal failure in SetUp() keeps the test body from running, so the tests can use the
        // scene without checking it.
        ASSERT_NE(scene, nullptr);
    }

    // The arguments left out by most tests give a tower of army 1 on terrain 0 at (300, 200). Its
    // rally point is fixed at (1, 2).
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
    // The tower names only "max", yet "distribute_width" must survive: the merge goes into nested
    // maps and does not replace "soldiers" as a whole. The type and army in the settings lose
    // against the arguments of the factory.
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
    // Terrains 2 and 7 share one set of sprites. Terrain 12 has no name, so it finds only the
    // blocked sprite, and terrain 9 has no entry here. The last two rows keep their own frame,
    // because one opts out of the lookup and the other is no holder.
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
        // Started afresh for each case, so the log belongs to one tower only.
        bqtest::CaptureStdout capture;
        BQTower* tower = make("holder", c.settings, c.terrain);
        const std::string log = capture.finish();
        EXPECT_EQ(BQUtils::getValue(tower->getSettings(), "single_frame").asString(), c.frame) << c.terrain;
        // A holder the map has no sprite for would be an invisible spot.
        const bool missing = c.frame.empty();
        // Compares in both directions: the error must appear when no sprite was found and must be
        // absent otherwise.
        EXPECT_EQ(log.find("ERROR: BQTowerFactory: no \"holder_types\" entry") != std::string::npos, missing)
            << c.terrain << ": " << log;
    }
    EXPECT_EQ(BQTowerFactory::getTerrainName(6), "ice");
    EXPECT_EQ(BQTowerFactory::getTerrainName(-1), "");
}

TEST_F(BQTowerGLTest, DecalFramesTakeTheTerrainsPrefixUnlessOverridden)
{
    const ValueMap decal{{"frame", Value("spot.png")}};
    const ValueMap overridden{{"frame", Value("spot.png")}, {"frame_override", Value("own.png")}};
    // Several terrains share a prefix, such as 1 and 6 for ice. Numbers without one, 10 and -1,
    // leave the frame name as it is.
    const std::pair<int, std::string> prefixes[] = {{0, "terrain_cave_"},      {1, "terrain_ice_"},
                                                    {6, "terrain_ice_"},       {7, "terrain_zidadez_"},
                                                    {8, "terrain_wasteland_"}, {4, "terrain_granite_"},
                                                    {5, "terrain_sapos_"},     {9, "terrain_dino_"},
                                                    {10, ""},                  {-1, ""}};
    for (const auto& [terrain, prefix] : prefixes) {
        SCOPED_TRACE(terrain);
        BQTower* tower = make("archer", {{"decal", Value(decal)}}, terrain);
        // On terrain 7, for example, "spot.png" becomes "terrain_zidadez_spot.png".
        EXPECT_EQ(tower->getTerrainDecalFrame(), prefix + "spot.png");
        BQTower* own = make("archer", {{"decal", Value(overridden)}}, terrain);
        ASSERT_NE(own->getDecal(), nullptr);
        EXPECT_EQ(own->getDecal()->getPosition(), Vec2(300, 200));
    }
    // The decal settings hold only an anchor, so there is no picture to show and no object is
    // made.
    EXPECT_EQ(make("archer", {{"decal", Value(ValueMap{{"anchor", Value(ValueMap{})}})}})->getDecal(), nullptr)
        << "neither frame nor override";
}

// --- Path points near the spot ---

class BQTowerHolderPointsGLTest : public BQTowerGLTest {
protected:
    // Two nodes' triples: (400, 200) (400, 212) (400, 188), then (500, 200) (500, 212) (500, 188).
    BQTower* towerWithPoints()
    {
        // The cache has to lie exactly on the tower's spot, since that is how the tower finds it.
        BQHolderCache* cache = BQHolderCache::create(Vec2(300, 200));
        for (float x : {400.0f, 500.0f}) {
            // The centre comes first in each triple, so the centre-line points have the indices 0
            // and 3, which are the multiples of three.
            for (float offset : {0.0f, 12.0f, -12.0f}) cache->addNode(Vec2(x, 200.0f + offset));
        }
        // Has to happen before the tower is made, as in the other tests that give a tower a cache.
        scene->getEntitiesLayer()->addHolderCache(cache);
        return make("archer", {});
    }
};

TEST_F(BQTowerHolderPointsGLTest, OnlyTheCentreLinePointsCountAsNearTheHolderButAnyPointAsNearAny)
{
    BQTower* tower = towerWithPoints();
    ASSERT_NE(tower->getHolderCache(), nullptr);
    // The limit is a squared distance and is inclusive: 25 means 5 points, just the distance from
    // (400, 205) to (400, 200). The side point at (400, 212) is 12 away from the centre, 144
    // squared, and is too far.
    EXPECT_TRUE(tower->isNearHolderPoint(Vec2(400, 205), 25.0f));
    EXPECT_TRUE(tower->isNearHolderPoint(Vec2(500, 195), 25.0f));
    EXPECT_FALSE(tower->isNearHolderPoint(Vec2(400, 212), 25.0f)) << "point 1 is a side line's";
    EXPECT_FALSE(tower->isNearHolderPoint(Vec2(500, 188), 25.0f)) << "point 5 is a side line's";
    EXPECT_TRUE(tower->isNearAnyHolderPoint(Vec2(400, 212), 25.0f));
    // A limit of 0 accepts an exact hit.
    EXPECT_TRUE(tower->isNearAnyHolderPoint(Vec2(500, 188), 0.0f));
    EXPECT_FALSE(tower->isNearAnyHolderPoint(Vec2(450, 200), 25.0f));

    std::vector<Vec2> drawn;
    // The draw is random, so each point is checked for being one of the six, and forty draws make
    // it very likely that a given side point turns up.
    for (int i = 0; i < 40; ++i) {
        BQTarget* target = tower->createTargetAtRandomHolderPoint();
        ASSERT_NE(target, nullptr);
        drawn.push_back(target->getFloorPosition());
    }
    for (const Vec2& point : drawn) {
        EXPECT_TRUE(tower->isNearAnyHolderPoint(point, 0.0f)) << point.x << ", " << point.y;
    }
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), Vec2(400, 212)), drawn.end()) << "side lines are drawn too";
}

TEST_F(BQTowerHolderPointsGLTest, ATowerOffEveryHolderHasNoPoints)
{
    // No cache lies at (1, 1). Every query must then answer null, false or empty, even with a
    // limit so large that any point at all would pass.
    BQTower* tower = make("archer", {}, 0, Vec2(1, 1));
    ASSERT_EQ(tower->getHolderCache(), nullptr);
    EXPECT_EQ(tower->createTargetAtRandomHolderPoint(), nullptr);
    EXPECT_FALSE(tower->isNearHolderPoint(Vec2(1, 1), 1e9f));
    EXPECT_FALSE(tower->isNearAnyHolderPoint(Vec2(1, 1), 1e9f));
    EXPECT_TRUE(tower->pointsAroundNearHolder(10, 190, 220, 1e9f).empty());
    EXPECT_TRUE(tower->pointsTowardsHolderPoints(8, 200, 250, 1e9f, 10.0f).empty());
}

TEST_F(BQTowerHolderPointsGLTest, DirectionsStepByWholeDegrees)
{
    BQTower* tower = towerWithPoints();
    // Seven directions are 51 degrees apart: the last one at 306.
    const std::vector<Vec2> all = tower->pointsAroundNearHolder(7, 200, 200, 1e9f);
    ASSERT_EQ(all.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        const Vec2 expected = BQUtils::getPointOnRangeEllipse(51 * i, 200, Vec2(300, 200));
        EXPECT_NEAR(all[static_cast<std::size_t>(i)].x, expected.x, 1e-3f) << i;
        EXPECT_NEAR(all[static_cast<std::size_t>(i)].y, expected.y, 1e-3f) << i;
    }
    // No directions means an empty result, not a division by zero.
    EXPECT_TRUE(tower->pointsAroundNearHolder(0, 200, 200, 1e9f).empty());

    // Only the direction facing the points (90 degrees: to the right) keeps a point, at either radius.
    for (int run = 0; run < 5; ++run) {
        // The width is drawn as one of the two bounds, so either may come back, and the loop gives
        // both a chance. Half of it lies to the right of the spot: 200 leads to (400, 200) and 400
        // to (500, 200), both centre points. The limit of 2500 is 50 points squared, too little
        // for the other three directions.
        const std::vector<Vec2> near = tower->pointsAroundNearHolder(4, 200, 400, 2500.0f);
        ASSERT_EQ(near.size(), 1u);
        EXPECT_TRUE(near[0] == BQUtils::getPointOnRangeEllipse(90, 200, Vec2(300, 200)) ||
                    near[0] == BQUtils::getPointOnRangeEllipse(90, 400, Vec2(300, 200)));
    }
    // Probing inwards from 420 finds the points at width 400 (100 to the right); the point itself lies at
    // width 300 less up to 20.
    const std::vector<Vec2> towards = tower->pointsTowardsHolderPoints(4, 300, 420, 100.0f, 20.0f);
    ASSERT_EQ(towards.size(), 1u);
    EXPECT_NEAR(towards[0].y, 200.0f, 1e-3f);
    // Half of 280 and half of 300 are 140 and 150, so x lies between 440 and 450, with half a
    // point left for rounding.
    EXPECT_GE(towards[0].x, 300.0f + 140.0f - 0.5f);
    EXPECT_LE(towards[0].x, 300.0f + 150.0f + 0.5f);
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
    // The offset lifts only the picture, from 200 to 212. The base and effective positions take it
    // off again and stay on the spot.
    EXPECT_EQ(tower->getPosition(), Vec2(300, 212));
    EXPECT_EQ(tower->getBasePosition(), Vec2(300, 200));
    EXPECT_EQ(tower->getEffectivePosition(), Vec2(300, 200));
    EXPECT_EQ(tower->getQuickMenuOffset(), Vec2());
    // Found by searching the quick menu's items for the "move_rally" action.
    EXPECT_TRUE(tower->hasRallyAction());
    EXPECT_EQ(tower->getTerrainDecalFrame(), "terrain_ice_spot.png");
    ASSERT_NE(tower->getDecal(), nullptr);
    // The decal belongs to the decals layer and not to the tower, and it lies on the base, not on
    // the lifted position.
    EXPECT_EQ(tower->getDecal()->getParent(), scene->getDecalsLayer());
    EXPECT_EQ(tower->getDecal()->getPosition(), Vec2(300, 200));

    // Disabling wins over a given frame, but the frame name is still worked out; terrain 10 adds
    // no prefix to it.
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
    // The mere presence of a "build" skill holds the tower back; it needs no other settings for
    // that.
    BQTower* building = make("archer", {{"skills", Value(ValueVector{Value(ValueMap{{"key", Value("build")}})})}});
    EXPECT_FALSE(building->isOperational());
    EXPECT_FALSE(building->canAct());
    BQLayerEntities* layer = scene->getEntitiesLayer();
    layer->addTower(built);
    layer->addTower(building);
    // The predicate accepts everything, so the count of 1 shows that the search itself leaves out
    // towers under construction.
    EXPECT_EQ(layer->findTowers(1, 0, false, [](BQTower*) { return true; }).size(), 1);
    // Ends the building phase by hand, without running the skill; the same search then finds both
    // towers.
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
    // The tower stands at y 205 because of its offset, yet it finds the cache at 200: the lookup
    // uses the base position. A spot one point aside finds nothing.
    EXPECT_EQ(make("archer", {{"position_offset", Value(ValueMap{{"y", Value(5)}})}})->getHolderCache(), cache);
    EXPECT_EQ(make("archer", {}, 0, Vec2(301, 200))->getHolderCache(), nullptr);
}

// Builds the x and y map in which the settings hold positions and anchors.
ValueMap point(float x, float y)
{
    return ValueMap{{"x", Value(x)}, {"y", Value(y)}};
}

TEST_F(BQTowerGLTest, ShootersStandOnThePictureFromTheAnchorAndTakeTheirTurnsFromTheFirst)
{
    // The picture has to be loaded first, since the anchor is a fraction of its size.
    writeSheet("towers.plist", "towers.png", {{"tower_body.png", 40, 60, 0x806040FF}});
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("towers.plist");
    const ValueVector shooters{Value(ValueMap{{"position", Value(point(-8, 30))}, {"shoot_position", Value(point(1, 2))}}),
                               Value(ValueMap{{"position", Value(point(8, 30))}, {"shoot_position", Value(point(3, 4))}})};
    BQTower* tower = make("archer", {{"single_frame", Value("tower_body.png")},
                                     {"anchor", Value(point(0.5f, 0.1f))},
                                     {"shooters", Value(shooters)}});
    ASSERT_TRUE(tower->hasShooters());
    ASSERT_EQ(tower->getShooters().size(), 2u);
    // The anchor lies at (20, 6) in the 40 x 60 picture.
    EXPECT_EQ(tower->getShooters().at(0)->getPosition(), Vec2(12, 36));
    EXPECT_EQ(tower->getShooters().at(1)->getPosition(), Vec2(28, 36));
    EXPECT_EQ(tower->getShooters().at(0)->getParent(), tower);
    EXPECT_EQ(tower->getCurrentShooter(), tower->getShooters().at(0));
    EXPECT_EQ(tower->getCurrentShooter()->getShootPosition(), Vec2(1, 2));
    // A tower still building has no figures yet.
    BQTower* building = make("archer", {{"shooters", Value(shooters)},
                                        {"skills", Value(ValueVector{Value(ValueMap{{"key", Value("build")}})})}});
    EXPECT_FALSE(building->hasShooters());
    // The figures are made together with the tower's content, at the end of the building phase.
    building->createContent();
    EXPECT_EQ(building->getShooters().size(), 2u);
    EXPECT_FALSE(make("archer", {})->hasShooters());
}

TEST_F(BQTowerGLTest, ShootersShareTheirPartOfTheTowersSettingsUntilOneChangesItsOwn)
{
    const ValueVector shooters{Value(ValueMap{{"shoot_position", Value(point(1, 2))}}),
                               Value(ValueMap{{"shoot_position", Value(point(3, 4))}})};
    BQTower* tower = make("archer", {{"shooters", Value(shooters)}});
    ASSERT_EQ(tower->getShooters().size(), 2u);
    // Kept as a reference, because the checks below compare addresses and a copy would never
    // match.
    const ValueVector& entries = tower->getSettings().at("shooters").asValueVector();
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(&tower->getShooters().at(i)->getSettings(), &entries[i].asValueMap()) << "made without a copy";
        EXPECT_EQ(&tower->getShooters().at(i)->getPristineSettings(), &entries[i].asValueMap());
    }
    BQTowerUnit* first = tower->getShooters().at(0);
    // The first edit gives the shooter settings of its own; the second one goes into that same
    // copy.
    first->editSettings()["shoot_position"] = Value(point(7, 8));
    first->editSettings()["flip_on_shoot"] = Value(true);
    EXPECT_EQ(first->getSettings().at("shoot_position").asValueMap().at("x").asFloat(), 7.0f);
    // Neither the tower's entry nor the pristine settings may see the edit. As the entry was
    // shared until now, writing through it would have changed the tower as well.
    for (const ValueMap* unchanged : {&entries[0].asValueMap(), &first->getPristineSettings()}) {
        EXPECT_EQ(unchanged->at("shoot_position").asValueMap().at("x").asFloat(), 1.0f);
        EXPECT_EQ(unchanged->count("flip_on_shoot"), 0u);
    }
    EXPECT_EQ(tower->getShooters().at(1)->getSettings().count("flip_on_shoot"), 0u);

    // A tower that changed its own settings before its figures came gives each a copy of its part.
    BQTower* building = make("archer", {{"shooters", Value(shooters)},
                                        {"skills", Value(ValueVector{Value(ValueMap{{"key", Value("build")}})})}});
    // Edits the tower while it has no figures, so the second shooter must be made from the changed
    // position (5, 6) and not from the original (3, 4).
    building->editSettings()["shooters"].asValueVector()[1].asValueMap()["shoot_position"] = Value(point(5, 6));
    building->createContent();
    ASSERT_EQ(building->getShooters().size(), 2u);
    const ValueVector& own = building->getSettings().at("shooters").asValueVector();
    // The tower's edited settings can still change, so a shooter may not point into them.
    EXPECT_NE(&building->getShooters().at(1)->getSettings(), &own[1].asValueMap());
    EXPECT_EQ(building->getShooters().at(1)->getShootPosition(), Vec2(5, 6));
    // A later edit of the tower must not reach the figure, which keeps the 5 it was made with.
    building->editSettings()["shooters"].asValueVector()[1].asValueMap()["shoot_position"] = Value(point(9, 9));
    EXPECT_EQ(building->getShooters().at(1)->getSettings().at("shoot_position").asValueMap().at("x").asFloat(), 5.0f);
}

TEST_F(BQTowerGLTest, AShooterFallsBackToThePlainerShootPositionsThatAreGiven)
{
    // Four different points, so the result tells which setting was used.
    const Vec2 down(1, 1), downFlipped(2, 2), up(3, 3), upFlipped(4, 4);
    struct Row {
        const char* name;
        std::vector<const char*> keys;  // the positions given besides "shoot_position"
        bool flipped;
        bool facingDown;
        Vec2 expected;
    };
    // Mirrored and facing up tries its own position, then the plain up one, then "shoot_position";
    // the mirrored down position is never used for it, as the last row shows. Mirrored and facing
    // down goes from its own straight to "shoot_position", even when an up position is given.
    const Row rows[] = {
        {"plain, down", {"shoot_position_up", "shoot_position_flipped"}, false, true, down},
        {"plain, up", {"shoot_position_up"}, false, false, up},
        {"plain, up without its own", {}, false, false, down},
        {"mirrored, down", {"shoot_position_flipped"}, true, true, downFlipped},
        {"mirrored, down without its own", {"shoot_position_up"}, true, true, down},
        {"mirrored, up", {"shoot_position_up_flipped", "shoot_position_up"}, true, false, upFlipped},
        {"mirrored, up without its own but with up", {"shoot_position_up", "shoot_position_flipped"}, true, false, up},
        {"mirrored, up with neither", {"shoot_position_flipped"}, true, false, down},
    };
    const std::map<std::string, Vec2> positions{{"shoot_position_flipped", downFlipped},
                                                {"shoot_position_up", up},
                                                {"shoot_position_up_flipped", upFlipped}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The plain position is present in every row, being the last resort of every fallback.
        ValueMap settings{{"shoot_position", Value(point(down.x, down.y))}};
        for (const char* key : row.keys) settings[key] = Value(point(positions.at(key).x, positions.at(key).y));
        BQTowerUnit* shooter = BQTowerUnit::create(settings);
        ASSERT_NE(shooter, nullptr);
        shooter->flipX(row.flipped);
        shooter->setFacingDown(row.facingDown);
        EXPECT_EQ(shooter->getShootPosition(), row.expected);
    }
}

TEST_F(BQTowerGLTest, LeavingTheGameTellsTheLevel)
{
    BQLayerEntities* layer = scene->getEntitiesLayer();
    // The unit is there to listen: its skill writes what it is told to the journal.
    layer->spawnUnit("watcher", 1, Vec2(10, 10), false, 0, "", 1);
    BQTower* tower = make("archer", {{"decal", Value(ValueMap{{"frame_override", Value("spot.png")}})}}, 3);
    layer->addTower(tower);
    BQGameObject* decal = tower->getDecal();
    ASSERT_NE(decal, nullptr);
    // Only an override is given, so the terrain name has nothing to attach to and the prefix
    // stands alone.
    EXPECT_EQ(tower->getTerrainDecalFrame(), "terrain_wasteland_");
    // Keeps the tower alive after it has left the game, so that it can still be questioned; the
    // release at the end of the test balances this.
    tower->retain();
    // Drops whatever spawning the unit and adding the tower recorded, so only the removal is left
    // to check.
    bqtest::journal().clear();
    tower->removeFromGame();
    EXPECT_TRUE(tower->isRemoved());
    EXPECT_EQ(tower->getParent(), nullptr);
    EXPECT_EQ(decal->getParent(), nullptr);
    EXPECT_TRUE(layer->getTowers().empty());
    // Exactly one entry: the watcher hears of the removal, and hears of it once.
    EXPECT_EQ(bqtest::journalEntries(".object_removed"), std::vector<std::string>{"watch.object_removed"});
    tower->release();
}

} // namespace
