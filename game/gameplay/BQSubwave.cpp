/*
 * Plays spawn entries strictly in order. After an optional start delay, each update finds the
 * current entry in one of three states: finished, so the next one is selected; started, so it is
 * updated; or selected but not started, so the pause runs. The run ends when the last entry has
 * finished.
 */
#include "game/gameplay/BQSubwave.h"

#include "game/app/BQUtils.h"

void BQSubwave::init(unsigned pathIndex, int intervalFrames)
{
    _pathIndex = pathIndex;
    _startDelay = BQWaveSpawn::framesToSeconds(intervalFrames);
    _waiting = _startDelay != 0.0f;
}

void BQSubwave::addSpawn(const std::string& enemy, unsigned count, int intervalFrames, int nextFrames,
                         int fixedSubPath)
{
    _spawns.push_back(std::make_shared<BQWaveSpawn>(enemy, count, intervalFrames, nextFrames, _pathIndex, fixedSubPath));
    _enemyCounts[enemy] += static_cast<int>(count);
}

void BQSubwave::startCurrent()
{
    // This is the pause after the entry being started; it has to outlive the entry, as
    // advanceSpawn replaces _current before the pause is counted.
    _gap = _current->getNextGap();
    _current->start();
}

void BQSubwave::start()
{
    if (_spawns.empty()) return;
    _current = _spawns[_currentIndex];
    _running = true;
    if (_waiting) return;
    startCurrent();
    // Entries may finish as they start, so the subwave can be over without a single update.
    if (isFinished()) _running = false;
}

void BQSubwave::update(float dt)
{
    if (!_running) return;
    if (_waiting) {
        _startDelayElapsed += dt;
        if (_startDelayElapsed < _startDelay) return;
        _waiting = false;
        startCurrent();
    }
    // When the delay has just run out, this still gets the whole dt, not just the part beyond the
    // delay.
    updateSpawns(dt);
    if (isFinished()) _running = false;
}

bool BQSubwave::isFinished() const
{
    return _spawns.empty() || _spawns.back()->isFinished();
}

void BQSubwave::updateSpawns(float dt)
{
    if (_current->isFinished()) {
        // Entries that finish as they start chain within this step; a gap makes the next one wait.
        do {
            if (!advanceSpawn()) return;
            if (_gap != 0.0f) return;
            startCurrent();
        } while (_current->isFinished() && !isFinished());
    } else if (_current->isStarted()) {
        _current->update(dt);
    } else {
        // With a gap of 2 s, counting begins in the step after the entry was selected, and the
        // entry starts once the sum reaches 2.
        _gapElapsed += dt;
        if (_gapElapsed >= _gap) {
            startCurrent();
            _gapElapsed = 0.0f;
        }
    }
}

bool BQSubwave::advanceSpawn()
{
    // A delayed one-entry subwave finishes in the step its delay runs out: there is no entry after it.
    if (_currentIndex + 1 >= static_cast<int>(_spawns.size())) return false;
    ++_currentIndex;
    _current = _spawns[_currentIndex];
    return true;
}

void BQSubwave::pickGemCarrier()
{
    if (_spawns.empty()) return;
    _spawns[BQUtils::randomInt(0, static_cast<int>(_spawns.size()) - 1)]->pickGemIndex();
}
