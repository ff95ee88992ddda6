#include "tests/game/support/LevelGLTest.h"

#include "engine/foundation/Director.h"
#include "tests/support/Frames.h"

namespace bqtest {

TestLevelScene* TestLevelScene::create()
{
    auto* scene = new TestLevelScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

void TestLevelScene::notifyTargetRemoved(BQGameObject* object)
{
    removed.push_back(object);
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

TestLevelScene* LevelGLTest::runLevelScene()
{
    engine::Director* director = engine::Director::getInstance();
    auto* view = new RecordingGLView(engine::Size(1024, 768));
    director->setOpenGLView(view);
    view->release();
    TestLevelScene* scene = TestLevelScene::create();
    director->runWithScene(scene);
    runFrames(1, 1.0f / 60);
    return scene;
}

} // namespace bqtest
