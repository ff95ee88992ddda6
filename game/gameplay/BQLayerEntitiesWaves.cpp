// The entity layer's waves and scripted spawners.
#include "game/gameplay/BQLayerEntities.h"

#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQGenericSpawnerController.h"
#include "game/gameplay/BQMegaGenericSpawnerController.h"

void BQLayerEntities::loadWaves(const engine::ValueVector& waves, const engine::ValueMap& customSpawners)
{
    auto manager = std::make_unique<BQWaveManager>();
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        manager->setLaunchWaveCallback([scene] { scene->refreshWaveCounter(); });
        manager->setAllWavesLaunchedCallback([scene] { scene->setLastWaveLaunched(); });
    }
    manager->loadWaves(waves);
    _waveManager = std::move(manager);

    setCustomSpawnerController(BQMegaGenericSpawnerController::create(customSpawners));
    if (_customSpawners != nullptr) _customSpawners->registerController("group1", BQGenericSpawnerController::create());
}

void BQLayerEntities::setCustomSpawnerController(BQMegaGenericSpawnerController* controller)
{
    if (controller == _customSpawners) return;
    if (_customSpawners != nullptr) _customSpawners->removeFromParentAndCleanup(true);
    _customSpawners = controller;
    if (controller != nullptr) addChild(controller);
}

void BQLayerEntities::startNextWave()
{
    if (_waveManager == nullptr) return;
    _waveManager->launchWave();
    if (_customSpawners != nullptr) _customSpawners->onNextWave();
}

int BQLayerEntities::getCurrentWaveNumber() const
{
    return _waveManager != nullptr ? _waveManager->getCurrentWave() + 1 : 0;
}

int BQLayerEntities::getCountedWaves() const
{
    return _waveManager != nullptr ? static_cast<int>(_waveManager->getWaveCount()) - _uncountedWaves : 0;
}

std::pair<float, float> BQLayerEntities::getTimeToNextWave() const
{
    return _waveManager != nullptr ? _waveManager->getTimeToNextWave() : std::pair<float, float>(0.0f, 0.0f);
}

std::map<std::string, int> BQLayerEntities::getWaveSpawnInfo(int pathIndex) const
{
    return _waveManager != nullptr ? _waveManager->getNextWaveEnemies(pathIndex) : std::map<std::string, int>();
}

void BQLayerEntities::triggerSpawnerEvent(const std::string& name, bool stopFirst)
{
    if (_customSpawners != nullptr) _customSpawners->triggerEvent(name, stopFirst);
}

void BQLayerEntities::stopSpawners()
{
    if (_customSpawners != nullptr) _customSpawners->stopAll();
}
