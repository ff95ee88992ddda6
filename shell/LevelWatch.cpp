#include "shell/LevelWatch.h"

#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQLayerGUI.h"

#include <xxhash.h>

#include <cstring>
#include <string>

namespace {

void addInt(XXH64_state_t* state, std::int32_t value)
{
    XXH64_update(state, &value, sizeof value);
}

void addFloatBits(XXH64_state_t* state, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    XXH64_update(state, &bits, sizeof bits);
}

void addUnits(XXH64_state_t* state, const engine::Vector<BQUnit*>& units)
{
    for (BQUnit* unit : units) {
        const std::string& key = unit->getName();
        // With its terminator, so that keys cannot run into the next field.
        XXH64_update(state, key.c_str(), key.size() + 1);
        addInt(state, unit->getArmyType());
        addInt(state, unit->getHealth());
        addFloatBits(state, unit->getPositionX());
        addFloatBits(state, unit->getPositionY());
    }
}

} // namespace

LevelWatch::LevelWatch(BQGameplayScene* scene) : _scene(scene)
{
    _scene->retain();
}

LevelWatch::~LevelWatch()
{
    _enemies.clear();
    _scene->release();
}

void LevelWatch::afterFrame()
{
    BQLayerEntities* entities = _scene->getEntitiesLayer();
    if (entities == nullptr) return;
    const engine::Vector<BQUnit*>& listed = entities->getEnemyUnits();
    for (BQUnit* unit : listed) {
        if (_enemies.contains(unit)) continue;
        _enemies.pushBack(unit);
        ++_spawned;
    }
    const engine::Vector<BQUnit*> known = _enemies;
    for (BQUnit* unit : known) {
        if (unit->isDead() && _killedUnits.insert(unit).second) ++_killed;
        if (listed.contains(unit)) continue;
        const bool killed = _killedUnits.erase(unit) > 0;
        if (!killed && !entities->getAlliedUnits().contains(unit)) ++_escaped;
        _enemies.eraseObject(unit);
    }
}

std::uint64_t LevelWatch::stateHash() const
{
    XXH64_state_t* state = XXH64_createState();
    XXH64_reset(state, 0);
    addInt(state, getLives());
    addInt(state, getGold());
    BQLayerEntities* entities = _scene->getEntitiesLayer();
    addInt(state, entities != nullptr ? entities->getCurrentWaveNumber() : 0);
    if (entities != nullptr) {
        addUnits(state, entities->getAlliedUnits());
        addUnits(state, entities->getEnemyUnits());
    }
    const std::uint64_t hash = XXH64_digest(state);
    XXH64_freeState(state);
    return hash;
}

int LevelWatch::getLives() const
{
    return _scene->getGUILayer() != nullptr ? _scene->getGUILayer()->getLives() : 0;
}

int LevelWatch::getGold() const
{
    return _scene->getGold();
}

int LevelWatch::getWavesLaunched() const
{
    return _scene->getEntitiesLayer() != nullptr ? _scene->getEntitiesLayer()->getCurrentWaveNumber() : 0;
}

int LevelWatch::getWavesTotal() const
{
    return _scene->getEntitiesLayer() != nullptr ? _scene->getEntitiesLayer()->getCountedWaves() : 0;
}
