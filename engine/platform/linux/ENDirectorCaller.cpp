#include "engine/platform/linux/ENDirectorCaller.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/InputClock.h"
#include "engine/platform/linux/ApplicationLinux.h"
#include "engine/platform/linux/GLViewImpl.h"

#include <GLES2/gl2.h>

#include <chrono>
#include <cmath>
#include <new>
#include <thread>
#include <utility>

namespace engine {

namespace {

constexpr double kRefreshRate = 60.0;

ENDirectorCaller* s_sharedDirectorCaller = nullptr;

double monotonicSeconds()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since).count();
}

GLViewImpl* viewOf(Director* director)
{
    return dynamic_cast<GLViewImpl*>(director->getOpenGLView());
}

} // namespace

ENDirectorCaller* ENDirectorCaller::sharedDirectorCaller()
{
    if (s_sharedDirectorCaller == nullptr) s_sharedDirectorCaller = new (std::nothrow) ENDirectorCaller();
    return s_sharedDirectorCaller;
}

void ENDirectorCaller::destroy()
{
    if (s_sharedDirectorCaller == nullptr) return;
    s_sharedDirectorCaller->stopMainLoop();
    s_sharedDirectorCaller->setFixedTimeStep(false);
    delete s_sharedDirectorCaller;
    s_sharedDirectorCaller = nullptr;
}

// Below 1/60 s the product truncates to 0, which no display can honour: one refresh is the fastest.
int ENDirectorCaller::intervalForSeconds(double seconds)
{
    const double refreshes = std::trunc(seconds * kRefreshRate);
    if (!(refreshes >= 1.0)) return 1;
    if (refreshes >= 1e9) return 1000000000;
    return static_cast<int>(refreshes);
}

ENDirectorCaller::ENDirectorCaller() = default;

void ENDirectorCaller::startMainLoop()
{
    stopMainLoop();
    _running = true;
}

void ENDirectorCaller::stopMainLoop()
{
    _running = false;
}

void ENDirectorCaller::setAnimationInterval(double seconds)
{
    stopMainLoop();
    _interval = intervalForSeconds(seconds);
    _running = true;
}

void ENDirectorCaller::doCaller(double timestamp)
{
    if (!_isAppActive) return;

    Director* director = Director::getInstance();
    if (GLViewImpl* view = viewOf(director)) {
        // Whatever another context still holds is flushed before this view's context takes over.
        if (!view->isContextCurrent()) glFlush();
        view->makeContextCurrent();
    }
    const double dt = timestamp - _lastDisplayTime;
    _lastDisplayTime = timestamp;
    director->mainLoop(static_cast<float>(dt));
}

void ENDirectorCaller::initLastDisplayTime()
{
    _lastDisplayTime = now() + _interval * (-1.0 / kRefreshRate);
}

void ENDirectorCaller::appDidBecomeActive()
{
    initLastDisplayTime();
    _isAppActive = true;
}

void ENDirectorCaller::appDidBecomeInactive()
{
    _isAppActive = false;
}

void ENDirectorCaller::setFixedTimeStep(bool fixed)
{
    if (fixed) {
        InputClock::set([this] { return std::llround(_virtualTime * 1000.0); });
    } else if (_fixedTimeStep) {
        InputClock::set(nullptr);
    }
    _fixedTimeStep = fixed;
}

double ENDirectorCaller::now() const
{
    if (_fixedTimeStep) return _virtualTime;
    return _clock ? _clock() : monotonicSeconds();
}

void ENDirectorCaller::setClock(std::function<double()> clock)
{
    _clock = std::move(clock);
}

// The director is held for the whole loop, so its end (which releases it) can be seen here.
void ENDirectorCaller::runLoop()
{
    Director* director = Director::getInstance();
    director->retain();
    GLViewImpl* view = viewOf(director);
    // Starting counts as becoming active when the window shows, as a launch does.
    if (view == nullptr || view->isVisible()) {
        appDidBecomeActive();
    } else {
        appDidBecomeInactive();
    }

    double nextTick = now();
    int ticks = 0;
    while (_running && !shouldEnd(director)) {
        followVisibility(viewOf(director));
        doCaller(now());
        if (_tickLimit > 0 && ++ticks >= _tickLimit) {
            endDirector(director);
            break;
        }
        // A frame after the director's end purges it and frees its view: the view is looked up again, and
        // with none left the loop is over.
        view = viewOf(director);
        if (director->getOpenGLView() == nullptr) break;
        waitForNextTick(nextTick, view);
    }
    director->release();
}

void ENDirectorCaller::waitForNextTick(double& nextTick, GLViewImpl* view)
{
    const double period = _interval / kRefreshRate;
    if (_fixedTimeStep) {
        _virtualTime += period;
        return;
    }
    // With vsync the swap has already waited for the refresh.
    if (_interval == 1 && _isAppActive && view != nullptr && view->hasVSync()) return;

    nextTick += period;
    const double current = now();
    // After a stall the next tick comes one period from now instead of a burst of catch-up ticks.
    if (nextTick < current - period) nextTick = current;
    if (nextTick > current) std::this_thread::sleep_for(std::chrono::duration<double>(nextTick - current));
}

void ENDirectorCaller::followVisibility(GLViewImpl* view)
{
    if (view == nullptr) return;
    // While inactive no frame runs, and the frame is what pumps the window's events.
    if (!_isAppActive) view->pollEvents();
    const bool visible = view->isVisible();
    if (visible && !_isAppActive) {
        ApplicationLinux::applicationDidShow();
        appDidBecomeActive();
    } else if (!visible && _isAppActive) {
        appDidBecomeInactive();
        ApplicationLinux::applicationDidHide();
    }
}

bool ENDirectorCaller::shouldEnd(Director* director)
{
    GLView* view = director->getOpenGLView();
    if (view == nullptr) return true;
    if (!view->windowShouldClose()) return false;
    endDirector(director);
    return true;
}

// As quitting from the game does: the next main-loop turn purges the director and ends its view.
void ENDirectorCaller::endDirector(Director* director)
{
    director->end();
    director->mainLoop();
}

} // namespace engine
