// Views of the interface tests: a screen of any frame, design size and safe area, and a running scene whose
// actions the test steps.
#pragma once

#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "engine/scene/Scene.h"
#include "tests/support/Frames.h"

#include <cstdlib>
#include <string>

namespace bqtest {

// A recording view of the frame, laid out on the design size, with a safe area of its own.
class DeviceView : public RecordingGLView {
public:
    DeviceView(const engine::Size& frame, const engine::Size& design, const engine::Rect& safeArea)
        : RecordingGLView(design), _safeArea(safeArea)
    {
        _screenSize = frame;
        _scaleX = frame.width / design.width;
        _scaleY = frame.height / design.height;
        _viewPortRect = engine::Rect(0, 0, frame.width, frame.height);
    }
    engine::Rect getSafeAreaRect() const override { return _safeArea; }

private:
    engine::Rect _safeArea;
};

// The device the game takes the run for: its model name and screen density, restored when it goes.
class ScopedDevice {
public:
    ScopedDevice(const char* model, int dpi)
    {
        setenv("BQ_DEVICE_NAME", model, 1);
        setenv("BQ_DPI", std::to_string(dpi).c_str(), 1);
    }
    ~ScopedDevice()
    {
        unsetenv("BQ_DEVICE_NAME");
        unsetenv("BQ_DPI");
    }
    ScopedDevice(const ScopedDevice&) = delete;
    ScopedDevice& operator=(const ScopedDevice&) = delete;
};

// Makes the view the director's.
inline void useView(engine::GLView* view)
{
    engine::Director::getInstance()->setOpenGLView(view);
    view->release();
}

// The running scene, a new one when none runs; nodes added to it run their actions.
inline engine::Scene* runStage()
{
    engine::Director* director = engine::Director::getInstance();
    if (director->getRunningScene() != nullptr) return director->getRunningScene();
    director->runWithScene(engine::Scene::create());
    runFrames(1, 1.0f / 60);
    return director->getRunningScene();
}

// Steps the scheduler (and with it every running action) for the seconds, a millisecond at a time.
inline void stepSeconds(float seconds)
{
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    const int steps = static_cast<int>(seconds * 1000.0f + 0.5f);
    for (int i = 0; i < steps; ++i) scheduler->update(0.001f);
}

} // namespace bqtest
