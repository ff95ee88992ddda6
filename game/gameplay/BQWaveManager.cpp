/*
 * Turns a level's wave settings into subwaves and steps them one wave at a time. While running,
 * update is in one of three phases: spawning the current wave, waiting out the flag delay, or
 * counting down to the next wave. The end of a countdown does not launch anything directly but
 * asks the running scene for the next wave, and launchWave is what moves the index on. The
 * intervals, flag delays and pauses are lists parallel to the waves, so loading has to come before
 * launching.
 */
#include "game/gameplay/BQWaveManager.h"

#include "engine/foundation/Log.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQSceneServices.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

const ValueVector& listOf(const ValueMap& map, const std::string& key)
{
    // Static because a reference is returned, and a local list would be gone by then; it serves
    // for a missing key as well as for a value that is no list.
    static const ValueVector empty;
    const Value& value = BQUtils::getValue(map, key);
    return value.getType() == Value::Type::VECTOR ? value.asValueVector() : empty;
}

} // namespace

// Null tells loadWaves to leave the subwave out. The wave index counts from 0 and the messages
// from 1.
std::shared_ptr<BQSubwave> BQWaveManager::loadSubwave(const ValueMap& map, std::size_t waveIndex) const
{
    const int path = BQUtils::getValue(map, "path_index").asInt();
    // Units on a path the level lacks would never come: no flag shows them and the wave never ends.
    if (_pathCount >= 0 && (path < 0 || path >= _pathCount)) {
        engine::log("ERROR: BQWaveManager: wave %zu has a subwave on path %d, which the level lacks (%d paths); "
                    "left out", waveIndex + 1, path, _pathCount);
        return nullptr;
    }
    auto subwave = std::make_shared<BQSubwave>();
    subwave->init(static_cast<unsigned>(path), BQUtils::getValue(map, "interval").asInt());
    for (const Value& element : listOf(map, "spawns")) {
        if (element.getType() != Value::Type::MAP) continue;
        const ValueMap& spawn = element.asValueMap();
        const std::string enemy = BQUtils::getValue(spawn, "enemy").asString();
        const int count = BQUtils::getValue(spawn, "cant").asInt();
        // A count below 1 would never finish (or, at interval 0, spawn without end).
        if (count < 1) {
            engine::log("ERROR: BQWaveManager: wave %zu skips %s with cant %d", waveIndex + 1, enemy.c_str(), count);
            continue;
        }
        // Stays -1 when the spawn names no fixed sub-path.
        const int fixedSubPath = BQUtils::hasValue(spawn, "fixed_sub_path") ? spawn.at("fixed_sub_path").asInt() : -1;
        subwave->addSpawn(enemy, static_cast<unsigned>(count), BQUtils::getValue(spawn, "interval").asInt(),
                          BQUtils::getValue(spawn, "interval_next_spawn").asInt(), fixedSubPath);
    }
    // Also reached when every spawn in the list was skipped above.
    if (subwave->getSpawns().empty()) {
        engine::log("ERROR: BQWaveManager: wave %zu has a subwave without spawns", waveIndex + 1);
        return nullptr;
    }
    return subwave;
}

void BQWaveManager::loadWaves(const ValueVector& waves)
{
    // Call this once per manager: the count is replaced, while the lists below are appended to.
    _waveCount = waves.size();
    for (std::size_t index = 0; index < waves.size(); ++index) {
        static const ValueMap kEmpty;
        // A malformed entry is read as an empty map instead of being skipped, so that all lists
        // keep one entry per wave and the same index fits each of them.
        const ValueMap& map = waves[index].getType() == Value::Type::MAP ? waves[index].asValueMap() : kEmpty;
        _waveIntervals.push_back(BQWaveSpawn::framesToSeconds(BQUtils::getValue(map, "interval").asInt()));
        _flagDelays.push_back(BQWaveSpawn::framesToSeconds(BQUtils::getValue(map, "flagDelay").asInt()));
        _pauseAfterWave.push_back(BQUtils::getValue(map, "pause_after_wave").asBool());

        Wave wave;
        for (const Value& element : listOf(map, "subwaves")) {
            if (element.getType() != Value::Type::MAP) continue;
            if (auto subwave = loadSubwave(element.asValueMap(), index)) wave.push_back(subwave);
        }
        // A wave without units still counts: it comes and goes, and the next one follows.
        if (wave.empty()) {
            engine::log("ERROR: BQWaveManager: wave %zu has no units", index + 1);
        } else {
            // One subwave of the wave is drawn at random for the gem. The wave must not be empty
            // here, or the upper bound would be -1.
            wave[BQUtils::randomInt(0, static_cast<int>(wave.size()) - 1)]->pickGemCarrier();
        }
        _waves.push_back(wave);
    }
}

void BQWaveManager::launchWave()
{
    if (!hasNextWave()) {
        engine::log("ERROR: BQWaveManager: no wave left to launch (%llu waves, wave %i out)",
                    static_cast<unsigned long long>(_waveCount), _currentWave + 1);
        return;
    }
    // Also sets a manager going again that stopped after a wave with a pause.
    _running = true;
    if (BQSceneServices* scene = BQSceneServices::getRunning()) scene->disableWaveFlags();
    // The wave may be called before the countdown is over; left active, the countdown would go on
    // and ask for another wave.
    if (_countdownActive) {
        _countdownActive = false;
        _countdownElapsed = 0.0f;
    }
    ++_currentWave;
    // Loads the times leading to the following wave: launching index 0 takes the entries at index
    // 1. After the last wave the old values stay, as nothing will count down.
    if (hasNextWave()) {
        _countdownDuration = _waveIntervals[_currentWave + 1];
        _flagDelay = _flagDelays[_currentWave + 1];
    }
    engine::log("Wave %i", _currentWave + 1);
    if (_launchWaveCallback) {
        _launchWaveCallback();
    } else {
        engine::log("launchWaveCallback is empty");
    }
    for (const auto& subwave : _waves[_currentWave]) subwave->start();
    BQGameSoundEngine::getInstance()->playSound("wave_incoming_sound");
}

void BQWaveManager::update(float dt)
{
    if (!_running) return;
    if (_flagDelayPending) {
        _flagDelayElapsed += dt;
        // The current wave is not stepped during the delay or the countdown, since both follow
        // only once it has finished.
        if (_flagDelayElapsed < _flagDelay) return;
        _flagDelayElapsed = 0.0f;
        _flagDelayPending = false;
        _countdownActive = true;
        engine::log("\nShow WaveFlag, duration: %f", _countdownDuration);
        if (_showWaveFlagsCallback) _showWaveFlagsCallback(_countdownDuration);
    } else if (_countdownActive) {
        _countdownElapsed += dt;
        if (_countdownElapsed >= _countdownDuration) {
            _countdownElapsed = 0.0f;
            // Cleared before the scene is asked, so the countdown is already over when the launch
            // begins.
            _countdownActive = false;
            if (BQSceneServices* scene = BQSceneServices::getRunning()) scene->startNextWave();
        }
    } else {
        updateCurrentWave(dt);
    }
}

void BQWaveManager::updateCurrentWave(float dt)
{
    if (_currentWave < 0) return;
    for (const auto& subwave : _waves[_currentWave]) subwave->update(dt);
    // Tested before the current wave, because a finished last wave passes both tests and would
    // otherwise begin a delay with no wave to follow. Clearing _running afterwards keeps the
    // callback from firing at the next step.
    if (isLastWaveFinished()) {
        if (_allWavesLaunchedCallback) _allWavesLaunchedCallback();
        _running = false;
    } else if (isCurrentWaveFinished()) {
        _flagDelayPending = true;
        // The pending delay stays set, so it starts counting only when the manager runs again.
        if (_pauseAfterWave[_currentWave]) _running = false;
    }
}

// An empty wave counts as finished, which lets a wave without units pass at its first step.
bool BQWaveManager::isWaveFinished(const Wave& wave)
{
    for (const auto& subwave : wave) {
        if (!subwave->isFinished()) return false;
    }
    return true;
}

bool BQWaveManager::isCurrentWaveFinished() const
{
    if (_currentWave < 0) return false;
    return isWaveFinished(_waves[_currentWave]);
}

bool BQWaveManager::isLastWaveFinished() const
{
    // A level without waves never reports its last one finished, and back() is not called on an
    // empty list.
    if (_waveCount == 0 || hasNextWave()) return false;
    return isWaveFinished(_waves.back());
}

std::map<std::string, int> BQWaveManager::getNextWaveEnemies(int pathIndex) const
{
    std::map<std::string, int> enemies;
    if (!hasNextWave()) return enemies;
    for (const auto& subwave : _waves[_currentWave + 1]) {
        if (static_cast<int>(subwave->getPathIndex()) != pathIndex) continue;
        // Subwaves sharing the path are added up: 3 and 2 of one enemy are listed as 5.
        for (const auto& [enemy, count] : subwave->getEnemyCounts()) enemies[enemy] += count;
    }
    return enemies;
}

std::pair<float, float> BQWaveManager::getTimeToNextWave() const
{
    // The remaining time comes first, then the elapsed: 5 seconds into a countdown of 20 gives 15
    // and 5.
    return {_countdownDuration - _countdownElapsed, _countdownElapsed};
}

void BQWaveManager::cancelCountdown()
{
    // Both phases end here, while _running, the current wave and the loaded durations stay as they
    // are.
    _flagDelayPending = false;
    _countdownActive = false;
    // Left running, the elapsed times would shorten the next delay and countdown.
    _flagDelayElapsed = 0.0f;
    _countdownElapsed = 0.0f;
}
