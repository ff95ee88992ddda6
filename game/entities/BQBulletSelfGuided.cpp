/*
 * Steers anew on each step instead of following a fixed path. fixedUpdate refreshes the aim point,
 * raises the speed, moves the missile and then tests for arrival, all with the same _step and
 * _lastDeltaTime, so the arrival tolerance matches the distance just covered. The direction of
 * that move is also what turns the sprite.
 */
#include "game/entities/BQBulletSelfGuided.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQTarget.h"

#include <cmath>

using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr double kArrivalMargin = 0.1;
constexpr float kRadiansToDegrees = 57.29577951f;

} // namespace

bool BQBulletSelfGuided::init(ValueMap settings, Vec2 position, BQTarget* target, BQGameObject* source, int level)
{
    // A missile without speed would wait in the level for good.
    if (!(BQUtils::getValue(settings, "step").asFloat() > 0.0f)) {
        engine::log("ERROR: BQBulletSelfGuided: \"%s\" has no positive \"step\": its flight never ends",
                    BQUtils::getValue(settings, "type").asString().c_str());
        return false;
    }
    return BQBullet::init(std::move(settings), position, target, source, level);
}

void BQBulletSelfGuided::initTrajectory()
{
    _step = BQUtils::getValue(_settings, "step").asFloat();
    _acceleration = BQUtils::getValue(_settings, "aceleration").asFloat();
}

void BQBulletSelfGuided::playStartAnimation()
{
    _origin = getPosition();
    BQBullet::playStartAnimation();
}

void BQBulletSelfGuided::updateTargetPosition()
{
    if (_target == nullptr) return;
    _target->refresh();
    _aimPoint = _target->getHitPosition() + Vec2(0.0f, _heightDestination);
}

void BQBulletSelfGuided::fixedUpdate(float dt)
{
    BQBullet::fixedUpdate(dt);
    if (_idle || _hitAnimationPlaying) return;
    updateTargetPosition();
    // The growth compounds per step, not per second: 100 with an acceleration of 0.1 becomes 110,
    // then 121.
    _step = _step + _step * _acceleration;
    const float angle = std::atan2(_aimPoint.y - getPositionY(), _aimPoint.x - getPositionX());
    _moveVector = Vec2(std::cos(angle), std::sin(angle)) * (_step * _lastDeltaTime);
    setPosition(getPosition() + _moveVector);
    updateRotation();
    if (hasArrived()) {
        // Returns at once, so no particles are emitted after landing.
        land();
        return;
    }
    if (_particlesOn) emitParticles(BQUtils::getValue(_settings, "particle").asValueMap());
}

bool BQBulletSelfGuided::hasArrived()
{
    const double dx = static_cast<double>(_aimPoint.x) - static_cast<double>(getPositionX());
    const double dy = static_cast<double>(_aimPoint.y) - static_cast<double>(getPositionY());
    // The tolerance grows with the speed, so a fast missile does not jump back and forth over its
    // target: at speed 300 and a step of 0.02 seconds it is 6.1.
    return std::sqrt(dx * dx + dy * dy) < static_cast<double>(_step * _lastDeltaTime) + kArrivalMargin;
}

float BQBulletSelfGuided::getAngleToTarget()
{
    // Flight to the left gives 0 and flight to the right 180.
    return 180.0f - std::atan2(_moveVector.y, _moveVector.x) * kRadiansToDegrees;
}

void BQBulletSelfGuided::playHitAnimation()
{
    if (_animationKind == kNoAnimation) return;
    if (engine::ActionInterval* animate = createAnimate("hit")) runAction(engine::RepeatForever::create(animate));
}
