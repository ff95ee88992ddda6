// BQGameplayScene: the services the level's objects call: level objects on named layers, markers, selection,
// the cover, target listeners, and the forwarders to the entity layer, the interface layers and the camera.
#include "game/gameplay/BQGameplayScene.h"

#include "engine/foundation/Log.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQRandom.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerBackground.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQParticleFactory.h"
#include "game/gameplay/BQTarget.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQLayerTop.h"
#include "game/map/SWCoverLayer.h"
#include "game/modifiers/BQPowerController.h"
#include "game/modifiers/BQModifier.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"

#include <algorithm>
#include <memory>
#include <random>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

// --- Layers ---

engine::Node* BQGameplayScene::getLayerByName(const std::string& name) const
{
    // Names from level settings are matched here. "bullets" and "top" share one layer, and an
    // empty name means the entity layer. An unknown name gives null, as does a layer that has not
    // been created, so callers have to expect it.
    if (name == "decals") return _decals;
    if (name == "bullets" || name == "top") return _top;
    if (name == "gameplay") return _mapContent;
    if (name == "gui") return _gui;
    if (name == "entities" || name.empty()) return _entities;
    if (name == "background") return _background;
    return nullptr;
}

ValueMap BQGameplayScene::getLevelParams() const
{
    return ValueMap{{"level", Value(_level)}};
}

Vec2 BQGameplayScene::convertMapToWorld(const Vec2& point) const
{
    // Without the map the point comes back unchanged, still in the coordinates it was given in.
    return _mapContent != nullptr ? _mapContent->convertToWorldSpace(point) : point;
}

engine::Size BQGameplayScene::getBackgroundSize() const
{
    // The size is the content size of the stage sprite, which does not include the sprite's scale.
    // Until the background and its stage exist the result is an empty size, so it should not be
    // used as a divisor unchecked.
    if (_background == nullptr || _background->getStageSprite() == nullptr) return engine::Size();
    return _background->getStageSprite()->getContentSize();
}

// --- Level objects ---

BQCommonObject* BQGameplayScene::placeCommonObject(BQCommonObject* object, engine::Node* layer, int zOrder,
                                                   const char* caller)
{
    // Never shown, an object must not stay behind as a target listener either.
    return BQCommonObject::placeOrDiscard(object, layer, zOrder, std::string("BQGameplayScene::") + caller) ? object
                                                                                                         : nullptr;
}

// This overload tries to place the object whatever the settings say, with the layer name looked up
// by getLayerByName. It returns null when the object did not end up on a layer, so a non-null
// result is already in the scene.
BQCommonObject* BQGameplayScene::addCommonObject(const ValueMap& settings, const Vec2& position)
{
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(settings, position, nullptr, nullptr);
    const std::string layer = BQUtils::getValue(settings, "layer").asString();
    return placeCommonObject(object, getLayerByName(layer), 0, "addCommonObject");
}

// Here a non-null result does not prove that the object is in the scene. With a "layer" setting it
// has been placed; without one it comes back with no parent, and the caller must attach it or it
// is never shown.
BQCommonObject* BQGameplayScene::addCommonObject(const ValueMap& settings, const Vec2& position, BQTarget* target,
                                                 BQUnit* unit)
{
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(settings, position, target, unit);
    // Without a layer the caller places the object itself.
    if (object == nullptr || !BQUtils::hasValue(settings, "layer")) return object;
    return placeCommonObject(object, getLayerByName(BQUtils::getValue(settings, "layer").asString()), 0,
                             "addCommonObject");
}

// Each position is shifted on both axes by -spread, 0 or +spread, with nothing in between. With a
// spread of 10, a moved value of 1 and a sign of -1 shift the axis by -10, while a moved value of
// 0 leaves it alone whatever the sign.
engine::Vector<BQCommonObject*> BQGameplayScene::addCommonObjectsScattered(const ValueMap& settings,
                                                                           const std::vector<Vec2>& positions,
                                                                           int spread)
{
    engine::Vector<BQCommonObject*> objects;
    // One draw after the other: the operands of a product may be evaluated in either order, which would
    // change the gameplay stream's sequence from one compiler to another.
    const auto offset = [spread] {
        const int moved = BQUtils::randomInt(0, 1);
        // The sign is drawn even when moved is 0. Each axis thus makes the same two calls and each
        // position four, whatever their results; skipping the sign for 0 would shift the draws
        // that follow.
        return static_cast<float>(moved * BQUtils::randomSign() * spread);
    };
    for (const Vec2& position : positions) {
        // The two offsets are drawn in statements of their own because the order in which function
        // arguments are evaluated is unspecified. Written straight into the Vec2 call, x and y
        // could swap their draws.
        const float dx = offset();
        const float dy = offset();
        // Objects that could not be created or placed are left out. The result can be shorter than
        // the list of positions, so its indices need not match theirs.
        if (BQCommonObject* object = addCommonObject(settings, position + Vec2(dx, dy))) objects.pushBack(object);
    }
    return objects;
}

// The settings are looked up by key and the object goes to the top layer, even if those settings
// name another one. The result is null when the object could not be placed.
BQCommonObject* BQGameplayScene::addCommonObjectToTop(const Vec2& position, const std::string& key)
{
    const ValueMap settings = BQGameSettings::getInstance()->getCommonSettings(key, 1);
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(settings, position, nullptr, nullptr);
    return placeCommonObject(object, _top, 0, "addCommonObjectToTop");
}

// Works as addCommonObjectToTop does, but on the decal layer; a "layer" entry in the settings is
// not read here either.
BQCommonObject* BQGameplayScene::addCommonObjectToDecals(const Vec2& position, const std::string& key)
{
    const ValueMap settings = BQGameSettings::getInstance()->getCommonSettings(key, 1);
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(settings, position, nullptr, nullptr);
    return placeCommonObject(object, _decals, 0, "addCommonObjectToDecals");
}

// --- Snow ---

void BQGameplayScene::createSnowParticles(const ValueMap& settings)
{
    engine::ParticleSystemQuad* snow = BQParticleFactory::createParticleSystem(settings);
    // A failed creation returns before the old snow is touched, so snow that is already falling
    // goes on.
    if (snow == nullptr) return;
    if (_snowParticles != nullptr) {
        // Two references end here: removal drops the one held by the parent, release the one taken
        // below when this snow was stored. The old system must be let go before the member is
        // overwritten.
        _snowParticles->removeFromParentAndCleanup(true);
        _snowParticles->release();
    }
    // It emits on every frame: draws of its own, from the game's seed, leave the shared presentation stream (the
    // looks the level's state hashes show) as it is without snow.
    auto draws = std::make_shared<std::mt19937>(static_cast<std::uint32_t>(BQRandom::getInstance()->getSeed()));
    // Has to be set before the pre-run at the end, which already makes the system emit. Set later,
    // the first particles would take their random numbers from elsewhere.
    snow->setRandomSeedSource([draws] { return static_cast<std::uint32_t>((*draws)()); });
    // The scene keeps a reference of its own, so the member stays valid even if the top layer lets
    // the system go. It is balanced by the release at the next call.
    snow->retain();
    _snowParticles = snow;
    addToTop(snow, 1);
    // The level opens on snow already falling.
    snow->update(kSnowPreRun);
}

// --- Markers, selection, cover ---

void BQGameplayScene::hideIndicators()
{
    // Ranges are drawn by the in-game interface while the markers on affected units are kept by
    // the scene, so both have to be cleared for the hints to be gone.
    if (_ingameGUI != nullptr) _ingameGUI->hideRanges();
    clearShowAffected();
}

void BQGameplayScene::clearShowAffected()
{
    // The loop walks a copy because removing a marker may lead back to removeShowAffected, which
    // erases from the member list and would invalidate the iteration. The clear afterwards drops
    // markers that did not take themselves off the list.
    const engine::Vector<BQModifier*> markers = _showAffected;
    for (BQModifier* marker : markers) marker->remove();
    _showAffected.clear();
}

void BQGameplayScene::addShowAffected(BQModifier* marker)
{
    if (marker != nullptr) _showAffected.pushBack(marker);
}

void BQGameplayScene::removeShowAffected(BQModifier* marker)
{
    // A marker that ends on its own has to be taken out here, or clearShowAffected would later
    // call remove on it a second time.
    _showAffected.eraseObject(marker);
}

void BQGameplayScene::showQuickMenu(BQGameObject* owner, const Vec2& position, const ValueMap& items)
{
    // The ranges and markers of the previous selection go first, so that they do not stay visible
    // beside the menu of a new owner.
    hideIndicators();
    if (_ingameGUI != nullptr) _ingameGUI->showQuickMenu(owner, position, items);
}

// Brings input back to a neutral state, which the end menus and the alerts rely on: running
// touches of the camera, wave flags, quick menu, selection and the pending touch target are all
// dropped. The camera and the interface layers are checked for null on the way, so it can be
// called before they exist.
void BQGameplayScene::deselectAll()
{
    if (_camera != nullptr) _camera->clearTouches();
    hideWaveFlags();
    hideQuickMenu();
    selectObject(nullptr);
    BQTouchTarget::getInstance()->clear();
}

void BQGameplayScene::addCoverLayer()
{
    if (_gui == nullptr) return;
    // Any earlier cover is taken away first, so there is at most one and the member always refers
    // to the one on screen.
    removeCoverLayer();
    _coverLayer = SWCoverLayer::create();
    if (_coverLayer == nullptr) return;
    _coverLayer->setPosition(Vec2());
    // The cover starts fully transparent, so adding it does not change the picture until its
    // opacity is raised. From this moment showPauseMenu already refuses to open, as it tests the
    // pointer and not the opacity.
    _coverLayer->setOpacity(0);
    _gui->addChild(_coverLayer);
}

void BQGameplayScene::removeCoverLayer()
{
    if (_coverLayer == nullptr) return;
    _coverLayer->removeFromParentAndCleanup(true);
    // The scene takes no reference of its own, so after the removal the pointer may refer to a
    // destroyed node. Clearing it also lets the pause menu open again.
    _coverLayer = nullptr;
}

// --- Target listeners and entities ---

void BQGameplayScene::addTargetListener(BQGameObject* object)
{
    // Nothing checks for duplicates: an object added twice is told twice about each removed
    // target. It should be taken off with removeTargetListener before it goes away.
    _targetListeners.pushBack(object);
}

void BQGameplayScene::removeTargetListener(BQGameObject* object)
{
    _targetListeners.eraseObject(object);
}

// To be called while the object is still valid, since it is handed on to the listeners, the level
// events and the touch target. Each of them can then drop what it holds on the object.
void BQGameplayScene::notifyTargetRemoved(BQGameObject* object)
{
    // Listeners are told from a copy, because reacting to a lost target may add or remove
    // listeners and so change the member list during the loop. A listener removed by an earlier
    // one in the same round is still called.
    const engine::Vector<BQGameObject*> listeners = _targetListeners;
    for (BQGameObject* listener : listeners) listener->onTargetRemoved(object);
    if (_entities != nullptr) _entities->removeFromLevelEvents(object);
    BQTouchTarget::getInstance()->onObjectRemoved(object);
}

void BQGameplayScene::registerEntity(BQGameObject* object)
{
    // Without the entity layer the request is dropped and not remembered, so objects made before
    // the layer exists have to be registered again later.
    if (_entities != nullptr) _entities->registerEntity(object);
}

void BQGameplayScene::removeEntity(BQGameObject* object)
{
    if (_entities != nullptr) {
        _entities->removeEntity(object);
    } else {
        // With no entity layer to take the object off its lists, it is only detached from its
        // parent, with its actions and schedules stopped. The object must not be null on this
        // path.
        object->removeFromParentAndCleanup(true);
    }
}

void BQGameplayScene::addEntity(BQGameObject* object, engine::Node* parent)
{
    // Nothing is attached without the entity layer, and the caller is not told; the object then
    // keeps whatever parent it had.
    if (_entities != nullptr) _entities->addEntity(object, parent);
}

void BQGameplayScene::refreshUnitArmy(BQUnit* unit)
{
    if (_entities != nullptr) _entities->refreshUnitArmy(unit);
}

void BQGameplayScene::unlistUnit(BQUnit* unit)
{
    if (_entities != nullptr) _entities->unlistUnit(unit);
}

void BQGameplayScene::addToEntities(engine::Node* node, int zOrder)
{
    if (_entities != nullptr && node != nullptr) _entities->addChild(node, zOrder);
}

BQUnit* BQGameplayScene::spawnUnit(const std::string& key, int army, const Vec2& position, bool startSpawnSkill,
                                   int walkDirection, const std::string& spawnSkillName, int level)
{
    // Null means that no unit came into the level, so callers must test the result before they set
    // the unit up further.
    if (_entities == nullptr) return nullptr;
    return _entities->spawnUnit(key, army, position, startSpawnSkill, walkDirection, spawnSkillName, level);
}

BQUnit* BQGameplayScene::spawnUnitOnPath(const BQPathSpawn& spawn)
{
    if (_entities == nullptr) return nullptr;
    return _entities->spawnUnitOnPath(spawn);
}

BQUnit* BQGameplayScene::spawnUnitAtPosition(const std::string& key, int pathIndex, int subPathIndex,
                                             int nodeIndex, int army, const Vec2& position, int walkDirection)
{
    if (_entities == nullptr) return nullptr;
    return _entities->spawnUnitAtPosition(key, pathIndex, subPathIndex, nodeIndex, army, position, walkDirection);
}

// --- Queries ---

engine::Vector<BQUnit*> BQGameplayScene::getUnits(int army) const
{
    // The caller receives a list of its own and can go through it while units join or leave the
    // level.
    return _entities != nullptr ? _entities->getUnits(army) : engine::Vector<BQUnit*>();
}

engine::Vector<BQTarget*> BQGameplayScene::findUnits(int army, int maxCount, int searchType,
                                                     const std::function<bool(BQUnit*)>& extraConditions) const
{
    if (_entities == nullptr) return {};
    return _entities->findUnits(army, maxCount, searchType, extraConditions);
}

// False has two readings: too few matching units, or no entity layer to ask. The conditions are
// not called in the second case.
bool BQGameplayScene::hasUnits(int army, int count, const std::function<bool(BQUnit*)>& extraConditions) const
{
    return _entities != nullptr && _entities->hasUnits(army, count, extraConditions);
}

void BQGameplayScene::findUnitsAndRunMethod(int army, int count, const std::function<bool(BQUnit*)>& method,
                                            const std::function<void(int)>& onFinished) const
{
    // Without the entity layer neither the method nor onFinished is called, so a caller must not
    // wait for onFinished to continue.
    if (_entities != nullptr) _entities->findUnitsAndRunMethod(army, count, method, onFinished);
}

BQTarget* BQGameplayScene::findCrowdsOfUnits(int army, int count, bool findLargest,
                                             const std::function<bool(BQUnit*)>& extraConditions,
                                             const std::function<bool(BQUnit*, const Vec2&)>& candidateConditions,
                                             bool shuffle) const
{
    if (_entities == nullptr) return nullptr;
    return _entities->findCrowdsOfUnits(army, count, findLargest, extraConditions, candidateConditions, shuffle);
}

engine::Vector<BQTower*> BQGameplayScene::findTowers(int army, int maxCount, bool shuffle,
                                                     const std::function<bool(BQTower*)>& extraConditions) const
{
    if (_entities == nullptr) return {};
    return _entities->findTowers(army, maxCount, shuffle, extraConditions);
}

bool BQGameplayScene::hasTowers(int army, int count, const std::function<bool(BQTower*)>& extraConditions) const
{
    return _entities != nullptr && _entities->hasTowers(army, count, extraConditions);
}

void BQGameplayScene::findTowersAndRunMethod(int army, int count, const Vec2& nearPoint,
                                             const std::function<bool(BQTower*)>& method, bool shuffle) const
{
    if (_entities != nullptr) _entities->findTowersAndRunMethod(army, count, nearPoint, method, shuffle);
}

void BQGameplayScene::addTower(BQTower* tower)
{
    if (_entities != nullptr) _entities->addTower(tower);
}

void BQGameplayScene::removeTower(BQTower* tower)
{
    // The entity layer takes the tower off its own lists as well. The other branch can only detach
    // the node, and it accepts null.
    if (_entities != nullptr) {
        _entities->removeTower(tower);
    } else if (tower != nullptr) {
        tower->removeFromParentAndCleanup(true);
    }
}

engine::Vector<BQTower*> BQGameplayScene::getTowers() const
{
    return _entities != nullptr ? _entities->getTowers() : engine::Vector<BQTower*>();
}

// Reorders the caller's list in place. Targets without a unit count as 0 health: for 300, no unit
// and 120 the descending order is 300, 120, no unit, and the ascending order is the reverse. The
// list must not hold null entries.
void BQGameplayScene::sortTargetsByMaxHealth(engine::Vector<BQTarget*>& targets, bool ascending)
{
    const auto health = [](BQTarget* target) { return target->getUnit() != nullptr ? target->getUnit()->getMaxHealth() : 0; };
    // The stable sort keeps targets of equal health in the order the search found them. An
    // unstable one could order them differently between platforms and so change which target is
    // picked first.
    std::stable_sort(targets.begin(), targets.end(), [&health, ascending](BQTarget* a, BQTarget* b) {
        return ascending ? health(a) < health(b) : health(a) > health(b);
    });
}

BQUnit* BQGameplayScene::findUnitAt(const Vec2& point, int army, float range) const
{
    return _entities != nullptr ? _entities->findUnitAtPosition(point, army, range) : nullptr;
}

BQTower* BQGameplayScene::findTowerAt(const Vec2& point) const
{
    return _entities != nullptr ? _entities->findTowerAtPosition(point) : nullptr;
}

void BQGameplayScene::doAreaDamage(const Vec2& center, int range, int damageMin, int damageMax, int damageType,
                                   int army, bool explodeKills, const Value& modifier, int maxTargets,
                                   int armorPenetration, BQUnit* excludedUnit, bool includeFlying,
                                   const std::function<void(BQUnit*, int)>& onDamaged, int modifierLevel)
{
    // Without the entity layer no damage is dealt and onDamaged is not called.
    if (_entities == nullptr) return;
    _entities->doAreaDamage(center, range, damageMin, damageMax, damageType, army, explodeKills, modifier, maxTargets,
                            armorPenetration, excludedUnit, includeFlying, onDamaged, modifierLevel);
}

void BQGameplayScene::doAreaDamageSimple(const Vec2& center, int range, int damageMin, int damageMax, int damageType,
                                         int army)
{
    // The short form fixes the rest: kills do not explode, there is no modifier, maxTargets is -1,
    // no armor is penetrated, no unit is excluded, flying units are not included and nobody is
    // told about the hits.
    doAreaDamage(center, range, damageMin, damageMax, damageType, army, false, Value(), -1, 0, nullptr, false,
                 nullptr, 1);
}

void BQGameplayScene::killArmy(int army, bool includeSwapped)
{
    if (_entities != nullptr) _entities->killArmy(army, includeSwapped);
}

bool BQGameplayScene::hasLivingEnemies() const
{
    // False also when the entity layer does not exist, so before the level is built this reads as
    // if all enemies were gone.
    return _entities != nullptr && _entities->hasLivingEnemies();
}

int BQGameplayScene::getOppositeArmy(int army)
{
    // The rules about armies are kept in one place, the entity layer's class. They are static
    // there, so this works without a layer object.
    return BQLayerEntities::getOppositeArmy(army);
}

int BQGameplayScene::getTargetArmy(int army, int relation)
{
    return BQLayerEntities::getTargetArmy(army, relation);
}

BQUnit* BQGameplayScene::getHero() const
{
    return _entities != nullptr ? _entities->getHero() : nullptr;
}

float BQGameplayScene::getHeroLevelFactor(int heroLevel) const
{
    // The fallback of 1 is neutral for a factor: values multiplied by it stay as they are.
    return _entities != nullptr ? _entities->getHeroLevelFactor(heroLevel) : 1.0f;
}

engine::Node* BQGameplayScene::getObjectById(const std::string& id) const
{
    return _entities != nullptr ? _entities->getObjectById(id) : nullptr;
}

void BQGameplayScene::stopMusic()
{
    BQGameSoundEngine::getInstance()->stopMusic();
}

engine::Vector<BQCommonObject*> BQGameplayScene::addTutorialEnemyGlows()
{
    return _entities != nullptr ? _entities->createTutorialEnemyGlows() : engine::Vector<BQCommonObject*>();
}

// --- Paths, segments and the grid ---

std::shared_ptr<BQPath> BQGameplayScene::getPath(int pathIndex) const
{
    // An empty pointer is returned without the entity layer, so the result has to be tested before
    // use.
    return _entities != nullptr ? _entities->getPath(pathIndex) : nullptr;
}

Vec2 BQGameplayScene::getPathNodePosition(int pathIndex, int subPathIndex, int nodeIndex) const
{
    // The fallback is the point (0, 0), which cannot be told apart from a real node at that place.
    return _entities != nullptr ? _entities->getPathNodePosition(pathIndex, subPathIndex, nodeIndex) : Vec2();
}

bqDataPath BQGameplayScene::findNearestPathNode(const Vec2& point, float range, bool reverse, int trackNearest,
                                                bool ignoreIllegal, bool allowSecondary) const
{
    // Without the entity layer the caller gets a default-constructed position, not an error, so it
    // has to check what it received before moving anything there.
    if (_entities == nullptr) return bqDataPath();
    return _entities->findNearestPathNode(point, range, reverse, trackNearest, ignoreIllegal, allowSecondary);
}

std::vector<bqDataPath> BQGameplayScene::findNearestPathNodes(const Vec2& point, float range, bool reverse,
                                                              int trackNearest, int maxResults, bool ignoreIllegal,
                                                              bool allowSecondary) const
{
    if (_entities == nullptr) return {};
    return _entities->findNearestPathNodes(point, range, reverse, trackNearest, maxResults, ignoreIllegal,
                                           allowSecondary);
}

// Besides its result this search works on nearest and nearestFound, which the caller passes by
// reference. Without the entity layer both are left as they were, so the caller must initialise
// them beforehand.
bqDataPath BQGameplayScene::findNearestNodeOnPath(const Vec2& point, int pathIndex, float range, bool reverse,
                                                  int trackNearest, bool ignoreIllegal, bqDataPath& nearest,
                                                  bool& nearestFound, bool allowSecondary) const
{
    if (_entities == nullptr) return bqDataPath();
    return _entities->findNearestNodeOnPath(point, pathIndex, range, reverse, trackNearest, ignoreIllegal, nearest,
                                            nearestFound, allowSecondary);
}

bqDataPath BQGameplayScene::findNearestPathPosition(const Vec2& point, float range, bool reverse, int trackNearest,
                                                    bool allowSecondary) const
{
    if (_entities == nullptr) return bqDataPath();
    return _entities->findPathNodeInRange(point, range, reverse, trackNearest, allowSecondary);
}

bool BQGameplayScene::isPathNodeIllegal(int pathIndex, int nodeIndex, bool allowSecondary) const
{
    // Here the missing layer counts as true: with no paths loaded, no node may be used. The other
    // yes-or-no path queries answer false in that case.
    return _entities == nullptr || _entities->isPathNodeIllegal(pathIndex, nodeIndex, allowSecondary);
}

bool BQGameplayScene::isPositionOnPath(const Vec2& point) const
{
    return _entities != nullptr && _entities->isPositionOnPath(point);
}

void BQGameplayScene::advancePathNode(bqDataPath& position, int steps) const
{
    // The position is moved in place. Without the entity layer it stays where it was, so a loop
    // that steps until the position changes would not end.
    if (_entities != nullptr) _entities->advancePathNode(position, steps);
}

Vec2 BQGameplayScene::getRandomPathPosition() const
{
    return _entities != nullptr ? _entities->getRandomPathPosition() : Vec2();
}

bqDataPath BQGameplayScene::getRandomPathNode() const
{
    // Drawn separately from getRandomPathPosition, so calling both does not give a node and its
    // matching point.
    return _entities != nullptr ? _entities->getRandomPathNode() : bqDataPath();
}

std::vector<bqDataPath> BQGameplayScene::findFreeNodesAround(int count, int step, int pathIndex, int nodeIndex,
                                                             int firstOffset, int largestOffset,
                                                             bool allowSecondary) const
{
    // The list may hold fewer nodes than count asks for, down to none without the entity layer;
    // callers should go by its size.
    if (_entities == nullptr) return {};
    return _entities->findFreeNodesAround(count, step, pathIndex, nodeIndex, firstOffset, largestOffset,
                                          allowSecondary);
}

void BQGameplayScene::activatePaths(const engine::ValueVector& pathIndices)
{
    if (_entities != nullptr) _entities->activatePaths(pathIndices);
}

bool BQGameplayScene::isInIllegalSegment(int pathIndex, int nodeIndex) const
{
    // Asks the segment controller alone and answers false without the entity layer, the opposite
    // of isPathNodeIllegal. The two are not interchangeable for testing a node.
    return _entities != nullptr && _entities->getPathSegmentController().isIllegalNode(pathIndex, nodeIndex);
}

void BQGameplayScene::updatePathSegments(BQUnit* unit)
{
    if (_entities != nullptr) _entities->updatePathSegments(unit);
}

bool BQGameplayScene::isTerrainAt(const Vec2& point, int terrainMask) const
{
    // The terrain mask is passed to the walkability test of the entity layer; without that layer
    // no terrain matches.
    return _entities != nullptr && _entities->isPositionWalkable(point, terrainMask);
}

BQAStar* BQGameplayScene::getAStar() const
{
    return _entities != nullptr ? _entities->getAStar() : nullptr;
}

// --- The interface layers ---

void BQGameplayScene::addToGUI(engine::Node* node, int zOrder)
{
    // A null node is ignored, so the result of a failed create can be passed straight in. Without
    // the interface layer the node gets no parent, and the caller is not told.
    if (_gui != nullptr && node != nullptr) _gui->addChild(node, zOrder);
}

void BQGameplayScene::addToTop(engine::Node* node, int zOrder)
{
    // The snow and the objects sent to the top share this layer, so zOrder decides between them:
    // the snow uses 1 and placed objects 0, which draws the snow over them.
    if (_top != nullptr && node != nullptr) _top->addChild(node, zOrder);
}

void BQGameplayScene::addToDecals(engine::Node* node, int zOrder)
{
    if (_decals != nullptr && node != nullptr) _decals->addChild(node, zOrder);
}

void BQGameplayScene::showGUI()
{
    if (_gui != nullptr) _gui->showAll();
}

void BQGameplayScene::hideGUI()
{
    // onVictory relies on this before it shows the outro or the menu. The end menus are children
    // of the same layer and are added after the hiding.
    if (_gui != nullptr) _gui->hideAll();
}

void BQGameplayScene::showHud()
{
    if (_gui != nullptr) _gui->showHud();
}

void BQGameplayScene::showPauseButton()
{
    if (_gui != nullptr) _gui->showPauseButton();
}

void BQGameplayScene::showHeroAndPowers()
{
    if (_gui != nullptr) _gui->showHeroAndPowers();
}

void BQGameplayScene::hideHeroAndPowers()
{
    if (_gui != nullptr) _gui->hideHeroAndPowers();
}

void BQGameplayScene::addBossHealthBar(engine::Node* bar, bool show)
{
    if (_gui != nullptr) _gui->setHealthBarBoss(bar, show);
}

void BQGameplayScene::removeBossHealthBar(engine::Node* bar)
{
    if (_gui != nullptr) _gui->removeHealthBarBoss(bar);
}

void BQGameplayScene::setHeroPortrait(BQHeroPortrait* portrait)
{
    if (_gui != nullptr) _gui->setHeroPortrait(portrait);
}

void BQGameplayScene::lockHeroPortrait()
{
    if (_gui != nullptr) _gui->lockHeroPortrait();
}

void BQGameplayScene::unlockHeroPortrait(const Vec2& movePoint)
{
    if (_gui != nullptr) _gui->unlockHeroPortrait(movePoint);
}

int BQGameplayScene::getGold() const
{
    // The gold is kept by the interface layer, not by the scene. Before that layer exists the
    // amount reads as 0, and what addGold is given then is lost.
    return _gui != nullptr ? _gui->getGold() : 0;
}

void BQGameplayScene::addGold(int gold)
{
    if (_gui != nullptr) _gui->addGold(gold);
}

void BQGameplayScene::selectObject(BQGameObject* object)
{
    // Null is a valid argument and clears the selection, as deselectAll does.
    if (_gui != nullptr) _gui->selectObject(object);
}

void BQGameplayScene::hideQuickMenu()
{
    if (_ingameGUI != nullptr) _ingameGUI->hideQuickMenu();
}

void BQGameplayScene::hideQuickMenuItem(const std::string& keepKey)
{
    if (_ingameGUI != nullptr) _ingameGUI->hideQuickMenuItem(keepKey);
}

void BQGameplayScene::focusQuickMenuItem(int ringPosition)
{
    if (_ingameGUI != nullptr) _ingameGUI->focusQuickMenuItem(ringPosition);
}

BQGameObject* BQGameplayScene::getQuickMenuOwner() const
{
    // Null means that no owner is known, either because there is no menu or because the in-game
    // interface does not exist.
    return _ingameGUI != nullptr ? _ingameGUI->getQuickMenuOwner() : nullptr;
}

void BQGameplayScene::showRange(const Vec2& position, int range)
{
    // The range stays up until it is hidden; hideIndicators does that for the ranges together with
    // the markers.
    if (_ingameGUI != nullptr) _ingameGUI->showRange(position, range);
}

void BQGameplayScene::showRallyRange(const Vec2& position, int range)
{
    if (_ingameGUI != nullptr) _ingameGUI->showRallyRange(position, range);
}

void BQGameplayScene::showRangeOfKind(const Vec2& position, int range, const std::string& kind)
{
    if (_ingameGUI != nullptr) _ingameGUI->showSecondRange(position, range, kind);
}

// --- The camera ---

void BQGameplayScene::moveCameraTo(const Vec2& position, float duration)
{
    // Without a camera the move is dropped and not made up for later, so a script must not count
    // on it before the level is set up.
    if (_camera != nullptr) _camera->moveTo(position, duration);
}

void BQGameplayScene::moveCameraBy(const Vec2& offset, float duration)
{
    if (_camera != nullptr) _camera->moveBy(offset, duration);
}

void BQGameplayScene::zoomCameraTo(bool stopRunning, float scale, float duration)
{
    if (_camera != nullptr) _camera->zoomTo(stopRunning, scale, duration);
}

Vec2 BQGameplayScene::getCameraPosition() const
{
    // The fallback (0, 0) is also a possible camera position, so it does not show that the camera
    // is missing.
    return _camera != nullptr ? _camera->getPosition() : Vec2();
}

void BQGameplayScene::lockCamera()
{
    // The lock is held by the camera and not remembered by the scene: a call made before the
    // camera exists has no effect on the one created later.
    if (_camera != nullptr) _camera->disableTouches();
}

void BQGameplayScene::unlockCamera()
{
    if (_camera != nullptr) _camera->enableTouches();
}

void BQGameplayScene::setPanBounds(const engine::Rect& bounds)
{
    if (_camera != nullptr) _camera->setPanBounds(bounds);
}

// --- What level loading hands the scene ---

void BQGameplayScene::setBackgroundGradient(engine::LayerGradient* gradient)
{
    // Passing the current gradient again must change nothing. Without this test it would be
    // removed first, which could destroy it, and the same pointer would then be added back.
    if (gradient == _backgroundGradient) return;
    if (_backgroundGradient != nullptr) _backgroundGradient->removeFromParentAndCleanup(true);
    _backgroundGradient = gradient;
    // Order -1 draws the gradient behind the scene's children at 0 and above. The scene's child
    // list is what keeps it alive, as no extra reference is taken; passing null just removes the
    // old one.
    if (gradient != nullptr) addChild(gradient, -1);
}

void BQGameplayScene::refreshPowers()
{
    // The power controller is reached through the interface layer, and either may be absent, in
    // which case there are no powers to open.
    if (BQPowerController* powers = _gui != nullptr ? _gui->getPowerController() : nullptr) powers->openPowers();
}

void BQGameplayScene::notifyPowersOfWave(const std::string& powerKey)
{
    if (BQPowerController* powers = _gui != nullptr ? _gui->getPowerController() : nullptr) {
        // Opens only the power with the given key, where refreshPowers goes through the
        // controller's openPowers for all of them.
        powers->openPower(powerKey);
    }
}
