// Drives the director's frames from a test: a GL view that records what the director asks of it, and a
// loop that steps the main loop with a fixed time step.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/platform/GLView.h"

#include <functional>

namespace bqtest {

// Calls the director's main loop n times with the time step dt.
void runFrames(int n, float dt);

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
