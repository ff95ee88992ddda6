/*
 * Walks the owner into a house of its own army and replaces it with another unit that comes out at
 * the door. canExecute picks a tower, start reads the door points and marks the tower as taken,
 * and updateCustom moves through the states kToDoor, kToInside and kInside. A delayed call then
 * runs swap, which creates the new unit and removes the walker. finish undoes the walker's changes
 * and frees the tower when no swap took place. The "has_unit" flag lives in the tower's settings,
 * so all walkers looking for a house see it.
 */
#include "game/skills/BQSkillUnitFindSwapTower.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const char* const kChangeHouse = "change_house";

Vec2 offsetPoint(const ValueMap& settings, const char* key)
{
    // A missing or malformed offset becomes (0, 0), which puts the point on the base position it
    // is added to.
    const Value& offset = BQUtils::getValue(settings, key);
    return offset.getType() == Value::Type::MAP ? BQUtils::getVec2(offset.asValueMap()) : Vec2();
}

} // namespace

BQSkillUnitFindSwapTower::~BQSkillUnitFindSwapTower()
{
    // Balances the retain in setTower if the skill dies while still holding a house.
    if (_tower != nullptr) _tower->release();
}

bool BQSkillUnitFindSwapTower::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    // The walk inside goes on once the walker is out of play.
    _runsWhileOwnerDisabled = true;
    _state = kIdle;
    setTower(nullptr);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const bool anyHouse =
        scene != nullptr &&
        !scene->findTowers(_owner->getArmyType(), 1, false, [this](BQTower* tower) { return isPlainTowerObject(tower); })
             .empty();
    // Looked up once at init with the base test alone, because occupancy, path and distance change
    // during play and are left to canExecute.
    if (!anyHouse) setDummy(true);
    return true;
}

void BQSkillUnitFindSwapTower::setTower(BQTower* tower)
{
    // Retaining before releasing keeps the tower alive when the same one is set again.
    if (tower != nullptr) tower->retain();
    if (_tower != nullptr) _tower->release();
    _tower = tower;
}

bool BQSkillUnitFindSwapTower::towerInPlay() const
{
    // The reference keeps the object in memory, not in the level, so a sold or removed tower has
    // to be recognised here.
    return _tower != nullptr && !_tower->isRemoved() && _tower->getParent() != nullptr && _tower->isOperational();
}

void BQSkillUnitFindSwapTower::setTowerHasUnit(bool hasUnit)
{
    // Works on the current _tower, so it must run before setTower(nullptr) or the flag would stay
    // set on the old house.
    if (_tower != nullptr) _tower->editSettings()["has_unit"] = Value(hasUnit);
}

bool BQSkillUnitFindSwapTower::isPlainTowerObject(BQGameObject* object)
{
    // Calls the base version by name, so the stricter override below is not used.
    return BQSkill::isValidTargetObject(object);
}

bool BQSkillUnitFindSwapTower::isValidTargetObject(BQGameObject* object)
{
    if (_ownerUnit == nullptr || !BQSkill::isValidTargetObject(object)) return false;
    const ValueMap& settings = object->getSettings();
    if (BQUtils::getValue(settings, "has_unit").asBool()) return false;
    // A house without its door settings would take the walker nowhere: it walks on.
    if (object->getSkill(kChangeHouse) == nullptr) return false;
    bool servesPath = false;
    for (const Value& entry : BQUtils::getValue(settings, "check_path").asValueVector()) {
        if (entry.getType() != Value::Type::MAP) continue;
        const ValueMap& check = entry.asValueMap();
        if (!BQUtils::hasValue(check, "path")) continue;
        if (check.at("path").asInt() != _ownerUnit->getPathIndex()) continue;
        // "node_limit" is the last node from which the house may be entered: with 30, a walker at
        // node 30 passes and one at 31 does not. Without it any node on the path will do.
        if (BQUtils::hasValue(check, "node_limit") && check.at("node_limit").asInt() < _ownerUnit->getNodeIndex()) continue;
        servesPath = true;
        break;
    }
    if (!servesPath) return false;
    // The distance is tested last, after the house is known to be free and to serve the walker's
    // path.
    return BQUtils::isInRangeBand(object->getPosition(), _owner->getPosition(), 0.0f,
                                  static_cast<float>(BQUtils::getValue(_settings, "range").asInt()));
}

bool BQSkillUnitFindSwapTower::canExecute()
{
    if (!BQSkill::canExecute() || _ownerUnit == nullptr) return false;
    if (_ownerUnit->isInMelee() || !_ownerUnit->isEnabled()) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return false;
    const engine::Vector<BQTower*> found = scene->findTowers(
        _owner->getArmyType(), 1, false, [this](BQTower* tower) { return isValidTargetObject(tower); });
    if (found.empty()) return false;
    // Retained from here on, so start can rely on the pointer even if the tower leaves the level
    // in between.
    setTower(found.front());
    return true;
}

const ValueMap& BQSkillUnitFindSwapTower::changeHouseSettings() const
{
    // A static empty map, so that a reference can be returned when there is no house and lookups
    // just find nothing.
    static const ValueMap kNone;
    BQSkill* house = _tower != nullptr ? _tower->getSkill(kChangeHouse) : nullptr;
    return house != nullptr ? house->getSettings() : kNone;
}

void BQSkillUnitFindSwapTower::start()
{
    BQSkill::start();
    if (_ownerUnit == nullptr) return;
    // The house was chosen earlier, in canExecute, and may have left play since then.
    if (!towerInPlay() || _tower->getSkill(kChangeHouse) == nullptr) {
        finish();
        return;
    }
    const ValueMap& house = changeHouseSettings();
    const Vec2 base = _tower->getEffectivePosition();
    // The three door points are fixed now, relative to the tower, and are not read again during
    // the walk.
    _doorIn = base + offsetPoint(house, "door_in_position");
    _inside = base + offsetPoint(house, "in_position");
    _doorOut = base + offsetPoint(house, "door_out_position");
    _changeDelay = BQUtils::getValue(house, "change_delay").asFloat();
    _state = kToDoor;
    _walkTarget = _doorIn;
    _ownerUnit->stopMovement();
    _ownerUnit->faceTowards(_walkTarget, true);
    // Lifted again by finish; after a swap the walker is removed, so nothing needs lifting.
    _ownerUnit->setModifierImmune(true);
    // Claims the house at the start of the walk rather than on arrival, so a second walker does
    // not choose it meanwhile.
    setTowerHasUnit(true);
    BQSkillTrace::recordOn(this, "to house", _tower);
}

void BQSkillUnitFindSwapTower::updateCustom()
{
    if (_ownerUnit == nullptr || _state == kIdle) return;
    if (!towerInPlay()) {
        // The house left the level: the walker goes on as it was.
        BQSkillTrace::record(this, "house gone");
        // Also cancels a swap already scheduled on the owner when the house disappears during the
        // wait.
        _owner->stopAllActions();
        finish();
        return;
    }
    // Nothing to move while inside; the delayed swap takes over.
    if (_state == kInside) return;
    _owner->moveTowards(_walkTarget, 0.0f);
    if (!_owner->hasArrived(_walkTarget)) return;
    if (_ownerUnit->getWalkType() == BQUnit::kFreeWalker) {
        const Vec2 next = _ownerUnit->popRouteWaypoint();
        // A free walker may have bends on its route to the door. Each arrival takes the next one,
        // and a zero vector means none are left, so only then does the state advance.
        if (!(next == Vec2())) {
            _walkTarget = next;
            _ownerUnit->faceTowards(_walkTarget, true);
            return;
        }
    }
    if (_state == kToDoor) {
        _state = kToInside;
        _walkTarget = _inside;
        // Out of play from the door onwards. Updates go on thanks to _runsWhileOwnerDisabled, and
        // _ownerDisabled tells finish to enable the walker again.
        _ownerUnit->setEnabled(false);
        _ownerDisabled = true;
        return;
    }
    _state = kInside;
    _owner->removeAllModifiers();
    BQSkillTrace::recordOn(this, "inside", _tower);
    // Runs on the owner, so stopping the owner's actions also stops the swap.
    _owner->runAction(BQUtils::delayedCallback(bindCallback([this] { swap(); }), _changeDelay));
    playTowerAnimation(true);
    const Value& fx = BQUtils::getValue(changeHouseSettings(), "fx");
    if (fx.getType() != Value::Type::MAP) return;
    const ValueMap& fxSettings = fx.asValueMap();
    BQCommonObject* effect = BQCommonObjectFactory::getInstance()->create(fxSettings, offsetPoint(fxSettings, "offset"),
                                                                          nullptr, nullptr);
    if (effect != nullptr) _tower->addChild(effect, BQUtils::getInt(fxSettings, "z", 0));
}

void BQSkillUnitFindSwapTower::playTowerAnimation(bool inside)
{
    const std::string name = BQUtils::getValue(changeHouseSettings(), "tower_anim").asString();
    if (name.empty() || _tower == nullptr) return;
    _tower->stopAllActions();
    if (!inside) {
        _tower->playIdleAnimation();
        return;
    }
    // Loops until the call with false stops it and goes back to the idle animation.
    if (engine::ActionInterval* animate = _tower->createAnimate(name)) {
        _tower->runAction(engine::RepeatForever::create(animate));
    }
}

std::string BQSkillUnitFindSwapTower::drawSwapType() const
{
    const Value& type = BQUtils::getValue(_settings, "swap_type");
    if (type.getType() != Value::Type::VECTOR) return type.asString();
    const engine::ValueVector& names = type.asValueVector();
    if (names.empty()) return std::string();
    // Each name is equally likely: with three names the draw is 0 to 2. The empty list was handled
    // above, as its upper bound would be -1.
    return names[static_cast<std::size_t>(BQUtils::randomInt(0, static_cast<int>(names.size()) - 1))].asString();
}

bool BQSkillUnitFindSwapTower::chooseSwapPath(int oldPathIndex, int& path, int& node) const
{
    const ValueMap& house = changeHouseSettings();
    const ValueMap* entry = nullptr;
    const Value& forced = BQUtils::getValue(house, "force_path");
    // "force_path" applies to every walker and wins over "swap_path", which is looked up by the
    // old path index written as text, such as "2".
    if (forced.getType() == Value::Type::MAP) {
        entry = &forced.asValueMap();
    } else {
        const Value& byPath = BQUtils::getValue(house, "swap_path");
        if (byPath.getType() == Value::Type::MAP) {
            const Value& found = BQUtils::getValue(byPath.asValueMap(), std::to_string(oldPathIndex));
            if (found.getType() == Value::Type::MAP) entry = &found.asValueMap();
        }
    }
    // Both keys are needed. On false, path and node are left untouched and the new unit simply
    // stays at the door.
    if (entry == nullptr || !BQUtils::hasValue(*entry, "path") || !BQUtils::hasValue(*entry, "node")) return false;
    path = entry->at("path").asInt();
    node = entry->at("node").asInt();
    return true;
}

BQUnit* BQSkillUnitFindSwapTower::swap()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Only a walker waiting inside can be swapped, so a late call after finish does nothing.
    if (_ownerUnit == nullptr || scene == nullptr || _state != kInside) return nullptr;
    if (!towerInPlay()) {
        finish();
        return nullptr;
    }
    // The walker's removal lets go of this skill before the swap is through.
    retain();
    BQUnit* walker = _ownerUnit;
    // Read before the swap, since the new unit's route is chosen by the path the walker came from.
    const int oldPath = walker->getPathIndex();
    BQUnit* next = walker->swapUnit(drawSwapType(), nullptr, false, false);
    if (next == nullptr) {
        // No unit was created, so finish puts the walker back in play and frees the house.
        finish();
        release();
        return nullptr;
    }
    next->setPosition(_doorOut);
    // A unit spawned off the path has to find its own way back and may first play its entry skill;
    // otherwise it is placed on a path node.
    if (BQUtils::getValue(changeHouseSettings(), "spawn_away_from_path").asBool()) {
        next->setReturnToPathPending(true);
        if (BQSkill* entry = next->getSpawnEntrySkill()) next->startOrQueueSkill(entry);
    } else {
        int path = 0;
        int node = 0;
        if (chooseSwapPath(oldPath, path, node)) {
            // The sub-path is drawn from 0 to 2, while path and node come from the house.
            next->setPositionwithData(bqDataPath{path, BQUtils::randomInt(0, 2), node});
            next->updatePathMarginFlag();
            next->planNextMove();
        }
    }
    next->setEnabled(true);
    // The house is freed and its animation reset while _tower still points to it;
    // setTower(nullptr) below ends that.
    setTowerHasUnit(false);
    scene->addEntity(next);
    playTowerAnimation(false);
    BQSkillTrace::recordOn(this, "swapped", next);
    // The swap is through: the walker's removal must not finish it again.
    _state = kIdle;
    setTower(nullptr);
    // Taken off the walker first, so that finish, which would enable the walker again, is not
    // reached through its current skill.
    walker->setCurrentSkill(nullptr);
    walker->setRemoved(true);
    walker->removeUnit(false);
    release();
    return next;
}

void BQSkillUnitFindSwapTower::finish()
{
    _state = kIdle;
    // The flag is cleared before the tower is let go. Repeated calls are harmless here, since
    // without a tower the flag step does nothing.
    setTowerHasUnit(false);
    setTower(nullptr);
    if (_ownerUnit != nullptr) {
        _ownerUnit->setModifierImmune(false);
        // Taken out of play on the way in: a swap that did not happen leaves it in play again.
        if (_ownerDisabled) _ownerUnit->setEnabled(true);
    }
    _ownerDisabled = false;
    // The cleanup above runs in any case, but the base finish only while the owner is still
    // running this skill.
    if (_owner != nullptr && _owner->getCurrentSkill() == this) BQSkill::finish();
}

void BQSkillUnitFindSwapTower::onCanceled()
{
    finish();
}

bool BQSkillUnitFindSwapTower::tryAbort()
{
    finish();
    return true;
}

bool BQSkillUnitFindSwapTower::onDeath(bool /*byAttack*/)
{
    // A walker dying on the way must free its house, or no other could use it. The walker itself
    // is not enabled again, unlike in finish.
    if (_state != kIdle) {
        setTowerHasUnit(false);
        setTower(nullptr);
        _state = kIdle;
    }
    return true;
}
