// engine::InputClock: the one clock that times touch input, wall-clock milliseconds unless a frame driver or a
// test sets another, so that scripted drags give the same velocities on every run.
#pragma once

#include <functional>

namespace engine {

class InputClock {
public:
    InputClock() = delete;

    // Milliseconds on the current clock.
    static long long nowMilliseconds();
    // Replaces the clock; null restores the wall clock.
    static void set(std::function<long long()> clock);
    // Whether a clock other than the wall clock is set.
    static bool isSet();
};

} // namespace engine
