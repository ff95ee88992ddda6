// The level's asset groups loaded through the game's asset-group loader at both scales: sheets, frame,
// layered and skeletal animations and sound lists load without an error, and every frame the level's
// data and the code name is then in the frame cache. Level 1's waves and cave play from the content.
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Scheduler.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/renderer/TextureCache.h"
#include "game/app/BQGameAssets.h"
#include "game/app/BQGameDifficulty.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGamePowerUps.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQRandom.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBulletParabole.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQExoSkeletonCache.h"
#include "game/gameplay/BQExoSkeletonDataAsset.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQParticleFactory.h"
#include "game/gameplay/BQParticleSystemQuadExtended.h"
#include "game/gameplay/BQWaveFlag.h"
#include "game/gameplay/BQWaveManager.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQLayerTop.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/progress/BQGameSave.h"
#include "tests/game/support/GameGLTest.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"
#include "tests/tools/sample_content/SampleContent.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

const char* const kGameList = "gameScene.common.assets.plist";

// What the loading scene queues before any level's own group, for every tower kind, hero and item a player may
// take.
void loadCommonGroups()
{
    loadGameAssetsFromFile("loadingScene.assets.plist", "common");
    // The title's and the map's own pictures.
    for (const char* group : {"splash", "mainMenu"}) loadGameAssetsFromFile("mainScreenScene.assets.plist", group);
    loadGameAssetsFromFile("mapScene.assets.plist", "common");
    // The map's groups by name (its flags and rooms), as the loading scene brings them in before the map.
    const ValueMap mapList = bqtest::readContentPlist("Scenes/mapScene.assets.plist");
    for (const auto& member : BQUtils::getValue(mapList, "textures").asValueMap()) {
        loadGameAssetsGroupFromFile("mapScene.assets.plist", member.first, "textures");
    }
    loadGameAssetsFromFile(kGameList, "common");
    for (int index = 0; index < 24; ++index) {
        const std::string texture = BQTowerMetagameData::getInstance()->getTowerTexture(index);
        if (!texture.empty()) loadGameAssetsGroupFromFile(kGameList, texture, "races");
    }
    for (const Value& hero : BQGameHeroes::getInstance()->getCharacters()) {
        loadGameAssetsGroupFromFile(kGameList, BQUtils::getValue(hero.asValueMap(), "unit").asString(), "races");
    }
    for (const auto& powerUp : BQGamePowerUps::getInstance()->getPowerUpConfigs()) {
        loadGameAssetsGroupFromFile(kGameList, BQUtils::getValue(powerUp.second, "texture").asString(), "items");
    }
    for (const std::string group : {"power_soul_impact", "power_death_ray_coils", "reinforcement_demon_goonie",
                                    "end_game_campaign"}) {
        loadGameAssetsFromFile(kGameList, group);
    }
}

// What the loading scene queues for a level. Its lists are read once for all its groups, as there.
void loadLevelGroups(int level)
{
    const BQGameAssetListsKept lists;
    loadCommonGroups();
    loadGameAssetsFromFile(kGameList, "level_" + std::to_string(level));
}

class SampleContentGLTest : public bqtest::GameGLTest {
protected:
    void TearDown() override
    {
        engine::Director::getInstance()->setContentScaleFactor(1.0f);
        GameGLTest::TearDown();
    }

    // Drops what an earlier pass loaded, so each scale starts from empty caches.
    static void forgetLoadedAssets()
    {
        resetGameSingletons();
        engine::AnimationCache::destroyInstance();
        engine::SpriteFrameCache::destroyInstance();
        engine::Director::getInstance()->getTextureCache()->removeAllTextures();
    }
};

TEST_F(SampleContentGLTest, LevelGroupsLoadWithEveryNamedFrameAtBothScales)
{
    std::map<std::string, std::string> named = bqtest::framesNamedByData(false);
    for (const std::string& frame : bqtest::framesNamedByCode()) named.emplace(frame, "the game's code");
    for (bool hd : {false, true}) {
        SCOPED_TRACE(hd ? "HD" : "SD");
        forgetLoadedAssets();
        bqtest::useSourceContent(hd);
        bqtest::CaptureStdout capture;
        {
            // The common groups once (loading them again changes nothing), then every level's own group, so that
            // every level's named frames are in the cache.
            const BQGameAssetListsKept lists;
            loadCommonGroups();
            for (int level : bqtest::contentLevels()) loadGameAssetsFromFile(kGameList, "level_" + std::to_string(level));
        }
        const std::string log = capture.finish();
        EXPECT_EQ(log.find("ERROR: "), std::string::npos) << log;
        EXPECT_FLOAT_EQ(engine::Director::getInstance()->getContentScaleFactor(), hd ? 2.0f : 1.0f);

        engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
        for (const auto& [frame, asker] : named) {
            EXPECT_NE(frames->getSpriteFrameByName(frame), nullptr) << frame << ", named by " << asker << ", is not loaded";
        }
        engine::SpriteFrame* stage = frames->getSpriteFrameByName("Stage_1.png");
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->getOriginalSize().width, 1024.0f);
        EXPECT_EQ(stage->getOriginalSize().height, 768.0f);

        // Frame animations, the walk's step sound, the layered windmill and the skeletal banner.
        engine::AnimationCache* animations = engine::AnimationCache::getInstance();
        for (const char* unit : {"grunt", "bat", "brute", "militia", "hero_knight", "hero_ranger"}) {
            for (const auto& [name, count] : {std::pair<std::string, int>{"_walk", 6}, {"_idle", 4}, {"_death", 4}}) {
                engine::Animation* animation = animations->getAnimation(unit + name);
                ASSERT_NE(animation, nullptr) << unit << name;
                ASSERT_EQ(int(animation->getFrames().size()), count) << unit << name;
                for (engine::AnimationFrame* frame : animation->getFrames()) {
                    EXPECT_NE(frame->getSpriteFrame(), nullptr) << unit << name;
                }
            }
        }
        const engine::ValueMap& step = animations->getAnimation("grunt_walk")->getFrames().at(2)->getUserInfo();
        EXPECT_EQ(BQUtils::getValue(step, "id").asString(), "group_steps");
        for (int layer = 1; layer <= 3; ++layer) {
            ASSERT_NE(animations->getAnimation("windmill_idle" + std::to_string(layer)), nullptr) << layer;
            EXPECT_EQ(animations->getAnimation("windmill_spin" + std::to_string(layer))->getFrames().size(), 8u);
        }
        BQExoSkeletonDataAsset* banner = BQExoSkeletonCache::getInstance()->getAsset("banner");
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->getParts().size(), 3u);
        EXPECT_EQ(banner->getAnimations().size(), 2u);
        // Included files are recorded too: units name their own file, not the one the group loads.
        EXPECT_EQ(BQGameSettings::getInstance()->animationFiles.count("grunt_anim.plist"), 1u);
    }
}

TEST_F(SampleContentGLTest, LevelOnesSnowAndTheMainMenusParticlesBuildFromTheContent)
{
    bqtest::useSourceContent(false);
    loadLevelGroups(1);
    const ValueMap data = engine::FileUtils::getInstance()->getValueMapFromFile("level1_data.plist");
    const ValueMap& snow = BQUtils::getValue(data, "snow").asValueMap();
    ASSERT_FALSE(snow.empty());
    const ValueMap common = BQGameSettings::getInstance()->getCommonSettings(BQUtils::getValue(snow, "key").asString(), 0);
    engine::SpriteFrame* flake = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(
        BQUtils::getValue(snow, "image").asString());
    ASSERT_NE(flake, nullptr);
    for (int profile : {0, 1, 2}) {
        SCOPED_TRACE(profile);
        BQGameSave::getInstance()->setGlobalConfigurationValue("profile", Value(profile));
        bqtest::CaptureStdout capture;
        engine::ParticleSystemQuad* system = BQParticleFactory::createParticleSystem(snow);
        const std::string log = capture.finish();
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
        ASSERT_NE(system, nullptr);
        const ValueMap& quality = BQUtils::getValue(common, BQParticleFactory::qualityName(profile)).asValueMap();
        EXPECT_EQ(system->getTotalParticles(), BQUtils::getValue(quality, "particles").asInt());
        EXPECT_EQ(system->getTexture(), flake->getTexture());
        // The emission never waits for capacity: every particle dies before the system is full.
        EXPECT_LE(system->getEmissionRate() * (system->getLife() + system->getLifeVar()),
                  static_cast<float>(system->getTotalParticles()));
    }

    const ValueMap metagame = engine::FileUtils::getInstance()->getValueMapFromFile("metagame_settings.plist");
    const engine::ValueVector& menuParticles =
        BQUtils::getValue(BQUtils::getValue(metagame, "main_menu").asValueMap(), "particles").asValueVector();
    ASSERT_FALSE(menuParticles.empty());
    for (const Value& particles : menuParticles) {
        bqtest::CaptureStdout capture;
        BQParticleSystemQuadExtended* system = BQParticleSystemQuadExtended::create(particles.asValueMap());
        const std::string log = capture.finish();
        ASSERT_NE(system, nullptr) << log;
        EXPECT_EQ(log, "");
        EXPECT_NE(system->getTexture(), nullptr);
        EXPECT_GT(BQUtils::getValue(particles.asValueMap(), "fadein").asFloat(), 0.0f);
    }
}

// Level 1 of the sample content loaded into its gameplay scene; the player calls each wave as soon as its flags
// show, and the lives never run out.
class SampleContentLevelGLTest : public bqtest::LevelGLTest {
protected:
    struct Release {
        int frame;
        std::string key;
        int path;
        int subPath;
        int gems;
        bool operator==(const Release& other) const
        {
            return frame == other.frame && key == other.key && path == other.path && subPath == other.subPath &&
                   gems == other.gems;
        }
    };

    // Every enemy the level releases, in order, with the frame it appeared in.
    std::vector<Release> play(std::uint64_t seed, int* wave3Frame)
    {
        BQRandom::getInstance()->setSeed(seed);
        BQGameplayScene* scene = runGameplayScene(1);
        scene->updateLives(1000, 0.0f, false);
        BQLayerEntities* entities = scene->getEntitiesLayer();
        EXPECT_TRUE(entities->isLevelLoaded());
        EXPECT_EQ(scene->getGemsPerWave(), 10) << "30 gems over 3 waves";
        BQWaveManager* waves = entities->getWaveManager();

        std::vector<Release> releases;
        // Retained, so that no new unit can take the place of one that was listed.
        engine::Vector<BQUnit*> listed;
        engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
        scene->startNextWave();
        for (int frame = 1; frame <= 4000; ++frame) {
            // The level's work without drawing: its fixed steps and the actions.
            scheduler->update(BQGameplayScene::kFixedStep * 1.0001f);
            engine::PoolManager::getInstance()->getCurrentPool()->clear();
            for (BQUnit* unit : entities->getEnemyUnits()) {
                if (listed.contains(unit)) continue;
                const bqDataPath at = unit->getDataPath(false, 0);
                releases.push_back({frame, BQUtils::getValue(unit->getSettings(), "type").asString(), at.pathIndex,
                                    at.subPathIndex, unit->getGems()});
            }
            listed = entities->getEnemyUnits();
            if (waves->isCountdownActive()) {
                scene->startNextWave();
                if (scene->getCurrentWaveNumber() == 3) *wave3Frame = frame;
            }
            // The last unit is out: what follows is the end of the level, not the waves'.
            if (scene->isLastWaveLaunched()) return releases;
        }
        ADD_FAILURE() << "the waves never ended";
        return releases;
    }
};

TEST_F(SampleContentLevelGLTest, LevelOnesWavesAndItsCaveReleaseTheSameUnitsOnTheSameFramesForOneSeed)
{
    bqtest::useSourceContent(false);
    loadLevelGroups(1);
    int wave3 = 0;
    const std::vector<Release> first = play(7, &wave3);
    int again = 0;
    const std::vector<Release> second = play(7, &again);
    EXPECT_TRUE(first == second) << "one seed, one level";
    EXPECT_EQ(again, wave3);
    const std::vector<Release> other = play(8, &again);
    EXPECT_FALSE(first == other) << "sub-paths and gem carriers follow the seed";

    // 8 + 10 + 12 grunts, 4 bats on the centre line, 2 brutes and their chief on path 0; the cave's 4 raiders
    // on path 1.
    std::map<std::string, int> onPath0;
    std::vector<int> caveFrames;
    int gems = 0;
    for (const Release& release : first) {
        gems += release.gems;
        if (release.path == 1) {
            EXPECT_EQ(release.key, "cave_grunt");
            caveFrames.push_back(release.frame);
            continue;
        }
        EXPECT_EQ(release.path, 0);
        ++onPath0[release.key];
        if (release.key == "bat") {
            EXPECT_EQ(release.subPath, 0);
        }
    }
    EXPECT_EQ(onPath0, (std::map<std::string, int>{{"bat", 4}, {"boss_brute", 1}, {"brute", 2}, {"grunt", 30}}));
    EXPECT_EQ(gems, 30) << "one carrier of 10 gems per wave";
    ASSERT_EQ(caveFrames.size(), 4u);
    ASSERT_GT(wave3, 0);
    // 2 s of delay and the cave's 1.5 s opening after wave 3 starts, then one every 1.5 s.
    EXPECT_NEAR((caveFrames[0] - wave3) * BQGameplayScene::kFixedStep, 3.5f, 0.05f);
    EXPECT_NEAR((caveFrames[3] - caveFrames[0]) * BQGameplayScene::kFixedStep, 4.5f, 0.05f);
}

TEST_F(SampleContentLevelGLTest, LevelOneLoadsInEveryGameModeWithoutAnError)
{
    bqtest::useSourceContent(false);
    loadLevelGroups(1);
    for (int gameMode : {0, 1, 2}) {
        SCOPED_TRACE(gameMode);
        std::string log;
        BQGameplayScene* scene = nullptr;
        {
            bqtest::CaptureStdout capture;
            scene = runGameplayScene(1, gameMode);
            bqtest::runFrames(60, BQGameplayScene::kFixedStep);
            log = capture.finish();
        }
        EXPECT_EQ(log.find("ERROR: "), std::string::npos) << log;
        BQLayerEntities* entities = scene->getEntitiesLayer();
        ASSERT_TRUE(entities->isLevelLoaded());
        EXPECT_EQ(entities->getPathCount(), 2);
        EXPECT_FALSE(entities->getPath(1)->isActive()) << "the cave opens path 1 later";
        EXPECT_EQ(entities->getTowers().size(), 4u) << "four holders and a dummy one";
        EXPECT_NE(entities->getHero(), nullptr);
        EXPECT_NE(entities->getObjectById("bridge_guard"), nullptr);
        EXPECT_EQ(entities->getOnWaveObjects().size(), 1u) << "the signal fire";
        EXPECT_EQ(entities->getWaveManager()->getWaveCount(), 3u);
        EXPECT_EQ(scene->getGold(), 300);
        EXPECT_EQ(scene->getIngameGUILayer()->getWaveFlags().size(), 2u);
    }
}

// Every unit of the sample, made through the unit registry at each difficulty: a real, mortal unit whose
// health is its "health" (its first level's), scaled down by the difficulty's factor for the enemies only.
// Each unit is made on a level that loads its animations: the first level whose own group names its file, else
// level 1 (the common groups); a boss bound to its own stage comes so onto that stage.
TEST_F(SampleContentLevelGLTest, EverySampleUnitIsMadeAtEachDifficultyWithItsHealth)
{
    bqtest::useSourceContent(false);
    const ValueMap file = bqtest::readContentPlist("Settings/units_settings.plist");
    const ValueVector difficulties = BQUtils::getValue(bqtest::readContentPlist("Settings/metagame_settings.plist"),
                                                       "difficulty").asValueVector();
    ASSERT_EQ(difficulties.size(), 4u);
    const ValueMap gameList = bqtest::readContentPlist(std::string("Scenes/") + kGameList);
    // The first level whose own group has one of the files the unit's settings name, or the animations of a
    // skeleton they name or the unit's own key names ("<key>_anim..."), else level 1.
    auto levelLoading = [&gameList](const std::string& key, const ValueMap& settings) {
        std::vector<std::string> named{key};
        std::vector<const Value*> open;
        for (const auto& entry : settings) open.push_back(&entry.second);
        while (!open.empty()) {
            const Value* value = open.back();
            open.pop_back();
            if (value->getType() == Value::Type::STRING) named.push_back(value->asString());
            if (value->getType() == Value::Type::VECTOR) {
                for (const Value& item : value->asValueVector()) open.push_back(&item);
            }
            if (value->getType() == Value::Type::MAP) {
                for (const auto& entry : value->asValueMap()) open.push_back(&entry.second);
            }
        }
        for (int level : bqtest::contentLevels()) {
            const ValueMap& group = BQUtils::getValue(gameList, "level_" + std::to_string(level)).asValueMap();
            const ValueMap& animations = BQUtils::getValue(group, "animations").asValueMap();
            for (const auto& file : animations) {
                for (const std::string& name : named) {
                    if (file.first == name || file.first.rfind(name + "_anim", 0) == 0) return level;
                }
            }
        }
        return 1;
    };
    // Level by level, each unit with a health: (group, name).
    std::map<int, std::vector<std::pair<std::string, std::string>>> unitsByLevel;
    for (const auto& group : file) {
        if (group.first == "default_config") continue;
        for (const auto& entry : group.second.asValueMap()) {
            const ValueMap& settings = entry.second.asValueMap();
            if (BQUtils::hasValue(settings, "health")) unitsByLevel[levelLoading(entry.first, settings)].emplace_back(group.first, entry.first);
        }
    }
    ASSERT_TRUE(unitsByLevel.count(1));
    EXPECT_GE(unitsByLevel[1].size(), 6u) << "the enemies, the militia and the heroes";
    EXPECT_EQ(unitsByLevel.count(195), 1u) << "the dragon king, on the stage of its own path";
    int made = 0;
    int expected = 0;
    auto makeAtEachDifficulty = [&](const std::string& name, const ValueMap& settings, int army) {
        const Value& healthValue = settings.at("health");
        const int health = healthValue.getType() == Value::Type::VECTOR ? healthValue.asValueVector().front().asInt()
                                                                        : healthValue.asInt();
        // A main data skill's level-1 health gain stands on top (and no difficulty scales it).
        int gain = 0;
        const Value& skills = BQUtils::getValue(settings, "skills");
        if (skills.getType() == Value::Type::VECTOR) {
            for (const Value& skill : skills.asValueVector()) {
                if (skill.getType() != Value::Type::MAP) continue;
                const ValueMap& skillSettings = skill.asValueMap();
                if (BQUtils::getValue(skillSettings, "key").asString() != "unit_main_data") continue;
                const Value& gains = BQUtils::getValue(skillSettings, "gain_health");
                gain += gains.getType() == Value::Type::VECTOR ? gains.asValueVector().front().asInt() : gains.asInt();
            }
        }
        for (int difficulty = 0; difficulty < 4; ++difficulty) {
            SCOPED_TRACE(name + " at difficulty " + std::to_string(difficulty));
            BQGameDifficulty::getInstance()->setDifficulty(difficulty);
            // Setting the difficulty may ask for a save as well; the units come in the settings map's order,
            // so the bat may come after such a request.
            BQGameSave::getInstance()->setSaveRequested(false);
            const float factor = BQUtils::getValue(difficulties[static_cast<std::size_t>(difficulty)].asValueMap(),
                                                   "health_modifier").asFloat();
            bqtest::CaptureStdout capture;
            BQUnit* unit = BQUnitFactory::getInstance()->createUnit(name, engine::Vec2(100.0f, 100.0f), nullptr, army,
                                                                    0, 0, 1);
            const std::string log = capture.finish();
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(log.find("ERROR: "), std::string::npos) << log;
            EXPECT_FALSE(unit->isImmortal());
            EXPECT_EQ(unit->getMaxHealth(),
                      (army == 0 ? static_cast<int>(factor * static_cast<float>(health)) : health) + gain);
            EXPECT_EQ(unit->getHealth(), unit->getMaxHealth());
            ++made;
        }
    };
    // The common groups once; each level adds its own group to what earlier levels loaded.
    const BQGameAssetListsKept lists;
    loadCommonGroups();
    for (const auto& [level, units] : unitsByLevel) {
        SCOPED_TRACE("level " + std::to_string(level));
        loadGameAssetsFromFile(kGameList, "level_" + std::to_string(level));
        runGameplayScene(level);
        // The bat's first sight offers the save store a save: the fixture's pending one (fresh progress, without
        // the player's tower choice) would be written there, and its tower check logs.
        BQGameSave::getInstance()->setSaveRequested(false);
        for (const auto& [group, name] : units) {
            makeAtEachDifficulty(name, BQUtils::getValue(file, group).asValueMap().at(name).asValueMap(),
                                 group == "enemies" ? 0 : 1);
        }
        expected += 4 * static_cast<int>(units.size());
        EXPECT_EQ(made, expected);
    }
    BQGameDifficulty::getInstance()->setDifficulty(1);
}

TEST_F(SampleContentLevelGLTest, UndefendedLevelOneIsLostToTheEnemiesThatWalkOut)
{
    bqtest::useSourceContent(false);
    loadLevelGroups(1);
    BQRandom::getInstance()->setSeed(7);
    BQGameplayScene* scene = runGameplayScene(1);
    BQLayerEntities* entities = scene->getEntitiesLayer();
    // The arrow tower the level places ready-made goes first, and the hero waiting on the road takes no part.
    ASSERT_TRUE(scene->confirmTowerAction(3, "sell_tower", "holder"));
    ASSERT_NE(scene->getHero(), nullptr);
    scene->getHero()->setEnabled(false);
    const int lives = scene->getGUILayer()->getLives();
    const int gold = scene->getGold();
    ASSERT_GT(lives, 0);
    bqtest::EventLog deaths({"bq_event_unit_death"});
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    engine::Vector<BQUnit*> listed;
    int skulls = 0;
    int leakedGold = 0;
    int escaped = 0;
    scene->startNextWave();
    for (int frame = 0; frame < 40000 && !scene->isGameOver(); ++frame) {
        scheduler->update(BQGameplayScene::kFixedStep * 1.0001f);
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        const engine::Vector<BQUnit*> now = entities->getEnemyUnits();
        // An enemy gone from the list without dying walked out through the exit.
        for (BQUnit* unit : listed) {
            if (now.contains(unit) || unit->isDead()) continue;
            EXPECT_TRUE(unit->isRemoved());
            skulls += unit->getSkulls();
            leakedGold += unit->getGold();
            ++escaped;
        }
        listed = now;
        if (entities->getWaveManager()->isCountdownActive()) scene->startNextWave();
    }
    EXPECT_TRUE(scene->isGameOver());
    EXPECT_GE(escaped, 1);
    EXPECT_GE(skulls, lives);
    // Skulls taken once the level is lost (enemies leaving on the same step) count no more.
    EXPECT_LE(scene->getGUILayer()->getLives(), 0);
    EXPECT_GE(scene->getGUILayer()->getLives(), lives - skulls);
    EXPECT_EQ(scene->getGold(), gold + leakedGold);
    EXPECT_TRUE(deaths.posted().empty()) << "nothing defends the level";
}

TEST_F(SampleContentLevelGLTest, TheReadyMadeArrowTowerStandsBuiltFromTheFirstFrame)
{
    bqtest::useSourceContent(false);
    loadLevelGroups(1);
    BQGameplayScene* scene = runGameplayScene(1);
    BQTower* ready = scene->getEntitiesLayer()->getTowerOnHolder(3);
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->getName(), "arrow_tower_1");
    EXPECT_TRUE(ready->isOperational());
    EXPECT_EQ(ready->getSkillByKey("build"), nullptr);
    engine::Animation* idle = engine::AnimationCache::getInstance()->getAnimation("arrow_tower_1_idle");
    ASSERT_NE(idle, nullptr);
    EXPECT_TRUE(ready->isFrameDisplayed(idle->getFrames().at(0)->getSpriteFrame())) << "frame 0 of its idle loop";
    ASSERT_NE(ready->getDecal(), nullptr);
    EXPECT_TRUE(ready->getDecal()->isFrameDisplayed(
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("terrain_zidadez_tower_decal.png")));
    EXPECT_EQ(scene->getEntitiesLayer()->getTowerOnHolder(0)->getName(), "holder");
}

TEST_F(SampleContentLevelGLTest, LevelOneBuildsUpgradesAndSellsAnArrowTowerOnHolderZero)
{
    bqtest::useSourceContent(false);
    loadLevelGroups(1);
    // A new game's choice of towers fills the holders' build menu.
    BQTowerMetagameData::getInstance()->resetSaveData();
    BQGameplayScene* scene = runGameplayScene(1);
    BQLayerEntities* entities = scene->getEntitiesLayer();
    const int start = scene->getGold();
    // The build takes 1.5 s; a little more lets the last step come.
    const auto build = [] { bqtest::runFrames(100, BQGameplayScene::kFixedStep); };

    ASSERT_TRUE(scene->confirmTowerAction(0, "upgrade_tower", "arrow_tower_1"));
    EXPECT_EQ(scene->getGold(), start - 70);
    BQTower* arrow = entities->getTowerOnHolder(0);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->getName(), "arrow_tower_1");
    EXPECT_FALSE(arrow->isOperational());
    EXPECT_FALSE(scene->confirmTowerAction(0, "upgrade_tower", "arrow_tower_2")) << "no menu while it builds";
    build();
    EXPECT_TRUE(arrow->isOperational());

    ASSERT_TRUE(scene->confirmTowerAction(0, "upgrade_tower", "arrow_tower_2"));
    EXPECT_EQ(scene->getGold(), start - 70 - 110);
    build();
    BQTower* second = entities->getTowerOnHolder(0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getName(), "arrow_tower_2");
    EXPECT_EQ(second->getGoldSpent(), 180);

    ASSERT_TRUE(scene->confirmTowerAction(0, "sell_tower", "holder"));
    EXPECT_EQ(scene->getGold(), start - 70 - 110 + 126);
    BQTower* holder = entities->getTowerOnHolder(0);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getName(), "holder");

    // A build short of gold, or one the menu does not offer, changes nothing.
    scene->addGold(69 - scene->getGold());
    EXPECT_FALSE(scene->confirmTowerAction(0, "upgrade_tower", "arrow_tower_1"));
    EXPECT_FALSE(scene->confirmTowerAction(0, "upgrade_tower", "arrow_tower_2"));
    EXPECT_FALSE(scene->confirmTowerAction(7, "upgrade_tower", "arrow_tower_1")) << "no such holder";
    EXPECT_EQ(scene->getGold(), 69);
    EXPECT_EQ(entities->getTowerOnHolder(0), holder);
}

TEST_F(SampleContentLevelGLTest, LevelOnesArrowTowersShootArcingArrowsInTurnAndTheBombTowerLobsAreaStrikes)
{
    bqtest::useSourceContent(false);
    loadLevelGroups(1);
    BQTowerMetagameData::getInstance()->resetSaveData();
    BQRandom::getInstance()->setSeed(7);
    BQGameplayScene* scene = runGameplayScene(1);
    BQLayerEntities* entities = scene->getEntitiesLayer();
    ASSERT_TRUE(scene->confirmTowerAction(0, "upgrade_tower", "arrow_tower_1"));
    ASSERT_TRUE(scene->confirmTowerAction(1, "upgrade_tower", "bomb_tower_1"));
    BQTower* built = entities->getTowerOnHolder(0);
    BQTower* bombs = entities->getTowerOnHolder(1);
    BQTower* ready = entities->getTowerOnHolder(3);
    bqtest::EventLog deaths({"bq_event_unit_death"});
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    engine::Vector<BQBullet*> seen;
    std::vector<Vec2> builtStarts;
    int arcs = 0;
    int strikes = 0;
    scene->startNextWave();
    std::string log;
    {
        bqtest::CaptureStdout capture;
        for (int frame = 0; frame < 2400 && deaths.posted().size() < 8; ++frame) {
            scheduler->update(BQGameplayScene::kFixedStep * 1.0001f);
            for (engine::Node* child : scene->getTopLayer()->getChildren()) {
                auto* bullet = dynamic_cast<BQBulletParabole*>(child);
                if (bullet == nullptr) continue;
                if (!seen.contains(bullet)) {
                    seen.pushBack(bullet);
                    if (bullet->getSource() == built) builtStarts.push_back(bullet->getOrigin() - built->getPosition());
                    if (bullet->getSource() == bombs) {
                        EXPECT_FALSE(bullet->isTowardsUnit());
                        EXPECT_EQ(bullet->getDamageArea(), 60);
                        ++strikes;
                    }
                }
                // Half way the arrow flies well above the line from its bow to its mark.
                if (bullet->getSource() != bombs && bullet->getT() >= 10.0f && bullet->getT() < 10.5f) {
                    const Vec2 start = bullet->getOrigin();
                    const Vec2 end = bullet->getAimPoint();
                    const float chord = start.y + (end.y - start.y) * (bullet->getT() / bullet->getT1());
                    if (bullet->getPositionY() > chord + 30.0f) ++arcs;
                }
            }
            engine::PoolManager::getInstance()->getCurrentPool()->clear();
        }
        log = capture.finish();
    }
    EXPECT_EQ(log.find("ERROR: "), std::string::npos) << log;
    EXPECT_EQ(deaths.posted().size(), 8u) << "the first wave's eight grunts fall";
    EXPECT_GT(arcs, 10);
    EXPECT_GT(strikes, 0);
    EXPECT_TRUE(ready->hasShooters());
    // Its two archers take turns: their bows stand on either side of the roof.
    ASSERT_GE(builtStarts.size(), 4u);
    for (size_t k = 1; k < builtStarts.size(); ++k) {
        EXPECT_NE(builtStarts[k].x < 0.0f, builtStarts[k - 1].x < 0.0f) << "shot " << k;
    }
}

TEST_F(SampleContentLevelGLTest, LevelOnesFlagStartsTheFirstWaveOnTwoTapsAndLaterFlagsCallEarlyForGold)
{
    bqtest::useSourceContent(false);
    loadLevelGroups(1);
    BQGameplayScene* scene = runGameplayScene(1);
    scene->updateLives(1000, 0.0f, false);
    BQLayerIngameGUI* gui = scene->getIngameGUILayer();
    ASSERT_EQ(gui->getWaveFlags().size(), 2u) << "one per path of the level";
    BQWaveManager* waves = scene->getEntitiesLayer()->getWaveManager();
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    const auto step = [scheduler](int frames) {
        for (int f = 0; f < frames; ++f) {
            scheduler->update(BQGameplayScene::kFixedStep * 1.0001f);
            engine::PoolManager::getInstance()->getCurrentPool()->clear();
        }
    };
    const auto tapFlag = [gui](BQWaveFlag* flag) { tapScreen(gui->convertToWorldSpace(flag->getPosition())); };

    step(60);
    BQWaveFlag* entrance = gui->getWaveFlag(0);
    ASSERT_TRUE(entrance->isActive()) << "the first wave's flag, without a countdown";
    EXPECT_FALSE(gui->getWaveFlag(1)->isActive()) << "the first wave sends nothing on the cave's path";
    EXPECT_EQ(entrance->getEnemies(), (std::map<std::string, int>{{"grunt", 8}}));
    step(600);
    EXPECT_EQ(scene->getCurrentWaveNumber(), 0);
    tapFlag(entrance);
    tapFlag(entrance);
    ASSERT_EQ(scene->getCurrentWaveNumber(), 1);

    // The next flags count the 20 s down once the wave is out and 3 s have passed.
    int frames = 0;
    while (!waves->isCountdownActive() && frames < 2000) {
        step(1);
        ++frames;
    }
    ASSERT_TRUE(waves->isCountdownActive());
    ASSERT_TRUE(entrance->isActive());
    step(120);
    const int gold = scene->getGold();
    tapFlag(entrance);
    tapFlag(entrance);
    EXPECT_EQ(scene->getCurrentWaveNumber(), 2);
    // 18 s left of the countdown.
    EXPECT_EQ(scene->getGold(), gold + 18);
}

} // namespace
