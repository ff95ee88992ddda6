// BQClock: the game's one reader of time, wall-clock and monotonic milliseconds, whose sources tests
// and the level runner replace so that a run does not depend on when or how fast it happens.
#pragma once

#include <cstdint>
#include <functional>

class BQClock {
public:
    using Source = std::function<std::int64_t()>;

    static BQClock* getInstance();
    // Drops the singleton; the next getInstance reads the system clocks again.
    static void destroyInstance();

    // Milliseconds since 1970.
    std::int64_t getWallMillis() const;
    // Milliseconds of a clock that never goes back, for delays and durations.
    std::int64_t getMonotonicMillis() const;

    // Replaces both sources; an empty function puts the system's clock back for that reading.
    void setSources(Source wall, Source monotonic);

private:
    BQClock() = default;

    Source _wall;
    Source _monotonic;
};
