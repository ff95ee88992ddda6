// BQWaveManager: the level's waves: it starts each wave, steps its subwaves, shows the next wave's flags after
// a delay, counts them down to the next wave and tells when every wave is out.
#pragma once

#include "engine/foundation/Value.h"
#include "game/gameplay/BQSubwave.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class BQWaveManager {
public:
    using Wave = std::vector<std::shared_ptr<BQSubwave>>;

    BQWaveManager() = default;

    void setLaunchWaveCallback(const std::function<void()>& callback) { _launchWaveCallback = callback; }
    void setAllWavesLaunchedCallback(const std::function<void()>& callback) { _allWavesLaunchedCallback = callback; }
    // Called with the countdown's length in seconds when the next wave's flags are due.
    void setShowWaveFlagsCallback(const std::function<void(float)>& callback) { _showWaveFlagsCallback = callback; }

    // The waves of a level's "waves" list, times in frames of 1/30 s. Spawn entries with a "cant" below 1 and
    // subwaves left without entries are skipped, logged; one unit of every wave carries the wave's gems.
    void loadWaves(const engine::ValueVector& waves);
    // The level's path count: loadWaves then leaves out, logged, the subwaves whose "path_index" names no path
    // of the level. -1 (the default) checks nothing.
    void setPathCount(int count) { _pathCount = count; }
    // Starts the next wave; ignored, logged, when there is none (no waves, or the last one is out).
    void launchWave();
    // One fixed step: the flag delay, else the countdown, else the current wave's subwaves.
    void update(float dt);
    // Every subwave of the current wave has released its units; false before the first wave.
    bool isCurrentWaveFinished() const;
    // Enemy keys of the next wave on the path with their unit counts; empty once the last wave is out.
    std::map<std::string, int> getNextWaveEnemies(int pathIndex) const;
    // (countdown left, countdown elapsed), in seconds.
    std::pair<float, float> getTimeToNextWave() const;
    void stop() { _running = false; }
    void resume() { _running = true; }
    // Drops a pending flag delay or countdown; the next ones start from 0.
    void cancelCountdown();

    int getCurrentWave() const { return _currentWave; }
    std::uint64_t getWaveCount() const { return _waveCount; }
    bool isRunning() const { return _running; }
    bool isCountdownActive() const { return _countdownActive; }
    float getCountdownDuration() const { return _countdownDuration; }
    bool isFlagDelayPending() const { return _flagDelayPending; }
    float getFlagDelay() const { return _flagDelay; }
    const std::vector<Wave>& getWaves() const { return _waves; }
    const std::vector<float>& getWaveIntervals() const { return _waveIntervals; }
    const std::vector<float>& getFlagDelays() const { return _flagDelays; }

private:
    void updateCurrentWave(float dt);
    bool isLastWaveFinished() const;
    static bool isWaveFinished(const Wave& wave);
    // A next wave exists after the current one.
    bool hasNextWave() const { return static_cast<std::int64_t>(_currentWave) + 1 < static_cast<std::int64_t>(_waveCount); }
    std::shared_ptr<BQSubwave> loadSubwave(const engine::ValueMap& subwave, std::size_t waveIndex) const;

    std::function<void()> _launchWaveCallback;
    std::function<void()> _allWavesLaunchedCallback;
    std::function<void(float)> _showWaveFlagsCallback;
    std::vector<Wave> _waves;
    std::vector<float> _waveIntervals;
    std::vector<bool> _pauseAfterWave;
    std::uint64_t _waveCount = 0;
    int _pathCount = -1;
    int _currentWave = -1;
    bool _running = false;
    bool _countdownActive = false;
    float _countdownDuration = 0.0f;
    float _countdownElapsed = 0.0f;
    std::vector<float> _flagDelays;
    bool _flagDelayPending = false;
    float _flagDelay = 0.0f;
    float _flagDelayElapsed = 0.0f;
};
