/*
 * Steers a bullet through three phases kept in _phase: launch, turn and home. Each update runs the
 * step of the current phase, which sets _moveVector, moves through moveAlong and decides whether
 * the next phase begins. The meaning of _aimPoint changes on the way: it is the launch point first
 * and the target's raised hit position afterwards.
 */
#include "game/entities/BQBulletLaunchAndTurn.h"

#include "game/app/BQUtils.h"
#include "game/gameplay/BQTarget.h"

#include <cmath>

using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kLaunchOffset(150.0f, 75.0f);
constexpr float kSpeed = 450.0f;
constexpr float kTurnRate = 300.0f;
constexpr float kNear = 10.0f;
constexpr float kAligned = 10.0f;
// A target inside the turning circle is never lined up; one whole turn is enough to face every way.
constexpr float kFullTurn = 360.0f;
constexpr float kRadiansToDegrees = 57.29577951f;
constexpr float kDegreesToRadians = 0.01745329252f;

} // namespace

bool BQBulletLaunchAndTurn::init(ValueMap settings, Vec2 position, BQTarget* target, BQGameObject* source, int level)
{
    if (!BQBullet::init(std::move(settings), position, target, source, level)) return false;
    flipX(true);
    return true;
}

void BQBulletLaunchAndTurn::initTrajectory()
{
    _phase = kLaunch;
    _aimPoint = getPosition() + kLaunchOffset;
    _turnRate = kTurnRate;
    _step = kSpeed;
    _turned = 0.0f;
}

void BQBulletLaunchAndTurn::updateTargetPosition()
{
    if (_target == nullptr) return;
    _target->refresh();
    // During the launch the aim must stay on the launch point, or the rocket would head for the
    // target at once.
    if (_phase != kLaunch) _aimPoint = _target->getHitPosition() + Vec2(0.0f, _heightDestination);
}

void BQBulletLaunchAndTurn::fixedUpdate(float dt)
{
    BQBullet::fixedUpdate(dt);
    if (_idle || _hitAnimationPlaying) return;
    if (_phase == kLaunch) {
        stepLaunch();
        return;
    }
    updateTargetPosition();
    if (_phase == kTurn) {
        stepTurn();
    } else {
        stepHome();
    }
}

void BQBulletLaunchAndTurn::moveAlong()
{
    setPosition(getPosition() + _moveVector);
    // The angle is turned round because rotation grows clockwise: a move straight up is 90 degrees
    // here and gives 270.
    setRotation(360.0f - std::atan2(_moveVector.y, _moveVector.x) * kRadiansToDegrees);
}

void BQBulletLaunchAndTurn::stepLaunch()
{
    // At 60 updates a second one step is 7.5 points, less than the radius of 10 that ends the
    // phase, so the point is not jumped over.
    _moveVector = (_aimPoint - getPosition()).getNormalized() * (_step * _lastDeltaTime);
    moveAlong();
    if (_particlesOn) emitParticles(BQUtils::getValue(_settings, "particle").asValueMap());
    if (getPosition().distance(_aimPoint) < kNear) _phase = kTurn;
}

void BQBulletLaunchAndTurn::stepTurn()
{
    const float degrees = _turnRate * _lastDeltaTime;
    // Rotating the last launch step keeps its length, so the speed carries on. At 60 updates a
    // second this turns 5 degrees each time, and a full turn takes 72 updates.
    _moveVector = _moveVector.rotateByAngle(Vec2(), degrees * kDegreesToRadians);
    _turned += degrees;
    moveAlong();
    const Vec2 toTarget = _target != nullptr ? _target->getFloorPosition() - getPosition() : _aimPoint - getPosition();
    if (std::fabs(_moveVector.getAngle(toTarget) * kRadiansToDegrees) < kAligned || _turned >= kFullTurn) _phase = kHome;
}

void BQBulletLaunchAndTurn::stepHome()
{
    _moveVector = (_aimPoint - getPosition()).getNormalized() * (_step * _lastDeltaTime);
    moveAlong();
    if (getPosition().distance(_aimPoint) < kNear) {
        land();
    }
}
