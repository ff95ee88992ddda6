// Drives the director's frames from a test: a GL view that records what the director asks of it, and a
// loop that steps the main loop with a fixed time step.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/platform/GLView.h"

#include <functional>

namespace bqtest {

// Calls the director's main loop n times with the time step dt.
void runFrames(int n, float dt);

// Runs the director's main loop with 1/60 s steps until `done` holds or `seconds` of real time pass; false on
// time-out. For work that arrives from other processes or threads (a browser engine, a media pipeline).
bool runFramesUntil(const std::function<bool()>& done, double seconds);

// Steps the director's scheduler by 1/60 s, as the main loop would, until `done` holds or `seconds` of
// real time pass; false on time-out. Work that other threads hand back arrives inside these steps. The
// default only turns a hang into a failure: it is far beyond what a loaded or instrumented machine needs.
bool updateSchedulerUntil(const std::function<bool()>& done, double seconds = 30.0);
// Runs one scheduler update of 0.016 s on this thread, marked so callbacks can tell they run inside one.
void runSchedulerUpdate();
// True only while updateSchedulerUntil or runSchedulerUpdate runs the scheduler.
bool isInsideSchedulerUpdate();

// A GL view over whatever context the test made current: frame = design size, scale 1. It counts the
// director's calls and, like a real view, releases itself when it ends.
class RecordingGLView : public engine::GLView {
public:
    explicit RecordingGLView(const engine::Size& designSize);

    void end() override;
    void swapBuffers() override;
    void pollEvents() override;
    bool isOpenGLReady() override { return true; }

    int swapCount = 0;
    int pollCount = 0;
    // Called from swapBuffers and end, so a test can log them among the frame's other steps.
    std::function<void()> onSwap;
    std::function<void()> onEnd;
};

} // namespace bqtest
