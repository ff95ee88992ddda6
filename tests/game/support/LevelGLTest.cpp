/*
 * Runs a test's scene under the engine's director and plays the level that entities talk to. The
 * runners attach a recording view if there is none, hand the scene to the director and step one
 * frame so that it enters before the test goes on. Entities then call the scene's service methods,
 * which keep lists and records for the test to read. Spawn and next-wave calls also go to the
 * test's own callbacks where it has set them.
 */
#include "tests/game/support/LevelGLTest.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventKeyboard.h"
#include "engine/platform/GLView.h"
#include "game/progress/BQGameProgress.h"
#include "tests/game/support/ScreenTouches.h"
#include "tests/support/Frames.h"

namespace bqtest {

TestLevelScene* TestLevelScene::create()
{
    auto* scene = new TestLevelScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    // From here the autorelease pool holds the reference from new, so the scene must be run or
    // retained before the pool is next drained.
    scene->autorelease();
    return scene;
}

void TestLevelScene::notifyTargetRemoved(BQGameObject* object)
{
    removed.push_back(object);
    // The loop goes over a copy because onTargetRemoved may add or remove listeners, which would
    // disturb a loop over the live list.
    const engine::Vector<BQGameObject*> copy = listeners;
    for (BQGameObject* listener : copy) listener->onTargetRemoved(object);
}

void TestLevelScene::removeEntity(BQGameObject* object)
{
    entities.eraseObject(object);
    object->removeFromParentAndCleanup(true);
}

void TestLevelScene::showQuickMenu(BQGameObject* owner, const engine::Vec2& position, const engine::ValueMap& items)
{
    quickMenuOwner = owner;
    quickMenuPosition = position;
    quickMenuItems = items;
}

BQUnit* TestLevelScene::spawnUnitOnPath(const BQPathSpawn& spawn)
{
    spawns.push_back(Spawn{spawn.key, spawn.pathIndex, spawn.subPathIndex, spawn.nodeIndex, spawn.army,
                           spawn.walkDirection, spawn.startSpawnSkill, spawn.position, spawn.gems, spawn.noGold,
                           spawn.spawnSkillName, false, step});
    // The callback gets a reference into spawns, so one that spawns again must first copy what it
    // still needs: another push_back may move the entries.
    return makeUnit ? makeUnit(spawns.back()) : nullptr;
}

BQUnit* TestLevelScene::spawnUnitAtPosition(const std::string& key, int pathIndex, int subPathIndex, int nodeIndex,
                                            int army, const engine::Vec2& position, int walkDirection)
{
    // This request carries no skill or reward details, so the record gets fixed ones: start skill
    // on, 0 gems, noGold false and the skill name "spawn".
    spawns.push_back(Spawn{key, pathIndex, subPathIndex, nodeIndex, army, walkDirection, true, position, 0, false,
                           "spawn", true, step});
    return makeUnit ? makeUnit(spawns.back()) : nullptr;
}

void TestLevelScene::startNextWave()
{
    // Counted before the callback runs, so the callback sees this call included.
    ++startNextWaveCalls;
    if (onStartNextWave) onStartNextWave();
}

void LevelGLTest::attachView(const engine::Size& frame)
{
    engine::Director* director = engine::Director::getInstance();
    if (director->getOpenGLView() != nullptr) return;
    auto* view = new RecordingGLView(frame);
    director->setOpenGLView(view);
    // Gives up the reference from new, leaving the view to the director.
    view->release();
}

TestLevelScene* LevelGLTest::runLevelScene()
{
    attachView(engine::Size(1024, 768));
    TestLevelScene* scene = TestLevelScene::create();
    engine::Director::getInstance()->runWithScene(scene);
    runFrames(1, 1.0f / 60);
    return scene;
}

BQGameplayScene* LevelGLTest::runGameplayScene(int level, int gameMode, const engine::Size& frame)
{
    attachView(frame);
    // The mode is set before the scene is made, so that its creation already sees it.
    BQGameProgress::getInstance()->setGameMode(gameMode);
    BQGameplayScene* scene = BQGameplayScene::create(level, false);
    engine::Director::getInstance()->replaceScene(scene);
    runFrames(1, 1.0f / 60);
    return scene;
}

void LevelGLTest::runScene(engine::Scene* scene, const engine::Size& frame)
{
    attachView(frame);
    engine::Director* director = engine::Director::getInstance();
    if (director->getRunningScene() == nullptr) {
        director->runWithScene(scene);
    } else {
        director->replaceScene(scene);
    }
    runFrames(1, 1.0f / 60);
}

void LevelGLTest::tapScreen(const engine::Vec2& point)
{
    tapScreenPoint(point);
}

void LevelGLTest::pressBack()
{
    engine::EventKeyboard pressed(engine::EventKeyboard::KeyCode::KEY_BACK, true);
    engine::EventKeyboard released(engine::EventKeyboard::KeyCode::KEY_BACK, false);
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    events->dispatchEvent(&pressed);
    events->dispatchEvent(&released);
}

} // namespace bqtest
