// Fixture of the tests that load and play one proving ground of the committed sample content: its assets,
// the level in a new gameplay scene, and its frames stepped without drawing.
#pragma once

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "game/app/BQGameAssets.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/objects/BQCommonObjectTrace.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/tools/sample_content/SampleContent.h"

#include <gtest/gtest.h>

#include <string>

namespace bqtest {

class ProvingGroundGLTest : public LevelGLTest {
protected:
    explicit ProvingGroundGLTest(int level) : _level(level) {}

    void SetUp() override
    {
        LevelGLTest::SetUp();
        useSourceContent(false);
        const char* const gameList = "gameScene.common.assets.plist";
        loadGameAssetsFromFile("loadingScene.assets.plist", "common");
        loadGameAssetsFromFile(gameList, "common");
        loadGameAssetsFromFile(gameList, "level_" + std::to_string(_level));
        // The level places the default hero.
        loadGameAssetsGroupFromFile(gameList, "hero_knight", "races");
    }

    void TearDown() override
    {
        BQCommonObjectTrace::setSink(nullptr);
        LevelGLTest::TearDown();
    }

    // The ground loaded in a new scene; what was logged meanwhile goes to the log.
    void start(std::string* log = nullptr)
    {
        CaptureStdout capture;
        scene = runGameplayScene(_level);
        const std::string logged = capture.finish();
        if (log != nullptr) *log = logged;
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(scene->getEntitiesLayer()->isLevelLoaded()) << logged;
    }

    // The level's frames without drawing: its fixed steps, the actions and the frame count.
    void step(int frames)
    {
        engine::Director* director = engine::Director::getInstance();
        for (int frame = 0; frame < frames; ++frame) {
            director->getScheduler()->update(BQGameplayScene::kFixedStep * 1.0001f);
            director->addTotalFrame();
            engine::PoolManager::getInstance()->getCurrentPool()->clear();
        }
    }

    BQGameplayScene* scene = nullptr;

private:
    int _level;
};

} // namespace bqtest
