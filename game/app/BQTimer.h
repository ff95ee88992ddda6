// BQTimer: when a task (reading an asset list, a save) started and stopped, on the game's clock.
#pragma once

#include "game/app/BQClock.h"

#include <cstdint>

class BQTimer {
public:
    void start()
    {
        _started = true;
        _startMillis = BQClock::getInstance()->getWallMillis();
    }
    // Only the first call counts.
    void stop()
    {
        if (_stopped) return;
        _stopped = true;
        _stopMillis = BQClock::getInstance()->getWallMillis();
    }

    bool isStarted() const { return _started; }
    bool isStopped() const { return _stopped; }

private:
    bool _started = false;
    bool _stopped = false;
    std::int64_t _startMillis = 0;
    std::int64_t _stopMillis = 0;
};
