/*
 * Chooses a spawn point and has the gameplay scene create the unit there. In target mode
 * execAction asks getTargetPosition for a point beside an enemy and remembers the new unit until
 * its spawn-end event, when onSpawnEnd makes it block the fixed target. Without that mode or
 * without an enemy, the unit appears at a holder point and is not remembered, so it engages nobody
 * through this skill. The point (0, 0) is the sign for "no enemy" between the two methods.
 */
#include "game/skills/BQSkillTowerUnitSpawner.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/scene/Node.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"

using engine::Value;
using engine::Vec2;

BQSkillTowerUnitSpawner::~BQSkillTowerUnitSpawner()
{
    if (_spawnContainer != nullptr) _spawnContainer->release();
}

bool BQSkillTowerUnitSpawner::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkillTowerSimpleAnimation::init(owner, std::move(settings))) return false;
    // The setter's own retain, given back in the destructor, keeps this pointer valid even if the
    // owner lets go of its children first.
    setSpawnContainer(engine::Node::create());
    if (_spawnContainer != nullptr && _owner != nullptr) _owner->addChild(_spawnContainer);
    // Taken from the level settings as they stand at init; loadLevelData does not refresh it.
    _spawnOnTarget = BQUtils::getValue(_levelSettings, "spawn_on_target").asBool();
    return true;
}

void BQSkillTowerUnitSpawner::setSpawnContainer(engine::Node* container)
{
    if (container == _spawnContainer) return;
    if (container != nullptr) container->retain();
    if (_spawnContainer != nullptr) _spawnContainer->release();
    _spawnContainer = container;
}

void BQSkillTowerUnitSpawner::loadLevelData()
{
    BQSkillTowerSimpleAnimation::loadLevelData();
    // Written after the base call, so these per-level values replace whatever the base left under
    // the same keys.
    _levelSettings["unit_type"] = Value(BQUtils::getStringForLevel(_level, BQUtils::getValue(_settings, "unit_type")));
    _levelSettings["unit_type_block"] =
        Value(BQUtils::getIntForLevel(_level, BQUtils::getValue(_settings, "unit_type_block")));
}

bool BQSkillTowerUnitSpawner::isValidTarget(BQUnit* unit)
{
    if (!BQSkillTowerSimpleAnimation::isValidTarget(unit)) return false;
    if (unit->isInMelee() || !unit->canBeBlocked()) return false;
    BQTower* tower = getOwnerTower();
    // Without an owner tower the range is measured from the owner's own position.
    const Vec2 centre = tower != nullptr ? tower->getBasePosition() : _owner->getPosition();
    return BQUtils::isInRangeBand(unit->getFloorPosition(), centre, 0.0f, static_cast<float>(getRange()));
}

// More than a getter: it picks the fixed target, restarts the cooldown, registers the spawn
// listener and applies the modifier, so call it once per spawn.
Vec2 BQSkillTowerUnitSpawner::getTargetPosition()
{
    BQTarget* target = findTargets() ? getFixedTarget() : nullptr;
    BQUnit* enemy = target != nullptr ? target->getUnit() : nullptr;
    if (enemy == nullptr) {
        resetCooldown();
        return Vec2();
    }
    // With a "unit_type_block" of 20 and a block position of 15 the offset is 35: an enemy at
    // (300, 200) gets the unit at (335, 200), or at (265, 200) when it is flipped.
    int offset = BQUtils::getValue(_levelSettings, "unit_type_block").asInt() + enemy->getBlockXPosition();
    if (enemy->isFlippedX()) offset = -offset;

    // Registered on the first enemy found; while a listener is set, later spawns do not add a
    // second one.
    if (getEventListener() == nullptr && _spawnContainer != nullptr) {
        auto* listener = engine::EventListenerCustom::create(
            "bq_event_on_spawn_end", [this](engine::EventCustom* event) { onSpawnEnd(event); });
        _spawnContainer->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _spawnContainer);
        setEventListener(listener);
    }
    resetCooldown();
    BQModifierFactory::getInstance()->applyModifiers(enemy, BQUtils::getValue(_levelSettings, "modifier"), 1, false,
                                                     BQArmy::kNoSource);
    return target->getFloorPosition() + Vec2(static_cast<float>(offset), 0.0f);
}

void BQSkillTowerUnitSpawner::execAction()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return;
    const std::string type = BQUtils::getValue(_levelSettings, "unit_type").asString();
    const int walkDirection = BQUtils::getValue(_levelSettings, "walk_direction").asInt();
    const Vec2 point = _spawnOnTarget ? getTargetPosition() : Vec2();
    if (point != Vec2()) {
        _spawnedUnit = scene->spawnUnit(type, _owner->getArmyType(), point, true, walkDirection, "spawn", 1);
        return;
    }
    BQTower* tower = getOwnerTower();
    BQTarget* holderPoint = tower != nullptr ? tower->createTargetAtRandomHolderPoint() : nullptr;
    if (holderPoint == nullptr) {
        // A tower without holder points has nowhere to put the unit: try again after a full cooldown.
        engine::log("ERROR: BQSkillTowerUnitSpawner::execAction: \"%s\" has no holder point to spawn \"%s\" at",
                    _owner->getName().c_str(), type.c_str());
        resetCooldown();
        return;
    }
    scene->spawnUnit(type, _owner->getArmyType(), holderPoint->getFloorPosition(), true, walkDirection, "spawn", 1);
}

void BQSkillTowerUnitSpawner::onSpawnEnd(engine::EventCustom* event)
{
    // The event name is not tied to one unit, so the user data must match the remembered unit. The
    // null test comes first because an event carrying null would otherwise match an empty
    // _spawnedUnit.
    if (_spawnedUnit == nullptr || static_cast<BQUnit*>(event->getUserData()) != _spawnedUnit) return;
    BQTarget* target = getFixedTarget();
    if (target != nullptr && target->isAlive()) _spawnedUnit->startBlocking(target->getUnit());
    _spawnedUnit = nullptr;
}

void BQSkillTowerUnitSpawner::onObjectRemoved(BQGameObject* object)
{
    // Runs before the base call, while the fixed target can still be compared with the leaving
    // object. If the enemy leaves, the spawned unit is forgotten and will not try to block it; if
    // the unit itself leaves, no stale pointer remains.
    BQTarget* target = getFixedTarget();
    if (target != nullptr && target->getUnit() == object) _spawnedUnit = nullptr;
    if (_spawnedUnit == object) _spawnedUnit = nullptr;
    BQSkillTowerSimpleAnimation::onObjectRemoved(object);
}
