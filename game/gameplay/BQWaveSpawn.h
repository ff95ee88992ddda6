// BQWaveSpawn: one spawn entry of a subwave: a number of units of one enemy kind released at a fixed
// interval onto the subwave's path.
#pragma once

#include <string>

class BQWaveSpawn {
public:
    // Frames of 1/30 s become seconds; a sub-path of -1 lets every unit pick its own.
    BQWaveSpawn(const std::string& enemy, unsigned count, int intervalFrames, int nextFrames, unsigned pathIndex,
                int fixedSubPath);

    // Releases the first unit at once, and every unit at once when the interval is 0.
    void start();
    // One unit through the level scene, carrying the wave's gems when it is the chosen one.
    void spawn();
    // The next unit once the interval has run; the time over the interval is dropped.
    void update(float dt);
    bool isFinished() const { return _spawned == static_cast<int>(_count); }
    // Chooses which unit of the entry (1-based) carries the wave's gems.
    void pickGemIndex();

    const std::string& getEnemy() const { return _enemy; }
    unsigned getCount() const { return _count; }
    float getInterval() const { return _interval; }
    float getNextGap() const { return _nextGap; }
    unsigned getPathIndex() const { return _pathIndex; }
    int getSubPath() const { return _subPath; }
    bool isStarted() const { return _started; }
    int getSpawned() const { return _spawned; }
    unsigned getGemIndex() const { return _gemIndex; }

    // Level data count time in frames of 1/30 s.
    static float framesToSeconds(int frames) { return static_cast<float>(frames) / 30.0f; }

private:
    std::string _enemy;
    unsigned _count = 0;
    float _interval = 0.0f;
    float _nextGap = 0.0f;
    unsigned _pathIndex = 0;
    int _subPath = -1;
    bool _started = false;
    int _spawned = 0;
    float _elapsed = 0.0f;
    unsigned _gemIndex = 0;
};
