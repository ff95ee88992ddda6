// The entity layer's waves and scripted spawners.
#include "game/gameplay/BQLayerEntities.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/platform/Device.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQGenericSpawnerController.h"
#include "game/gameplay/BQMegaGenericSpawnerController.h"
#include "game/gui/BQNotificationController.h"

// The new manager is filled as a local and takes the place of _waveManager only once its waves are
// read. Its callbacks and path count go in before that reading, and the spawner controller is
// built last from its own map.
void BQLayerEntities::loadWaves(const engine::ValueVector& waves, const engine::ValueMap& customSpawners)
{
    auto manager = std::make_unique<BQWaveManager>();
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        manager->setLaunchWaveCallback([scene] { scene->refreshWaveCounter(); });
        manager->setAllWavesLaunchedCallback([scene] { scene->setLastWaveLaunched(); });
        manager->setShowWaveFlagsCallback([scene](float duration) { scene->showWaveFlags(duration); });
    }
    // Checked against the level's paths once they are loaded; a layer given waves alone has nothing to check by.
    if (!_paths.empty()) manager->setPathCount(getPathCount());
    manager->loadWaves(waves);
    _waveManager = std::move(manager);

    setCustomSpawnerController(BQMegaGenericSpawnerController::create(customSpawners));
    // Event groups refer to controllers by name, and names with none registered are passed over.
    // Groups that list "group1" therefore reach this one.
    if (_customSpawners != nullptr) _customSpawners->registerController("group1", BQGenericSpawnerController::create());
}

// The layer keeps the controller as its child, and _customSpawners is only a plain pointer to it.
// The early return matters: the same controller would otherwise be removed with cleanup before
// being added again. Passing null just takes the old one away.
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
    // Read before the launch, because a changed number is the only sign here that a wave was
    // really launched.
    const int previous = getCurrentWaveNumber();
    BQUtils::setCrashReportValue("current_wave_prev", BQUtils::toString(previous));
    _waveManager->launchWave();
    const int wave = getCurrentWaveNumber();
    // No wave left to launch: the last wave's event, level events and news must not come again.
    if (wave == previous) return;
    // The event dispatched below carries a pointer into this string, so it must live until the
    // dispatch returns. A listener that needs the number later must copy the text.
    const std::string waveText = BQUtils::toString(wave);
    BQUtils::setCrashReportValue("current_wave", waveText);
    // The controller forms its event name from the scene's current wave number, so it is told
    // after the launch, not before.
    if (_customSpawners != nullptr) _customSpawners->onNextWave();
    sendOnWave();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const bool tutorial = scene != nullptr && scene->isTutorialLevel();
    if (wave == 1) {
        engine::Device::setKeepScreenOn(true);
        playBattleMusic();
        if (!tutorial && scene != nullptr) scene->refreshPowers();
    }
    if (tutorial) {
        // The tutorial opens one power with each of its waves 2 to 4.
        static const char* const kTutorialPowers[] = {"reinforcement_melee", "power_hero_ultimate", "power_soul_impact"};
        // Wave 2 gives index 0, "reinforcement_melee", and wave 4 gives index 2,
        // "power_soul_impact". The range check keeps every other wave out of the array, and a true
        // tutorial flag already implies a scene.
        if (wave >= 2 && wave <= 4) scene->notifyPowersOfWave(kTutorialPowers[wave - 2]);
    }
    // Listeners read the new wave's number as text from the event's data.
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(
        "bq_event_next_wave", const_cast<char*>(waveText.c_str()));
    if (scene != nullptr) BQNotificationController::getInstance()->checkTips(scene->getLevel(), wave);
}

int BQLayerEntities::getCurrentWaveNumber() const
{
    // The manager counts from 0 and this number from 1, so index 0 reads as wave 1. Without a
    // manager the answer is 0, which startNextWave() never takes for the first wave.
    return _waveManager != nullptr ? _waveManager->getCurrentWave() + 1 : 0;
}

int BQLayerEntities::getCountedWaves() const
{
    // The count is made an int before the subtraction, which keeps the arithmetic signed. Ten
    // waves with two uncounted give 8.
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
