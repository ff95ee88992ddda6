/*
 * Flies a bullet along a parabola described by a parameter _t that runs from 1 up to _t1.
 * playStartAnimation fixes the origin and initTrajectory reads the curve's constants;
 * updateTargetPosition uses both to solve for a start velocity that brings the curve to the aim
 * point at _t1. Each fixedUpdate then places the bullet at the current _t, checks for arrival and
 * only afterwards moves _t on.
 */
#include "game/entities/BQBulletParabole.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQTarget.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQBulletParabole::init(ValueMap settings, Vec2 position, BQTarget* target, BQGameObject* source, int level)
{
    // A curve whose parameter never reaches t1 would keep the bullet in the level for good.
    const std::string type = BQUtils::getValue(settings, "type").asString();
    // "t_interval" is the divisor that yields _t1 when "t1" is missing, so one of them has to be
    // given.
    if (!BQUtils::hasValue(settings, "t1") && BQUtils::getValue(settings, "t_interval").asFloat() == 0.0f) {
        engine::log("ERROR: BQBulletParabole: \"%s\" has neither \"t1\" nor a \"t_interval\": its flight never ends",
                    type.c_str());
        return false;
    }
    if (!(BQUtils::getValue(settings, "step").asFloat() > 0.0f)) {
        engine::log("ERROR: BQBulletParabole: \"%s\" has no positive \"step\": its flight never ends", type.c_str());
        return false;
    }
    if (!BQBullet::init(std::move(settings), position, target, source, level)) return false;
    // Needs the aim point from the base init: a bullet that starts to the left of it is flipped.
    if (BQUtils::getValue(_settings, "flip_on_y").asBool() && getPositionX() < _aimPoint.x) setFlippedY(true);
    _scaleOnTopEnabled = BQUtils::hasValue(_settings, "scale_on_top");
    _scaleOnTopStarted = false;
    if (_scaleOnTopEnabled) {
        const ValueMap& scale = BQUtils::getValue(_settings, "scale_on_top").asValueMap();
        // The scaling is for short shots; from this distance upwards it is turned off for the
        // whole flight.
        if (getPosition().distance(_aimPoint) >= BQUtils::getValue(scale, "distance").asFloat()) _scaleOnTopEnabled = false;
    }
    return true;
}

void BQBulletParabole::playStartAnimation()
{
    _origin = getPosition();
    _t = 1.0f;
    BQBullet::playStartAnimation();
}

void BQBulletParabole::initTrajectory()
{
    _t0Condition = BQUtils::getValue(_settings, "t0_condition").asFloat();
    const float interval = BQUtils::getValue(_settings, "t_interval").asFloat();
    if (BQUtils::hasValue(_settings, "t1")) {
        _t1 = BQUtils::getValue(_settings, "t1").asFloat();
    } else {
        const Vec2 floor = _target != nullptr ? _target->getFloorPosition() : getPosition();
        // The parameter range follows the distance: 300 points with a "t_interval" of 10 give a
        // _t1 of 30.
        _t1 = floor.distance(getPosition()) / interval;
    }
    _g = BQUtils::getValue(_settings, "g").asFloat();
    _step = BQUtils::getValue(_settings, "step").asFloat();
    _acceleration = BQUtils::getValue(_settings, "aceleration").asFloat();
    _stopParticleOnT = BQUtils::getValue(_settings, "stop_particle_on_t").asFloat();
    // Estimated seconds of flight, as _t grows by _step each second: 30 at a step of 60 is 0.5.
    // The acceleration is left out, so it is an upper estimate when that is positive.
    _flightTime = _t1 / _step;
}

void BQBulletParabole::updateTargetPosition()
{
    if (_target == nullptr) return;
    _target->refresh(_flightTime);
    Vec2 aim;
    BQUnit* unit = _target->getUnit();
    if (_towardsUnit && unit != nullptr) {
        // A walking unit is led: the aim is where it is expected to be when the flight time has
        // passed. A standing one is aimed at directly.
        if (unit->isMoving()) {
            aim = unit->predictPositionAfter(_flightTime);
            aim.y += _target->getUnitValue();
        } else {
            aim = unit->getHitPosition();
        }
    } else if (_towardsFloor) {
        aim = _target->getNodeFloorPosition();
    } else if (_towardsCenter) {
        aim = _target->getNodeFloorCenterPosition();
    } else {
        aim = _target->getFloorPosition();
    }
    aim.y += _heightDestination;
    _aimPoint = aim;
    // Solves pointAt(_t1) = aim for the velocity. From (0, 0) to (300, 0) with _t1 = 30 and g = -2
    // it gives (10, 30): at t = 15 the bullet is 225 high, and at t = 30 it is back at 0.
    const float halfG = 0.5f * _g;
    _moveVector.x = (aim.x - _origin.x) / _t1;
    _moveVector.y = (aim.y - _origin.y - halfG * _t1 * _t1) / _t1;
}

Vec2 BQBulletParabole::pointAt(float t) const
{
    const float halfG = 0.5f * _g;
    return Vec2(_origin.x + t * _moveVector.x, _origin.y + t * _moveVector.y + halfG * t * t);
}

float BQBulletParabole::nextT()
{
    // The second term grows with _t, so a positive acceleration speeds the flight up as it goes
    // on: from 10, a step share of 1 and an acceleration of 0.05 lead to 11.5.
    return _t + (_step * _lastDeltaTime + _t * _acceleration);
}

void BQBulletParabole::refreshTrajectory()
{
    _t = nextT();
}

Vec2 BQBulletParabole::getTargetPosition()
{
    // Looks one step ahead without changing _t.
    return pointAt(nextT());
}

// Not a plain query: on arrival it also snaps the bullet to the aim point. "t0_condition" ends the
// flight early, so with _t1 = 30 and a condition of 2 it arrives at 28.
bool BQBulletParabole::hasArrived()
{
    const bool arrived = _t + _t0Condition >= _t1;
    if (arrived && !_hitOnLaunch) setPosition(_aimPoint);
    return arrived;
}

void BQBulletParabole::fixedUpdate(float dt)
{
    BQBullet::fixedUpdate(dt);
    if (_idle || _hitAnimationPlaying) return;
    if (!_hitOnLaunch) {
        const Vec2 next = pointAt(_t);
        // Taken before the move, while the old position is still known.
        _lastDisplacement = next - getPosition();
        setPosition(next);
        updateRotation();
    }
    // A bullet that hits on launch lands in its first active update without having moved.
    if (hasArrived() || _hitOnLaunch) {
        land();
        return;
    }
    if (!(_t < _t1)) return;
    refreshTrajectory();
    // A "stop_particle_on_t" of 0 sets no limit; otherwise particles stop once _t reaches it.
    if (_particlesOn && (_stopParticleOnT == 0.0f || _stopParticleOnT > _t)) {
        emitParticles(BQUtils::getValue(_settings, "particle").asValueMap());
    }
    updateScaleOnTop();
}

void BQBulletParabole::updateScaleOnTop()
{
    // Runs once per flight: the width shrinks to "scale_min" and returns to 1, each over
    // "scale_time", while the height goes to 1.
    if (!_scaleOnTopEnabled || _scaleOnTopStarted) return;
    const ValueMap& scale = BQUtils::getValue(_settings, "scale_on_top").asValueMap();
    if (!(BQUtils::getValue(scale, "t").asFloat() < _t)) return;
    const float seconds = BQUtils::getValue(scale, "scale_time").asFloat();
    runAction(engine::Sequence::createWithTwoActions(
        engine::ScaleTo::create(seconds, BQUtils::getValue(scale, "scale_min").asFloat(), 1.0f),
        engine::ScaleTo::create(seconds, 1.0f, 1.0f)));
    _scaleOnTopStarted = true;
}

void BQBulletParabole::playHitAnimation()
{
    if (_animationKind == kNoAnimation) return;
    // The hit animation repeats without end, so it lasts until the bullet's actions are stopped
    // from elsewhere.
    if (engine::ActionInterval* animate = createAnimate("hit")) runAction(engine::RepeatForever::create(animate));
}
