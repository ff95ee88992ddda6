// The gameplay scene's waves, scripted spawners and the early call of a wave.
#include "game/gameplay/BQGameplayScene.h"

#include "engine/foundation/Log.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQWaveFlag.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/progress/BQGameAchievements.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Progress is added to this achievement by rewardEarlyCall alone, one step per call that pays; a
// call with under half a second left adds none.
constexpr int kEarlyCallAchievement = 4;

} // namespace

void BQGameplayScene::startNextWave()
{
    if (_entities != nullptr) _entities->startNextWave();
}

// Without an entities layer the answer is 0, which showWaveFlags reads as "no wave has started
// yet".
int BQGameplayScene::getCurrentWaveNumber() const
{
    return _entities != nullptr ? _entities->getCurrentWaveNumber() : 0;
}

// False also when there is no wave manager, so false alone does not prove that a wave is running.
bool BQGameplayScene::isCurrentWaveFinished() const
{
    BQWaveManager* waves = _entities != nullptr ? _entities->getWaveManager() : nullptr;
    return waves != nullptr && waves->isCurrentWaveFinished();
}

// Resumes the wave manager after stopWaves; it does not itself call for a wave, as startNextWave
// does.
void BQGameplayScene::startWaves()
{
    if (BQWaveManager* waves = _entities != nullptr ? _entities->getWaveManager() : nullptr) waves->resume();
}

void BQGameplayScene::stopWaves()
{
    if (BQWaveManager* waves = _entities != nullptr ? _entities->getWaveManager() : nullptr) waves->stop();
}

void BQGameplayScene::cancelWaveCountdown()
{
    if (BQWaveManager* waves = _entities != nullptr ? _entities->getWaveManager() : nullptr) waves->cancelCountdown();
}

// True only when this call started a wave. A single startNextWave is made whatever the gap: at
// wave 3 with 5 asked for, the next wave starts, with no jump to 5.
bool BQGameplayScene::startFightWave(int wave)
{
    BQWaveManager* waves = _entities != nullptr ? _entities->getWaveManager() : nullptr;
    // A wave already reached is not started again, so repeating the call with the same number does
    // nothing once that wave is current.
    if (waves == nullptr || getCurrentWaveNumber() >= wave) return false;
    // Wave numbers count from 1 here: with 8 waves, 8 passes and 9 is refused.
    if (wave > static_cast<int>(waves->getWaveCount())) {
        engine::log("WARNING: BQGameplayScene: the level has no wave %d to open the boss fight (%llu waves); the "
                    "fight starts without one",
                    wave, static_cast<unsigned long long>(waves->getWaveCount()));
        return false;
    }
    // The countdown goes first, so that it is not left running beside the wave started by hand.
    waves->cancelCountdown();
    startNextWave();
    return true;
}

void BQGameplayScene::holdVictory(const void* holder)
{
    if (_entities != nullptr) _entities->holdVictory(holder);
}

void BQGameplayScene::releaseVictory(const void* holder)
{
    if (_entities != nullptr) _entities->releaseVictory(holder);
}

void BQGameplayScene::stopSpawnerController()
{
    if (_entities != nullptr) _entities->stopSpawners();
}

void BQGameplayScene::triggerSpawnerEvent(const std::string& name, bool stopFirst)
{
    if (_entities != nullptr) _entities->triggerSpawnerEvent(name, stopFirst);
}

// Pays for the time still left at the moment of the call and returns the gold paid, 0 when nothing
// was due. With 7.4 s left and a multiplier of 1.5, 7 seconds count: 10.5 is rounded up to 11
// gold, and power cooldowns drop by 7 s.
int BQGameplayScene::rewardEarlyCall()
{
    if (_entities == nullptr) return 0;
    // Halves round away from zero: 0.5 s left counts as a whole second.
    const int seconds = static_cast<int>(std::round(_entities->getTimeToNextWave().first));
    // 0.4 s rounds to 0 and ends here, before the gold, the sound and the achievement.
    if (seconds < 1) return 0;
    const int gold = static_cast<int>(std::ceil(_earlyCallGoldMultiplier * static_cast<float>(seconds)));
    addGold(gold);
    if (_gui != nullptr) _gui->reducePowerCooldowns(seconds);
    BQGameSoundEngine::getInstance()->playSound("coins_sound");
    BQGameAchievements::getInstance()->addProgress(kEarlyCallAchievement, 1);
    return gold;
}

// --- Wave flags ---

void BQGameplayScene::addWaveFlags(const engine::ValueVector& flags)
{
    if (_ingameGUI == nullptr) return;
    for (const engine::Value& entry : flags) {
        static const engine::ValueMap kEmpty;
        // An entry that is not a map still gets a flag, read from the empty map. Skipping it would
        // shift the later flags, whose index is used as their path number. The empty map is static
        // because this reference may point to it.
        const engine::ValueMap& flag = entry.getType() == engine::Value::Type::MAP ? entry.asValueMap() : kEmpty;
        const engine::Value& hidden = BQUtils::getValue(flag, "waves_no_show");
        const engine::ValueVector noWaves;
        _ingameGUI->addWaveFlag(BQUtils::getVec2(BQUtils::getValue(flag, "position").asValueMap()),
                                BQUtils::getVec2(BQUtils::getValue(flag, "pointPosition").asValueMap()),
                                hidden.getType() == engine::Value::Type::VECTOR ? hidden.asValueVector() : noWaves);
    }
    // The first wave's flags come while the level plays: their tooltips' letters are drawn now, while it loads.
    if (_entities == nullptr) return;
    const engine::Vector<BQWaveFlag*>& added = _ingameGUI->getWaveFlags();
    // The smaller count keeps both lookups in range: with 3 flags and 2 paths, only flags 0 and 1
    // are prepared.
    const int paths = std::min(static_cast<int>(added.size()), _entities->getPathCount());
    for (int path = 0; path < paths; ++path) {
        const std::map<std::string, int> enemies = _entities->getWaveSpawnInfo(path);
        if (!enemies.empty()) added.at(path)->prepareTooltip(enemies);
    }
}

// Fills and shows the flag of each path that has enemies to announce; paths without any are left
// as they are.
void BQGameplayScene::showWaveFlags(float duration)
{
    if (_entities == nullptr || _ingameGUI == nullptr) return;
    // A scene that ends while the current wave still sends its units: a call now would cut the rest of that
    // wave off. The wave manager shows the flags once its last unit is out.
    if (getCurrentWaveNumber() > 0 && !isCurrentWaveFinished()) return;
    const int flags = static_cast<int>(_ingameGUI->getWaveFlags().size());
    for (int path = 0; path < _entities->getPathCount(); ++path) {
        const std::map<std::string, int> enemies = _entities->getWaveSpawnInfo(path);
        if (enemies.empty()) continue;
        // The level lists fewer flags than paths: the wave still comes, unannounced on that path.
        if (path >= flags) {
            // The insert succeeds once per path, so a missing flag is logged the first time and
            // not again at every wave.
            if (_pathsWithoutFlag.insert(path).second) {
                engine::log("ERROR: BQGameplayScene::showWaveFlags: path %d has no wave flag (%d flags)", path, flags);
            }
            continue;
        }
        // The data goes in before the flag is shown, so that it does not appear with an earlier
        // wave's enemies.
        _ingameGUI->setupWaveFlagData(path, enemies);
        _ingameGUI->showWaveFlag(path, duration);
    }
}

// Dismisses the flags through the interface layer, a different request from the hiding done by
// hideWaveFlags.
void BQGameplayScene::resetWaveFlagTimers()
{
    if (_ingameGUI != nullptr) _ingameGUI->dismissWaveFlags();
}

void BQGameplayScene::hideWaveFlags()
{
    if (_ingameGUI != nullptr) _ingameGUI->hideWaveFlags();
}

// Unlike showWaveFlags, this looks at neither the wave's state nor its enemies and sets no flag
// data.
void BQGameplayScene::showAllWaveFlags()
{
    if (_ingameGUI != nullptr) _ingameGUI->activateWaveFlags();
}

void BQGameplayScene::disableWaveFlags()
{
    if (_ingameGUI != nullptr) _ingameGUI->deactivateWaveFlags();
}

// Goes through the active flag instead of starting the wave directly. True means the call was
// handed to a flag; without an active one nothing happens.
bool BQGameplayScene::callWaveEarly()
{
    BQWaveFlag* flag = _ingameGUI != nullptr ? _ingameGUI->getActiveWaveFlag() : nullptr;
    if (flag == nullptr) {
        engine::log("BQGameplayScene::callWaveEarly: refused, no wave flag is active");
        return false;
    }
    flag->callWave(flag->getPosition());
    return true;
}
