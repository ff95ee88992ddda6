#include "game/gameplay/BQLayerEntities.h"

#include "engine/platform/Device.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/gameplay/BQGameObject.h"
#include "game/progress/BQGameAchievements.h"

// The level's lists, waves, paths and ambience are filled by loading a level; until one is loaded the
// layer is empty and its steps have nothing to do.
void BQLayerEntities::fixedUpdate(float dt)
{
    if (_waveManager != nullptr) _waveManager->update(dt);
}

void BQLayerEntities::frameUpdate(float /*dt*/) {}

bool BQLayerEntities::hasEnemiesLeft()
{
    return false;
}

void BQLayerEntities::setScreenAwake(bool awake)
{
    if (awake && getCurrentWaveNumber() < 1) return;
    engine::Device::setKeepScreenOn(awake);
}

void BQLayerEntities::playPreBattleMusic()
{
    if (!_preBattleMusic.empty()) BQGameSoundEngine::getInstance()->playSound(_preBattleMusic);
}

void BQLayerEntities::sendLevelStart()
{
    const engine::Vector<BQGameObject*> objects = _onLevelStartObjects;
    for (BQGameObject* object : objects) object->runLevelEvent("on_level_start");
}

void BQLayerEntities::removeFromLevelEvents(BQGameObject* object)
{
    _onLevelStartObjects.eraseObject(object);
}

void BQLayerEntities::grantWinAchievements()
{
    if (_achievementsOnWin.getType() == engine::Value::Type::NONE) return;
    BQGameAchievements::getInstance()->addProgress(_achievementsOnWin, 1);
}
