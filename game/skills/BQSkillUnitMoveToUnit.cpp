/*
 * Looks for a target along the path ahead and carries the owner to it on a parabola that is
 * advanced by updateCustom, not by an engine action. canExecute leaves the target and
 * _searchCenter behind, start plays the jump-in, takeOff fills _flight, and updateCustom moves it
 * on until land places the owner and deals out effects and modifiers. Landing and cancelling both
 * end in finish, which undoes what start did to the owner. _flight.flying marks the stretch
 * between takeOff and land.
 */
#include "game/skills/BQSkillUnitMoveToUnit.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::Vec2;

BQSkillUnitMoveToUnit::~BQSkillUnitMoveToUnit()
{
    // A copy left behind by an owner that went mid-flight.
    if (_flight.shadowCopy != nullptr) _flight.shadowCopy->removeFromParentAndCleanup(true);
}

bool BQSkillUnitMoveToUnit::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    // The flight goes on while the owner is out of play.
    _runsWhileOwnerDisabled = true;
    // The height that land and onCanceled give back, taken once before any leap can change it.
    _flight.baseHeight = owner->getHeight();
    return true;
}

bool BQSkillUnitMoveToUnit::canExecute()
{
    // start disables the owner, so this test also keeps a second leap from beginning during the
    // first.
    if (_ownerUnit == nullptr || !_owner->isEnabled()) return false;
    if (!BQSkill::canExecute() || _ownerUnit->isInMelee()) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return false;
    bqDataPath position = _ownerUnit->getDataPath(true, 0);
    // An offset of 5 moves 5 nodes up for walk direction 0 and 5 nodes down for any other.
    const int sign = _ownerUnit->getWalkDirection() != 0 ? -1 : 1;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    for (const Value& offset : BQUtils::getValue(_settings, "range_center_offset_nodes").asValueVector()) {
        // The node itself is moved, so the offsets add up: a list of 5, 5, 5 searches around the
        // nodes 5, 10 and 15 away from the owner.
        scene->advancePathNode(position, sign * offset.asInt());
        // isValidTarget measures from this centre, so it has to be set before the searches below.
        _searchCenter = scene->getPathNodePosition(position.pathIndex, position.subPathIndex, position.nodeIndex);
        if (_isCrowdsTarget) {
            BQTarget* found = scene->findCrowdsOfUnits(army, _crowdMinTargets, true, _isValidTargetFunction,
                                                       _isInRangeFunction, _findRandom);
            setFixedTarget(found);
            if (found != nullptr) return true;
        } else {
            const engine::Vector<BQTarget*> found = scene->findUnits(army, _maxTargets, _searchType, _isValidTargetFunction);
            // The empty test matters when _minTargets is 0: the count alone would pass and front()
            // would be called on an empty list.
            const bool enough = static_cast<int>(found.size()) >= _minTargets && !found.empty();
            setFixedTarget(enough ? found.front() : nullptr);
            if (enough) return true;
        }
    }
    // No offset gave a target: the cooldown is set again, which puts off the next walk through all
    // the offsets.
    _remainingCooldown = _cooldownWait;
    return false;
}

bool BQSkillUnitMoveToUnit::isValidTarget(BQUnit* unit)
{
    return BQSkill::isValidTarget(unit) &&
           BQUtils::isInRangeBand(unit->getPosition(), _searchCenter, 0.0f, static_cast<float>(getRange()));
}

void BQSkillUnitMoveToUnit::start()
{
    if (_ownerUnit == nullptr) return;
    BQSkill::start();
    _owner->runAction(engine::Sequence::create(createOwnerAnimate("jumpIn"),
                                               engine::CallFunc::create(bindCallback([this] { takeOff(); })), nullptr));
    if (_fixedTarget != nullptr) _ownerUnit->faceTowards(_fixedTarget->getFloorPosition(), false);
    // Out of play until finish enables it again; _runsWhileOwnerDisabled, set in init, keeps the
    // flight moving meanwhile.
    _owner->setEnabled(false);
    _ownerUnit->setReturnToPathPending(true);
    _owner->removeAllModifiers();
}

void BQSkillUnitMoveToUnit::takeOff()
{
    _flight.createShadowCopy(_ownerUnit);
    _flight.flying = true;
    _owner->runAction(createOwnerAnimate("loop"));
    // By now the shadow copy exists, flying is set and the loop animation runs, so a lost target
    // goes through onCanceled, which clears all three and finishes the cast.
    if (_fixedTarget == nullptr) {
        onCanceled();
        BQUtils::recordError("ERROR: chaser has null target", 9);
        return;
    }
    const Vec2 aim = _isCrowdsTarget ? _fixedTarget->getAveragePosition() : _fixedTarget->getFloorPosition();
    const Vec2 position = _owner->getPosition();
    const Vec2 d = aim - position;
    const float offset = static_cast<float>(BQUtils::getInt(_settings, "offset_from_destination", 0));
    // Stops short of the aim by the offset: from (0, 0) to an aim at (300, 400) the length is 500,
    // and an offset of 50 leaves 450 along (0.6, 0.8), which lands at (270, 360). The offset has
    // to be smaller than the distance, or the point falls behind the owner.
    const Vec2 landing = position + d.getNormalized() * (d.length() - offset);
    const engine::ValueMap& parabole = BQUtils::getValue(_settings, "parabole").asValueMap();
    // The flight values are read anew for each leap, and a missing one counts as 0.
    _flight.g = static_cast<float>(BQUtils::getInt(parabole, "g", 0));
    _flight.step = static_cast<float>(BQUtils::getInt(parabole, "step", 0));
    _flight.acceleration = static_cast<float>(BQUtils::getInt(parabole, "acceleration", 0));
    _flight.t0Condition = static_cast<float>(BQUtils::getInt(parabole, "t0_condition", 0));
    _flight.setUp(_owner, landing, static_cast<float>(BQUtils::getInt(parabole, "t0", 0)),
                  static_cast<float>(BQUtils::getInt(parabole, "t1", 0)));
    BQSkillTrace::recordOn(this, "leap", _fixedTarget->getUnit());
}

void BQSkillUnitMoveToUnit::updateCustom()
{
    if (!_flight.flying || _owner == nullptr) return;
    if (_flight.advance(_owner, _deltaTime)) land();
}

void BQSkillUnitMoveToUnit::land()
{
    // Set to the exact landing point, since the last step need not end on it; the effects and the
    // modifier range below are measured from here.
    _owner->setPosition(_flight.landing);
    _owner->setHeight(_flight.baseHeight);
    _flight.removeShadowCopy(_ownerUnit);
    // Cleared before "jumpOut" plays, or the next update would advance the flight and land again.
    _flight.flying = false;
    _ownerUnit->stopAnimations();
    BQSkillTrace::record(this, "land");
    // finish waits for the animation, while the effects and modifiers below are dealt out at once,
    // with the owner still out of play.
    _owner->runAction(engine::Sequence::create(createOwnerAnimate("jumpOut"),
                                               engine::CallFunc::create(bindCallback([this] { finish(); })), nullptr));
    const Value& fx = BQUtils::getValue(_settings, "fx");
    if (fx.getType() == Value::Type::VECTOR) {
        for (const Value& entry : fx.asValueVector()) {
            if (entry.getType() == Value::Type::MAP) {
                BQUtils::spawnCommonObject(entry.asValueMap(), _level, _owner->getPosition(), false);
            }
        }
    }
    const Value& modifiers = BQUtils::getValue(_settings, "modifiers");
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (modifiers.getType() == Value::Type::NONE || scene == nullptr) return;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    const Vec2 centre = _owner->getPosition();
    const float minRange = static_cast<float>(BQUtils::getInt(_settings, "modifier_min_range", 0));
    const float maxRange = static_cast<float>(BQUtils::getInt(_settings, "modifier_range", 0));
    // The callback holds the locals by reference, so it must be run before this method returns. It
    // gives false for a unit passed over and true for one that got the modifiers.
    scene->findUnitsAndRunMethod(
        army, BQUtils::getInt(_settings, "max_modifier_targets", 0),
        [&](BQUnit* unit) {
            if (!unit->isEnabled() || unit->isDead() || unit->isFlying() || !unit->acceptsModifiers(modifiers) ||
                !BQUtils::isInRangeBand(unit->getPosition(), centre, minRange, maxRange)) {
                return false;
            }
            BQModifierFactory::getInstance()->applyModifiers(unit, modifiers, 1, false, BQArmy::kNoSource);
            return true;
        },
        nullptr);
}

void BQSkillUnitMoveToUnit::finish()
{
    if (_ownerUnit == nullptr) return;
    // Enabled before being sent back to its path, which also ends the state begun in start.
    _owner->setEnabled(true);
    _ownerUnit->returnToPath(25, 0, false, 50, false, false);
    BQSkill::finish();
}

void BQSkillUnitMoveToUnit::onCanceled()
{
    if (_ownerUnit == nullptr) return;
    _flight.flying = false;
    _ownerUnit->stopAnimations();
    _owner->setHeight(_flight.baseHeight);
    _flight.removeShadowCopy(_ownerUnit);
    // Goes straight to finish: a cancelled leap plays no "jumpOut", leaves the owner where it is,
    // and applies no effects or modifiers.
    finish();
}
