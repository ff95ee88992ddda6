// Tween functions: curves that reshape a progress from 0..1, used by the eases and by scrolling.
#pragma once

namespace engine {

// powf(t, rate).
float easeIn(float t, float rate);
// powf(t, 1 / rate).
float easeOut(float t, float rate);
// The in-curve on the first half and the mirrored out-curve on the second.
float easeInOut(float t, float rate);
// 0 at t = 0; ends at 0.999, not 1.
float expoEaseIn(float t);
// 1 at t = 1.
float expoEaseOut(float t);
// Dips below 0 before rising (overshoot 1.70158).
float backEaseIn(float t);
// Overshoots 1 before settling.
float backEaseOut(float t);
// Four parabolic bounces, rising to 1.
float bounceTime(float t);
float bounceEaseIn(float t);
float bounceEaseOut(float t);
float quinticEaseIn(float t);
float quinticEaseOut(float t);
float cubicEaseOut(float t);

} // namespace engine
