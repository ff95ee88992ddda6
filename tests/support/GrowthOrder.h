// Times work at two sizes in one process, so a test can check an order of growth on any machine, however loaded
// or instrumented: the two figures are compared with each other, never with a fixed bound.
#pragma once

#include <time.h>

#include <algorithm>
#include <functional>

namespace bqtest {

// The calling thread's processor time of `work`, in seconds, the least of `tries` runs: the run least disturbed
// by the machine's other work (other threads, page faults of a first run) stands for the work itself.
inline double leastThreadSeconds(const std::function<void()>& work, int tries = 3)
{
    double least = -1.0;
    for (int i = 0; i < tries; ++i) {
        timespec start{};
        timespec end{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        work();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        const double seconds = static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) * 1e-9;
        least = least < 0.0 ? seconds : std::min(least, seconds);
    }
    return least;
}

// Work linear in its size takes four times as long at four times the size; the bound of eight leaves room for
// the caches a larger size outgrows, and a quadratic one takes sixteen times as long.
constexpr double kLinearAtFourTimesTheSize = 8.0;

} // namespace bqtest
