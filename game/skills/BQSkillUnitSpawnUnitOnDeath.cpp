/*
 * Offers other death skills the BQDeathPlace helpers and uses them itself to bring in units.
 * onDeath() takes a snapshot and schedules performAt(), which picks one of three variants: a unit
 * at the owner's position, a replacement that takes over from the owner, or several scattered
 * along the path. Only the replacement variant holds the death back; it ends when
 * onObjectRemoved() sees that unit leave. The others let the death go on and rely on runLater() to
 * outlive the body.
 */
#include "engine/scene/ActionInterval.h"
#include "game/skills/BQSkillUnitSpawnUnitOnDeath.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

#include <memory>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Seconds between scattered units: three of them come after 0, 0.25 and 0.5 seconds.
constexpr float kScatterStep = 0.25f;

} // namespace

BQDeathPlace BQDeathPlace::of(BQGameObject* owner)
{
    BQDeathPlace place;
    // A null owner gives a place of default values, and an owner that is no unit leaves both path
    // nodes at their defaults. That is why performAt() checks a node before using it.
    if (owner == nullptr) return place;
    place.army = owner->getArmyType();
    place.position = owner->getEffectivePosition();
    place.floorPosition = owner->getFloorPosition();
    place.flipped = owner->isFlippedX();
    if (auto* unit = dynamic_cast<BQUnit*>(owner)) {
        place.pathNode = unit->getDataPath(true, 0);
        place.ownPathNode = unit->getDataPath(false, 0);
    }
    return place;
}

void BQDeathPlace::runLater(BQSkill* skill, BQGameObject* owner, const std::function<void()>& call, float seconds)
{
    // Without a gameplay scene the call is dropped, not run at once.
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // The owner's own nodes go with a body removed at once: the scene keeps the work, and the work keeps
    // what it names.
    skill->retain();
    // The deleter pairs the retain above with one release. Copies of the callback share this
    // pointer, so the release comes when the last copy goes, whether the call ran or its action
    // was destroyed first.
    std::shared_ptr<BQSkill> heldSkill(skill, [](BQSkill* held) { held->release(); });
    std::shared_ptr<BQGameObject> heldOwner;
    if (owner != nullptr) {
        owner->retain();
        heldOwner.reset(owner, [](BQGameObject* held) { held->release(); });
    }
    scene->runAction(BQUtils::delayedCallback([heldSkill, heldOwner, call] { call(); }, seconds));
}

bqDataPath BQDeathPlace::scatter(bqDataPath node, int minOffset, int maxOffset)
{
    node.subPathIndex = BQUtils::randomInt(0, 2);
    // With offsets 5 and 7 the node moves 5 to 7 steps forwards or back, so units do not pile up
    // on the place of the death itself. Without a scene only the sub-path changes.
    const int steps = BQUtils::randomInt(minOffset, maxOffset) * BQUtils::randomSign();
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->advancePathNode(node, steps);
    return node;
}

void BQDeathPlace::removeOwner(BQGameObject* owner)
{
    // The cast also covers a null owner; an owner that is no unit is left in place.
    if (auto* unit = dynamic_cast<BQUnit*>(owner)) unit->removeUnit(false);
}

bool BQSkillUnitSpawnUnitOnDeath::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _hasRespawn = BQUtils::getValue(_settings, "has_respawn").asBool();
    _spawnSound = BQUtils::getValue(_settings, "spawn_sound").asValueMap();
    return true;
}

void BQSkillUnitSpawnUnitOnDeath::loadLevelData()
{
    BQSkill::loadLevelData();
    if (BQUtils::hasValue(_settings, "quantity")) {
        _quantity = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "quantity"));
    }
    // Read again at each level load, so a higher level can bring in a different unit.
    _unitKey = BQUtils::getStringForLevel(_level, BQUtils::getValue(_levelSettings, "unit"));
}

bool BQSkillUnitSpawnUnitOnDeath::onDeath(bool /*byAttack*/)
{
    // Returning true here leaves the death as it would be without the skill; the roll comes last,
    // so it is made only when the skill could act.
    if (_level <= 0 || _owner == nullptr || !rollChance()) return true;
    const BQDeathPlace place = BQDeathPlace::of(_owner);
    BQGameObject* owner = _owner;
    const float delay = BQUtils::getValue(_settings, "action_time").asFloat();
    if (_hasRespawn) {
        // The owner stays in the level, held dead: the stand-in's work may run on its own node.
        _owner->getScheduleNode()->runAction(
            BQUtils::delayedCallback(bindCallback([this, place, owner] { performAt(place, owner); }), delay));
    } else {
        BQDeathPlace::runLater(this, owner, [this, place, owner] { performAt(place, owner); }, delay);
    }
    // Heard at the death itself, not after "action_time".
    playSounds(_spawnSound);
    if (!_hasRespawn) return true;
    _owner->setVisible(false);
    // With this setting the flag goes up at once; without it the owner waits until
    // onObjectRemoved() raises it when the replacement leaves.
    if (BQUtils::getValue(_settings, "allow_respawn_cooldown").asBool() && _ownerUnit != nullptr) {
        _ownerUnit->setDeathAnimationDone(true);
    }
    return false;
}

void BQSkillUnitSpawnUnitOnDeath::execAction()
{
    performAt(BQDeathPlace::of(_owner), _owner);
}

void BQSkillUnitSpawnUnitOnDeath::performAt(const BQDeathPlace& place, BQGameObject* owner)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const bool destroy = BQUtils::getValue(_settings, "destroy_me").asBool();
    // Tested before the replacement variant, so "use_unit_position" wins when both are set.
    if (BQUtils::getValue(_settings, "use_unit_position").asBool()) {
        const Value& walkType = BQUtils::getValue(_settings, "walk_type");
        BQUnit* unit = nullptr;
        // No "walk_type" puts the unit on the exact spot. A value of 1 with a valid node starts it
        // on the owner's own sub-path. Otherwise the pointer stays null and nothing is spawned.
        if (walkType.getType() == Value::Type::NONE) {
            unit = scene->spawnUnit(_unitKey, place.army, place.position, true, 0, "spawn", 1);
        } else if (walkType.asInt() == 1 && BQUtils::isValidPathNode(place.ownPathNode)) {
            _deathPathNode = place.ownPathNode;
            unit = scene->spawnUnitOnPath(BQPathSpawn(_unitKey, _deathPathNode.pathIndex, _deathPathNode.subPathIndex,
                    _deathPathNode.nodeIndex).inArmy(place.army));
        }
        if (unit != nullptr) BQSkillTrace::recordOn(this, "spawn", unit);
        if (_owner != nullptr) grantExperience();
    } else if (_hasRespawn) {
        spawnReplacement(place);
    } else {
        _deathPathNode = place.pathNode;
        // An invalid node ends the action here, with no units, no experience and no removal.
        if (!BQUtils::isValidPathNode(_deathPathNode)) return;
        for (int i = 0; i < _quantity; ++i) {
            const bool last = i == _quantity - 1;
            // The removal shares the callback of the last unit, so the owner stays until that unit
            // has been spawned.
            BQDeathPlace::runLater(this, owner, [this, place, owner, last, destroy] {
                spawnScatteredUnit(place);
                if (last && destroy) BQDeathPlace::removeOwner(owner);
            }, kScatterStep * static_cast<float>(i));
            if (_owner != nullptr) grantExperience();
        }
        // With units to come the owner goes after the last of them.
        if (_quantity > 0) return;
    }
    // Reached by the two single-unit variants, and by the scattered one when its quantity is 0 or
    // less.
    if (destroy) BQDeathPlace::removeOwner(owner);
}

void BQSkillUnitSpawnUnitOnDeath::spawnScatteredUnit(const BQDeathPlace& place)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const bqDataPath node = BQDeathPlace::scatter(_deathPathNode, 5, 7);
    const Vec2 at = scene->getPathNodePosition(node.pathIndex, node.subPathIndex, node.nodeIndex);
    BQUnit* unit = scene->spawnUnit(_unitKey, place.army, at, true, 0, "spawn", 1);
    if (unit != nullptr) BQSkillTrace::recordOn(this, "spawn", unit);
}

void BQSkillUnitSpawnUnitOnDeath::spawnReplacement(const BQDeathPlace& place)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _ownerUnit == nullptr || _owner == nullptr) return;
    BQUnit* unit = scene->spawnUnit(_unitKey, place.army, place.position, true, 0, "spawn", 1);
    if (unit == nullptr) return;
    // Kept so that onObjectRemoved() can tell this unit from other objects.
    _replacementUnit = unit;
    // The new unit takes over the owner's destination, facing and rally point, so it carries on
    // where the owner stopped.
    unit->setDestination(_ownerUnit->getDestination());
    unit->flipX(_ownerUnit->isFlippedX());
    unit->setFacing(_ownerUnit->getFacing());
    unit->setMoveTarget(_ownerUnit->getRallyPoint());
    BQTower* tower = _ownerUnit->getTower();
    unit->setTower(tower);
    // The tower counts the replacement among its soldiers until onObjectRemoved() takes it off
    // again.
    if (tower != nullptr) tower->addSoldier(unit);
    _ownerUnit->onDeselected();
    BQSkillTrace::recordOn(this, "stand in", unit);
    grantExperience();
}

void BQSkillUnitSpawnUnitOnDeath::onObjectRemoved(BQGameObject* object)
{
    BQSkill::onObjectRemoved(object);
    // Compares pointers only, so the removal of another object, or a call before the replacement
    // exists, changes nothing.
    if (!_hasRespawn || object == nullptr || object != _replacementUnit || _ownerUnit == nullptr) return;
    BQTower* tower = _ownerUnit->getTower();
    // A tower that is itself removed gets nothing back, and the owner's flag stays as it is.
    if (tower != nullptr && tower->isRemoved()) return;
    if (tower != nullptr) tower->removeSoldier(_replacementUnit);
    _ownerUnit->setDeathAnimationDone(true);
    // Cleared so that a second notice about the same unit does nothing.
    _replacementUnit = nullptr;
}
