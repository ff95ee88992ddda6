// engine::ENDirectorCaller: the frame driver that calls the director's main loop once per display refresh
// with the time since the previous call, and stops producing frames while the window is not shown.
//
// In a window the buffer swap (with vsync) or a 60 Hz clock paces the refreshes; a headless run steps a
// virtual clock by exactly one refresh per tick and never waits.
#pragma once

#include <functional>

namespace engine {

class Director;
class GLViewImpl;

class ENDirectorCaller {
public:
    // The shared driver, made on first use.
    static ENDirectorCaller* sharedDirectorCaller();
    // Stops the loop and drops the shared driver; a later sharedDirectorCaller makes a new one.
    static void destroy();
    // Refreshes per tick for an animation interval: trunc(seconds x 60), at least 1.
    static int intervalForSeconds(double seconds);

    ENDirectorCaller(const ENDirectorCaller&) = delete;
    ENDirectorCaller& operator=(const ENDirectorCaller&) = delete;

    // Ticks start (any earlier loop is stopped first).
    void startMainLoop();
    void stopMainLoop();
    bool isRunning() const { return _running; }
    // Sets the refreshes per tick from seconds per frame and (re)starts the loop.
    void setAnimationInterval(double seconds);

    // One tick at the refresh time `timestamp` (seconds on the driver's clock): nothing while inactive,
    // otherwise the view's context is made current and the director runs one frame.
    void doCaller(double timestamp);

    // The previous tick becomes "one tick ago", so the first tick after a pause sees about one frame.
    void initLastDisplayTime();
    void appDidBecomeActive();
    void appDidBecomeInactive();
    bool isAppActive() const { return _isAppActive; }
    double getLastDisplayTime() const { return _lastDisplayTime; }

    int getInterval() const { return _interval; }
    void setInterval(int interval) { _interval = interval; }

    // Stands in for the platform's run loop: ticks every `interval` refreshes while the loop runs, and
    // returns when it is stopped or the director ends. Reaching the tick limit or a closed window ends
    // the director.
    void runLoop();

    // Headless: every refresh advances a virtual clock by 1/60 s instead of waiting for the display; touch
    // input is then timed on that clock too (InputClock), so scripted drags replay alike.
    void setFixedTimeStep(bool fixed);
    // The run ends after this many ticks; 0 for no limit.
    void setTickLimit(int ticks) { _tickLimit = ticks; }

    // Seconds on the driver's clock (monotonic; the virtual clock when stepping).
    double now() const;
    // Replaces the monotonic clock (tests); null restores it.
    void setClock(std::function<double()> clock);

private:
    ENDirectorCaller();

    // Waits for (or, stepping, advances the clock to) the refresh of the next tick.
    void waitForNextTick(double& nextTick, GLViewImpl* view);
    // Follows the window: shown means active (the application comes to the foreground), hidden inactive (it
    // goes to the background). Pumps the window's events while no frame does.
    void followVisibility(GLViewImpl* view);
    // True when the loop must end; a closed window ends the director.
    bool shouldEnd(Director* director);
    static void endDirector(Director* director);

    bool _running = false;
    int _interval = 1;
    bool _isAppActive = true;
    double _lastDisplayTime = 0.0;

    bool _fixedTimeStep = false;
    int _tickLimit = 0;
    double _virtualTime = 0.0;
    std::function<double()> _clock;
};

} // namespace engine
