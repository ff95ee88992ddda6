/*
 * Turns a normalised time into a value between two ends along a chosen curve, and remembers the
 * last result.
 */
#include "engine/platform/audio/SNFloatInterpolator.h"

#include <cmath>
#include <new>

namespace engine {

SNFloatInterpolator* SNFloatInterpolator::create(int type, float startVal, float endVal)
{
    auto* interpolator = new (std::nothrow) SNFloatInterpolator();
    if (interpolator == nullptr) return nullptr;
    interpolator->_interpolationType = type;
    interpolator->_start = startVal;
    interpolator->_end = endVal;
    interpolator->autorelease();
    return interpolator;
}

float SNFloatInterpolator::interpolate(float t)
{
    // NaN fails every comparison, so it needs its own test. Times below 0 are not clamped: LINEAR
    // from 0 to 10 at -0.5 gives -5.
    if (t >= 1.0f || std::isnan(t)) {
        _lastValue = _end;
        return _end;
    }
    const float range = _end - _start;
    switch (_interpolationType) {
    case LINEAR:
        _lastValue = _start + range * t;
        break;
    case SCURVE: {
        const double td = t;
        // From 0 to 10 at t = 0.25: 0.0625 * 2.5 = 0.15625, so 1.5625.
        _lastValue = static_cast<float>(_start + range * (td * td * (3.0 - 2.0 * td)));
        break;
    }
    case EXPONENTIAL:
        if (_end > _start) {
            // At t = 0 the formula would land slightly below the start, as 2^-10 is less than
            // 0.001, so the start is returned directly.
            _lastValue = t == 0.0f ? _start : _start + range * (std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f);
        } else {
            _lastValue = _start + range * (1.0f - std::pow(2.0f, -10.0f * t));
        }
        break;
    default:
        _lastValue = 0.0f;
        break;
    }
    return _lastValue;
}

} // namespace engine
