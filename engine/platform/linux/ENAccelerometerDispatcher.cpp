/*
 * Filters accelerometer samples by time, turns their axes to match the screen and sends them out
 * as acceleration events. A sample enters at handleSensorSample, passes through the motion
 * manager's handler to accelerometer(), and leaves through the director's event dispatcher.
 * Nothing flows until setAccelerometerEnabled(true) installs that handler. The orientation is
 * file-level state, so it outlives the shared instance.
 */
#include "engine/platform/linux/ENAccelerometerDispatcher.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventAcceleration.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Log.h"

namespace engine {

namespace {

ENAccelerometerDispatcher* s_sharedDispatcher = nullptr;
int s_statusBarOrientation = ENAccelerometerDispatcher::PORTRAIT;

// Screen axes from device axes; false for an orientation that has no mapping.
bool adjustForOrientation(Acceleration& acc, int orientation)
{
    // Both inputs are saved first because acc.x is overwritten before acc.y is worked out from it.
    const double x0 = acc.x;
    const double y0 = acc.y;
    switch (orientation) {
    case ENAccelerometerDispatcher::PORTRAIT:
        return true;
    case ENAccelerometerDispatcher::PORTRAIT_UPSIDE_DOWN:
        acc.x = -y0;
        acc.y = -x0;
        return true;
    case ENAccelerometerDispatcher::LANDSCAPE_RIGHT:
        // A reading of x 0.5, y -1 becomes x 1, y 0.5; z is untouched in every orientation.
        acc.x = -y0;
        acc.y = x0;
        return true;
    case ENAccelerometerDispatcher::LANDSCAPE_LEFT:
        acc.x = y0;
        acc.y = -x0;
        return true;
    default:
        return false;
    }
}

} // namespace

ENAccelerometerDispatcher* ENAccelerometerDispatcher::sharedAccelerometerDispatcher()
{
    if (s_sharedDispatcher == nullptr) s_sharedDispatcher = new ENAccelerometerDispatcher();
    return s_sharedDispatcher;
}

void ENAccelerometerDispatcher::destroySharedAccelerometerDispatcher()
{
    delete s_sharedDispatcher;
}

void ENAccelerometerDispatcher::setStatusBarOrientation(int orientation)
{
    s_statusBarOrientation = orientation;
}

ENAccelerometerDispatcher::ENAccelerometerDispatcher() : _acceleration(new Acceleration())
{
    _motionManager.accelerometerUpdateInterval = 0.02;
}

ENAccelerometerDispatcher::~ENAccelerometerDispatcher()
{
    // Clearing the pointer here is what lets the next sharedAccelerometerDispatcher call build a
    // new instance instead of returning a deleted one.
    if (s_sharedDispatcher == this) s_sharedDispatcher = nullptr;
    _acceleration->release();
}

void ENAccelerometerDispatcher::setAccelerometerEnabled(bool isEnabled)
{
    if (isEnabled) {
        // The lambda holds a bare this, which is sound because the manager storing it is a member
        // and goes with the dispatcher.
        _motionManager.handler = [this](const AccelerometerSample& sample) { accelerometer(sample); };
        _motionManager.accelerometerActive = true;
    } else {
        _motionManager.accelerometerActive = false;
        _motionManager.handler = nullptr;
    }
}

void ENAccelerometerDispatcher::setAccelerometerInterval(float interval)
{
    // An interval of 0 lets every sample through, since no gap is below it.
    _motionManager.accelerometerUpdateInterval = static_cast<double>(interval);
}

void ENAccelerometerDispatcher::handleSensorSample(const AccelerometerSample& sample)
{
    if (!_motionManager.accelerometerActive || !_motionManager.handler) return;
    // A controller reports far more often than asked for; readings inside the interval are dropped.
    if (_lastSampleTime >= 0.0 && sample.timestamp >= _lastSampleTime &&
        sample.timestamp - _lastSampleTime < _motionManager.accelerometerUpdateInterval) {
        return;
    }
    // Only a delivered sample moves this time. At an interval of 0.02 with the last at 1.00, one
    // at 1.01 is dropped and one at 1.03 passes. A timestamp that runs backwards also passes and
    // restarts the spacing from there.
    _lastSampleTime = sample.timestamp;
    _motionManager.handler(sample);
}

void ENAccelerometerDispatcher::accelerometer(const AccelerometerSample& sample)
{
    // The same object is reused for each sample, so all four fields are rewritten before the axes
    // are adjusted in place.
    _acceleration->x = sample.x;
    _acceleration->y = sample.y;
    _acceleration->z = sample.z;
    _acceleration->timestamp = sample.timestamp;
    // An unexpected orientation is reported and the reading passes on unadjusted.
    if (!adjustForOrientation(*_acceleration, s_statusBarOrientation)) log("unknown orientation");

    EventAcceleration event(*_acceleration);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

} // namespace engine
