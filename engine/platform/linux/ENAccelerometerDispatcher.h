// ENAccelerometerDispatcher: turns the device's accelerometer samples into acceleration events.
//
// A desktop has no motion sensor of its own: samples come from a game controller's accelerometer (through
// handleSensorSample), and without one the dispatcher stays silent.
#pragma once

#include "engine/foundation/Acceleration.h"

#include <functional>

namespace engine {

// One raw reading, in g and seconds.
struct AccelerometerSample {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

// The sensor's switches: whether updates run, how often, and whom they go to.
struct MotionManager {
    double accelerometerUpdateInterval = 0.0;
    bool accelerometerActive = false;
    std::function<void(const AccelerometerSample&)> handler;
};

class ENAccelerometerDispatcher {
public:
    // Screen orientations, as the status bar reports them.
    enum Orientation : int {
        PORTRAIT = 1,
        PORTRAIT_UPSIDE_DOWN = 2,
        LANDSCAPE_RIGHT = 3,
        LANDSCAPE_LEFT = 4,
    };

    // The shared instance, created on first use.
    static ENAccelerometerDispatcher* sharedAccelerometerDispatcher();
    // Deletes the shared instance; the next use creates a fresh one.
    static void destroySharedAccelerometerDispatcher();

    // The orientation samples are adjusted for; portrait (axes unchanged) until set.
    static void setStatusBarOrientation(int orientation);

    // True routes the motion manager's samples to accelerometer(); false stops them.
    void setAccelerometerEnabled(bool isEnabled);
    void setAccelerometerInterval(float interval);
    // Stores the sample adjusted to the orientation and dispatches an acceleration event with a copy.
    void accelerometer(const AccelerometerSample& sample);
    // From a motion sensor: the reading goes to the motion manager's handler while updates run, at most one
    // per update interval.
    void handleSensorSample(const AccelerometerSample& sample);

    const MotionManager& getMotionManager() const { return _motionManager; }
    const Acceleration& getAcceleration() const { return *_acceleration; }

    ENAccelerometerDispatcher(const ENAccelerometerDispatcher&) = delete;
    ENAccelerometerDispatcher& operator=(const ENAccelerometerDispatcher&) = delete;

private:
    ENAccelerometerDispatcher();
    ~ENAccelerometerDispatcher();

    Acceleration* _acceleration = nullptr;
    MotionManager _motionManager;
    // Timestamp of the last reading passed on; none yet while negative.
    double _lastSampleTime = -1.0;
};

} // namespace engine
