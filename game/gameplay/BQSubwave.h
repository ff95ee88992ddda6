// BQSubwave: the part of a wave that runs on one path: after its start delay it works through its spawn
// entries one after the other, with a pause after each entry.
#pragma once

#include "game/gameplay/BQWaveSpawn.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class BQSubwave {
public:
    BQSubwave() = default;

    // The start delay in frames of 1/30 s; a subwave with a delay waits for it after each start.
    void init(unsigned pathIndex, int intervalFrames);
    // Appends an entry on the subwave's path and counts its units for the next-wave preview.
    void addSpawn(const std::string& enemy, unsigned count, int intervalFrames, int nextFrames, int fixedSubPath);
    // The first entry starts now unless the start delay has to run first.
    void start();
    void update(float dt);
    // The last entry has released all its units (entries run in order).
    bool isFinished() const;
    // One entry, then one of its units, carries the wave's gems.
    void pickGemCarrier();

    const std::vector<std::shared_ptr<BQWaveSpawn>>& getSpawns() const { return _spawns; }
    const std::map<std::string, int>& getEnemyCounts() const { return _enemyCounts; }
    unsigned getPathIndex() const { return _pathIndex; }
    float getStartDelay() const { return _startDelay; }
    int getCurrentIndex() const { return _currentIndex; }
    bool isWaiting() const { return _waiting; }
    bool isRunning() const { return _running; }

private:
    void updateSpawns(float dt);
    // Moves on to the next entry; false (staying put) after the last one.
    bool advanceSpawn();
    void startCurrent();

    std::vector<std::shared_ptr<BQWaveSpawn>> _spawns;
    std::shared_ptr<BQWaveSpawn> _current;
    int _currentIndex = 0;
    std::map<std::string, int> _enemyCounts;
    bool _waiting = false;
    bool _running = false;
    unsigned _pathIndex = 0;
    float _startDelay = 0.0f;
    float _startDelayElapsed = 0.0f;
    float _gap = 0.0f;
    float _gapElapsed = 0.0f;
};
