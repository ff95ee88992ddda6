#include "tests/support/Frames.h"

#include "engine/foundation/Director.h"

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

} // namespace bqtest
