#include "tests/engine/platform/HeadlessSceneTest.h"

#include "tests/support/Frames.h"
#include "tests/support/GLTest.h"

#include <cstdint>

namespace bqtest {

void HeadlessSceneTest::SetUp()
{
    director = engine::Director::getInstance();
    view = engine::GLViewImpl::createHeadless(320, 240);
    ASSERT_NE(view, nullptr);
    director->setOpenGLView(view);
    view->setDesignResolutionSize(160, 120, engine::ResolutionPolicy::FIT_ALL);
    scene = engine::Scene::create();
    director->runWithScene(scene);
    runFrames(1, 1.0f / 60);
}

void HeadlessSceneTest::TearDown()
{
    endDirectorAndDropGLCaches();
}

void HeadlessSceneTest::tap(float x, float yFromTop)
{
    const intptr_t ids[] = {3};
    const float xs[] = {x};
    const float ys[] = {yFromTop};
    view->handleTouchesBegin(1, ids, xs, ys);
    view->handleTouchesEnd(1, ids, xs, ys);
}

} // namespace bqtest
