/*
 * A move order becomes a start animation, a stepped walk and an end animation, with _state telling
 * which of them runs. doMovement() enters the cycle, the start animation's callback enters
 * walkLoop(), updateCustom() steps the owner until it arrives, and the end animation's callback
 * calls finish(). The speed factor is multiplied on entry and divided on the way out by finish()
 * or onCanceled(), and the idle checks keep the two balanced.
 */
#include "game/skills/BQSKillUnitSpecialWalk.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQHealthBar.h"
#include "game/entities/BQUnit.h"

using engine::Vec2;

bool BQSKillUnitSpecialWalk::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    if (_ownerUnit != nullptr) _ownerUnit->setMovementSkill(this);
    _minDistance = BQUtils::getInt(_settings, "min_distance", 0);
    _state = kIdle;
    return true;
}

float BQSKillUnitSpecialWalk::speedMultiplier() const
{
    const float multiplier = BQUtils::getFloat(_settings, "speed_multiplier", 1.0f);
    // A zero multiplier could never be divided out again.
    return multiplier > 0.0f ? multiplier : 1.0f;
}

void BQSKillUnitSpecialWalk::aimAt(const Vec2& point)
{
    _destination = point;
    _ownerUnit->setDestination(point);
    _ownerUnit->setFacing(BQUnit::kFacingNone);
    _ownerUnit->faceTowards(point, false);
}

bool BQSKillUnitSpecialWalk::doMovement(const Vec2& point)
{
    if (_ownerUnit == nullptr || _level == 0) return false;
    const int walkType = _ownerUnit->getWalkType();
    if (walkType != BQUnit::kRallyWalker && walkType != BQUnit::kFreeWalker) return false;
    // The distance is measured to the rally point and not to the ordered point: with a
    // "min_distance" of 100, a rally point 80 away leaves the order to others.
    if (_owner->getPosition().distance(_ownerUnit->getRallyPoint()) < static_cast<float>(_minDistance)) return false;
    const bool underWay = _state != kIdle;
    start();
    _ownerUnit->stopFighting();
    aimAt(point);
    // A walk under way already has its speed changed, so it must return here: with a multiplier of
    // 2, a second pass would make the owner 4 times as fast, while the end divides by 2 once.
    if (underWay) {
        // The start stopped the owner's actions: the walk goes on from its loop.
        walkLoop();
        return true;
    }
    _owner->setSpeedFactor(_owner->getSpeedFactor() * speedMultiplier());
    _owner->removeAllModifiers();
    if (BQHealthBar* bar = _ownerUnit->getLifeBar()) bar->hide();
    if (BQGameObject* shadow = _ownerUnit->getShadow()) shadow->setVisible(false);
    _state = kStarting;
    _owner->stopAllActions();
    // A missing animation comes back as a delay of no length, so the sequence still reaches
    // walkLoop().
    _owner->runAction(engine::Sequence::create(createOwnerAnimate(BQUtils::getValue(_settings, "animation_start").asString()),
                                               engine::CallFunc::create(bindCallback([this] { walkLoop(); })), nullptr));
    return true;
}

void BQSKillUnitSpecialWalk::walkLoop()
{
    _state = kWalking;
    _owner->stopAllActions();
    auto* walk = dynamic_cast<engine::ActionInterval*>(
        createOwnerAnimate(BQUtils::getValue(_settings, "animation_walk").asString()));
    if (walk != nullptr) _owner->runAction(engine::RepeatForever::create(walk));
}

void BQSKillUnitSpecialWalk::updateCustom()
{
    // The owner moves only in the walking state; the start and end animations play on the spot.
    if (_state != kWalking || _ownerUnit == nullptr) return;
    _owner->moveTowards(_destination, 0.0f);
    if (!_owner->hasArrived(_destination)) return;
    if (_ownerUnit->getWalkType() == BQUnit::kFreeWalker) {
        const Vec2 waypoint = _ownerUnit->popRouteWaypoint();
        // A zero vector means that no waypoint is left and lets the walk end; a real one only
        // changes the aim, so the looping animation goes on unbroken.
        if (!(waypoint == Vec2())) {
            aimAt(waypoint);
            return;
        }
    }
    _state = kEnding;
    _owner->stopAllActions();
    _owner->runAction(engine::Sequence::create(createOwnerAnimate(BQUtils::getValue(_settings, "animation_end").asString()),
                                               engine::CallFunc::create(bindCallback([this] { finish(); })), nullptr));
}

bool BQSKillUnitSpecialWalk::preventsMoving()
{
    if (_ownerUnit == nullptr || _state == kIdle) return _preventMoving;
    Vec2 aim = _ownerUnit->getRallyPoint();
    if (_ownerUnit->getWalkType() == BQUnit::kFreeWalker) {
        // The route is found anew from here, and its first waypoint replaces the rally point as
        // the aim when there is one.
        _ownerUnit->findRouteTo(aim);
        const Vec2 waypoint = _ownerUnit->popRouteWaypoint();
        if (!(waypoint == Vec2())) aim = waypoint;
    }
    aimAt(aim);
    // Going back to the loop stops the end animation together with its pending finish(). A walk
    // still starting keeps its animation and meets the new aim when it begins to step.
    if (_state == kEnding) walkLoop();
    return _preventMoving;
}

void BQSKillUnitSpecialWalk::finish()
{
    if (_ownerUnit == nullptr) return;
    // An idle skill has no changed speed to undo, so dividing here without the check would slow or
    // speed up the owner for good.
    if (_state != kIdle) _owner->setSpeedFactor(_owner->getSpeedFactor() / speedMultiplier());
    if (BQHealthBar* bar = _ownerUnit->getLifeBar()) bar->show();
    _ownerUnit->showShadow();
    _owner->setEnabled(true);
    _state = kIdle;
    if (BQUtils::getBool(_settings, "force_end_moving", false)) _ownerUnit->stopMovement();
    BQSkill::finish();
}

void BQSKillUnitSpecialWalk::onCanceled()
{
    if (_ownerUnit == nullptr || _state == kIdle) return;
    // Idle is set first, so a second cancel returns early and the speed is divided once. A dead
    // owner gets its speed back too, but keeps its bar and shadow as they are.
    _state = kIdle;
    _owner->setSpeedFactor(_owner->getSpeedFactor() / speedMultiplier());
    if (_ownerUnit->isDead()) return;
    if (BQHealthBar* bar = _ownerUnit->getLifeBar()) bar->show();
    _ownerUnit->showShadow();
}

bool BQSKillUnitSpecialWalk::handleMoveOrder()
{
    if (_state == kIdle) return BQSkill::handleMoveOrder();
    return BQUtils::getBool(_settings, "force_on_destination_reached", false);
}
