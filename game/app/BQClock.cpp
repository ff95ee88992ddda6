/*
 * Answers both time readings through one lazily made instance, taking a replaced source when it
 * holds a function and the matching system clock otherwise.
 */
#include "game/app/BQClock.h"

#include <chrono>
#include <utility>

namespace {

BQClock* s_instance = nullptr;

template <typename Clock>
std::int64_t millisecondsOf()
{
    // Microseconds first, then divided, so the value is that of the system's microsecond clock.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch());
    // Integer division drops the remainder: 1,234,999 microseconds give 1234 milliseconds.
    return static_cast<std::int64_t>(micros.count() / 1000);
}

} // namespace

BQClock* BQClock::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQClock();
    return s_instance;
}

void BQClock::destroyInstance()
{
    // Replaced sources go with the instance, and pointers kept from getInstance dangle after this.
    delete s_instance;
    s_instance = nullptr;
}

std::int64_t BQClock::getWallMillis() const
{
    return _wall ? _wall() : millisecondsOf<std::chrono::system_clock>();
}

std::int64_t BQClock::getMonotonicMillis() const
{
    return _monotonic ? _monotonic() : millisecondsOf<std::chrono::steady_clock>();
}

void BQClock::setSources(Source wall, Source monotonic)
{
    _wall = std::move(wall);
    _monotonic = std::move(monotonic);
}
