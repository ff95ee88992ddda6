// The gameplay scene's waves, scripted spawners and the early call of a wave.
#include "game/gameplay/BQGameplayScene.h"

#include "game/app/BQGameSoundEngine.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQLayerGUI.h"
#include "game/modifiers/BQPowerController.h"
#include "game/progress/BQGameAchievements.h"

#include <cmath>

namespace {

constexpr int kEarlyCallAchievement = 4;

} // namespace

void BQGameplayScene::startNextWave()
{
    if (_entities != nullptr) _entities->startNextWave();
}

int BQGameplayScene::getCurrentWaveNumber() const
{
    return _entities != nullptr ? _entities->getCurrentWaveNumber() : 0;
}

bool BQGameplayScene::isCurrentWaveFinished() const
{
    BQWaveManager* waves = _entities != nullptr ? _entities->getWaveManager() : nullptr;
    return waves != nullptr && waves->isCurrentWaveFinished();
}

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

void BQGameplayScene::stopSpawnerController()
{
    if (_entities != nullptr) _entities->stopSpawners();
}

void BQGameplayScene::triggerSpawnerEvent(const std::string& name, bool stopFirst)
{
    if (_entities != nullptr) _entities->triggerSpawnerEvent(name, stopFirst);
}

int BQGameplayScene::rewardEarlyCall()
{
    if (_entities == nullptr) return 0;
    // Halves round away from zero: 0.5 s left counts as a whole second.
    const int seconds = static_cast<int>(std::round(_entities->getTimeToNextWave().first));
    if (seconds < 1) return 0;
    const int gold = static_cast<int>(std::ceil(_earlyCallGoldMultiplier * static_cast<float>(seconds)));
    addGold(gold);
    if (BQPowerController* powers = _gui != nullptr ? _gui->getPowerController() : nullptr) {
        powers->reduceCooldowns(seconds);
    }
    BQGameSoundEngine::getInstance()->playSound("coins_sound");
    BQGameAchievements::getInstance()->addProgress(kEarlyCallAchievement, 1);
    return gold;
}
