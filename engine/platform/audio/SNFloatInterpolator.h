// engine::SNFloatInterpolator: a value between a start and an end for a normalised time, along one of three curves.
#pragma once

#include "engine/foundation/Ref.h"

namespace engine {

class SNFloatInterpolator : public Ref {
public:
    enum InterpolationType : int {
        LINEAR = 0,
        // Smooth start and end: t² (3 - 2t).
        SCURVE = 1,
        // Fast change at the end when rising, at the start when falling.
        EXPONENTIAL = 2,
    };

    // Autoreleased.
    static SNFloatInterpolator* create(int type, float startVal, float endVal);

    // The value at normalised time t; the end from t = 1 on (and for a NaN t); 0 for an unknown type.
    float interpolate(float t);

    float getStart() const { return _start; }
    void setStart(float start) { _start = start; }
    float getEnd() const { return _end; }
    void setEnd(float end) { _end = end; }
    int getInterpolationType() const { return _interpolationType; }
    void setInterpolationType(int type) { _interpolationType = type; }
    // The value the last interpolate gave.
    float getLastValue() const { return _lastValue; }

private:
    SNFloatInterpolator() = default;

    float _start = 0.0f;
    float _end = 0.0f;
    float _lastValue = 0.0f;
    int _interpolationType = LINEAR;
};

} // namespace engine
