// A running scene on a recording GL view (frame = design size, scale 1), touched at points in scene coordinates.
#pragma once

#include "engine/foundation/Director.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Scene.h"
#include "tests/support/Frames.h"

#include <cstdint>

namespace bqtest {

// Mixed into a GL fixture: its SetUp calls startScene once GL is up.
class TouchScene {
protected:
    using TouchPhase = void (engine::GLView::*)(int, const intptr_t[], const float[], const float[]);

    // Gives the director a new recording view of the size, runs a new scene on it and draws its first frame.
    void startScene(const engine::Size& size = engine::Size(1024, 768))
    {
        director = engine::Director::getInstance();
        view = new RecordingGLView(size);
        director->setOpenGLView(view);
        view->release();
        scene = engine::Scene::create();
        director->runWithScene(scene);
        runFrames(1, 1.0f / 60);
    }

    // One touch phase at a point in scene coordinates (y up); the view takes y down.
    void touch(TouchPhase phase, float x, float y)
    {
        const intptr_t ids[] = {5};
        const float xs[] = {x};
        const float ys[] = {view->getFrameSize().height - y};
        (view->*phase)(1, ids, xs, ys);
    }
    void down(float x, float y) { touch(&engine::GLView::handleTouchesBegin, x, y); }
    void move(float x, float y) { touch(&engine::GLView::handleTouchesMove, x, y); }
    void up(float x, float y) { touch(&engine::GLView::handleTouchesEnd, x, y); }
    void tap(float x, float y)
    {
        down(x, y);
        up(x, y);
    }

    engine::Director* director = nullptr;
    RecordingGLView* view = nullptr;
    engine::Scene* scene = nullptr;
};

} // namespace bqtest
