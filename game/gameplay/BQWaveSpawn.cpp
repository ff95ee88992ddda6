/*
 * Releases the units of one spawn entry into the running level scene. start sends the first unit
 * and update sends later ones as time passes; both go through spawn, whose counter decides when
 * the entry is finished. pickGemIndex has to be called before the chosen unit goes out.
 */
#include "game/gameplay/BQWaveSpawn.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/Vec2.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQSceneServices.h"

BQWaveSpawn::BQWaveSpawn(const std::string& enemy, unsigned count, int intervalFrames, int nextFrames,
                         unsigned pathIndex, int fixedSubPath)
    : _enemy(enemy),
      _count(count),
      _interval(framesToSeconds(intervalFrames)),
      _nextGap(framesToSeconds(nextFrames)),
      _pathIndex(pathIndex),
      _subPath(fixedSubPath)
{
}

void BQWaveSpawn::start()
{
    // The count must be at least 1: a unit is released before isFinished is first asked.
    _started = true;
    spawn();
    while (_interval == 0.0f && !isFinished()) spawn();
}

void BQWaveSpawn::spawn()
{
    BQSceneServices* scene = BQSceneServices::getRunning();
    // _gemIndex counts from 1, so its default of 0 matches no unit and the entry carries no gems.
    const int gems = (scene != nullptr && _gemIndex == static_cast<unsigned>(_spawned) + 1) ? scene->getGemsPerWave() : 0;
    const int subPath = _subPath == -1 ? BQUtils::randomInt(0, 2) : _subPath;
    if (scene != nullptr) {
        scene->spawnUnitOnPath(BQPathSpawn(_enemy, static_cast<int>(_pathIndex), subPath, 0).carryingGems(gems));
    } else {
        engine::log("ERROR: BQWaveSpawn: no level to spawn %s in", _enemy.c_str());
    }
    // Counted even without a scene, so the entry still comes to its end.
    ++_spawned;
}

void BQWaveSpawn::update(float dt)
{
    if (isFinished()) return;
    _elapsed += dt;
    if (_elapsed >= _interval) {
        spawn();
        _elapsed = 0.0f;
    }
}

void BQWaveSpawn::pickGemIndex()
{
    _gemIndex = static_cast<unsigned>(BQUtils::randomInt(1, static_cast<int>(_count)));
}
