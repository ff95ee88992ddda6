/*
 * Steps the engine from the calling test and keeps what the tests look at afterwards. runFrames
 * and runFramesUntil go through the director's main loop, while updateSchedulerUntil and
 * runSchedulerUpdate call the scheduler directly and set s_insideUpdate around that call alone.
 * The main-loop functions leave the flag as it is.
 */
#include "tests/support/Frames.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"

#include <chrono>
#include <thread>

namespace bqtest {

void runFrames(int n, float dt)
{
    for (int i = 0; i < n; ++i) engine::Director::getInstance()->mainLoop(dt);
}

RecordingGLView::RecordingGLView(const engine::Size& designSize)
{
    _screenSize = designSize;
    _designResolutionSize = designSize;
    _viewPortRect = engine::Rect(0, 0, designSize.width, designSize.height);
    _resolutionPolicy = engine::ResolutionPolicy::STRETCH;
}

void RecordingGLView::end()
{
    if (onEnd) onEnd();
    // Comes last because it may destroy this view: onEnd is a member and has to run before.
    release();
}

void RecordingGLView::swapBuffers()
{
    ++swapCount;
    if (onSwap) onSwap();
}

void RecordingGLView::pollEvents()
{
    ++pollCount;
}

namespace {
bool s_insideUpdate = false;
}

bool updateSchedulerUntil(const std::function<bool()>& done, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    // A condition that already holds returns true without a step. The deadline is checked only
    // between steps, so a step that blocks is not cut short.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        s_insideUpdate = true;
        scheduler->update(1.0f / 60.0f);
        s_insideUpdate = false;
        // Gives the other threads real time to finish their work between steps.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool runFramesUntil(const std::function<bool()>& done, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        runFrames(1, 1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void runSchedulerUpdate()
{
    s_insideUpdate = true;
    engine::Director::getInstance()->getScheduler()->update(0.016f);
    s_insideUpdate = false;
}

bool isInsideSchedulerUpdate() { return s_insideUpdate; }

} // namespace bqtest
