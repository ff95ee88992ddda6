// The level's asset groups loaded through the game's asset-group loader at both scales: sheets, frame,
// layered and skeletal animations and sound lists load without an error, and every frame the level's
// data and the code name is then in the frame cache.
#include "engine/foundation/Director.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/renderer/TextureCache.h"
#include "game/app/BQGameAssets.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGamePowerUps.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQExoSkeletonCache.h"
#include "game/gameplay/BQExoSkeletonDataAsset.h"
#include "tests/game/support/GameGLTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/tools/sample_content/SampleContent.h"

#include <gtest/gtest.h>

namespace {

using engine::Value;
using engine::ValueMap;

const char* const kGameList = "gameScene.common.assets.plist";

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

    // What the loading scene queues for a level, for every tower kind, hero and item a player may take.
    static void loadLevelGroups(int level)
    {
        loadGameAssetsFromFile("loadingScene.assets.plist", "common");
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
        loadGameAssetsFromFile(kGameList, "level_" + std::to_string(level));
    }
};

TEST_F(SampleContentGLTest, LevelGroupsLoadWithEveryNamedFrameAtBothScales)
{
    for (bool hd : {false, true}) {
        SCOPED_TRACE(hd ? "HD" : "SD");
        forgetLoadedAssets();
        bqtest::useSourceContent(hd);
        bqtest::CaptureStdout capture;
        loadLevelGroups(1);
        const std::string log = capture.finish();
        EXPECT_EQ(log.find("ERROR: "), std::string::npos) << log;
        EXPECT_FLOAT_EQ(engine::Director::getInstance()->getContentScaleFactor(), hd ? 2.0f : 1.0f);

        engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
        std::map<std::string, std::string> named = bqtest::framesNamedByData(false);
        for (const std::string& frame : bqtest::framesNamedByCode()) named.emplace(frame, "the game's code");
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

} // namespace
