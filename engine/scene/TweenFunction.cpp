/*
 * Computes closed-form easing curves without any state, so each result depends only on the
 * arguments. The in and out variants mirror each other around the middle of the curve, or swap the
 * exponent for its reciprocal. Progress is expected within 0..1 and is not clamped.
 */
#include "engine/scene/TweenFunction.h"

#include <cmath>

namespace engine {

namespace {

constexpr float kBackOvershoot = 1.70158f;
constexpr float kBackSlope = 2.70158f; // overshoot + 1
constexpr float kBounceFactor = 7.5625f;

} // namespace

float easeIn(float t, float rate)
{
    return powf(t, rate);
}

float easeOut(float t, float rate)
{
    return powf(t, 1.0f / rate);
}

float easeInOut(float t, float rate)
{
    const float u = t + t;
    if (u < 1.0f) return powf(u, rate) * 0.5f;
    // At rate 2, t = 0.75 gives u = 1.5 and 0.25 * -0.5 + 1 = 0.875.
    return powf(2.0f - u, rate) * -0.5f + 1.0f;
}

float expoEaseIn(float t)
{
    return t == 0.0f ? 0.0f : exp2f((t - 1.0f) * 10.0f) - 0.001f;
}

float expoEaseOut(float t)
{
    // The formula alone would end at 1 - 2^-10, about 0.999.
    return t == 1.0f ? 1.0f : 1.0f - exp2f(t * -10.0f);
}

float backEaseIn(float t)
{
    return t * t * (t * kBackSlope - kBackOvershoot);
}

float backEaseOut(float t)
{
    const float u = t - 1.0f;
    return u * u * (u * kBackSlope + kBackOvershoot) + 1.0f;
}

float bounceTime(float t)
{
    if (t < 1.0f / 2.75f) return kBounceFactor * t * t;
    if (t < 2.0f / 2.75f) {
        // Centred on the parabola's lowest point, so neighbouring pieces meet at 1.
        const float u = t - 1.5f / 2.75f;
        return kBounceFactor * u * u + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        const float u = t - 2.25f / 2.75f;
        return kBounceFactor * u * u + 0.9375f;
    }
    const float u = t - 2.625f / 2.75f;
    return kBounceFactor * u * u + 0.984375f;
}

float bounceEaseIn(float t)
{
    return 1.0f - bounceTime(1.0f - t);
}

float bounceEaseOut(float t)
{
    return bounceTime(t);
}

float quinticEaseIn(float t)
{
    return t * t * t * t * t;
}

float quinticEaseOut(float t)
{
    const float u = t - 1.0f;
    return powf(u, 5.0f) + 1.0f;
}

float cubicEaseOut(float t)
{
    const float u = t - 1.0f;
    return powf(u, 3.0f) + 1.0f;
}

} // namespace engine
