// ENAccelerometerDispatcher: turns the device's accelerometer samples into acceleration events.
//
// This machine has no motion sensor; the motion manager below only keeps the switches and the interval,
// and a sample source (none here, tests) hands samples to accelerometer().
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

    const MotionManager& getMotionManager() const { return _motionManager; }
    const Acceleration& getAcceleration() const { return *_acceleration; }

    ENAccelerometerDispatcher(const ENAccelerometerDispatcher&) = delete;
    ENAccelerometerDispatcher& operator=(const ENAccelerometerDispatcher&) = delete;

private:
    ENAccelerometerDispatcher();
    ~ENAccelerometerDispatcher();

    Acceleration* _acceleration = nullptr;
    MotionManager _motionManager;
};

} // namespace engine
