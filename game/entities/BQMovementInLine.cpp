/*
 * Moves the owner using its own speed and step time, keeping no state here. A step is never
 * shortened, so landing exactly on a point takes hasArrived with snap; isAtTarget compares
 * positions exactly.
 */
#include "game/entities/BQMovementInLine.h"

#include "game/gameplay/BQGameObject.h"

#include <cmath>

using engine::Vec2;

void BQMovementInLine::moveTowards(const Vec2& target, float /*targetHeight*/)
{
    const Vec2 position = _owner->getPosition();
    // On the point itself atan2 gives 0: the step goes along +x.
    const float angle = std::atan2(target.y - position.y, target.x - position.x);
    const float length = _owner->getSpeed() * _owner->getDeltaTime();
    const Vec2 step(std::cos(angle) * length, std::sin(angle) * length);
    _owner->setVelocity(step);
    _owner->setPosition(position + step);
}

bool BQMovementInLine::hasArrived(const Vec2& target, bool snap)
{
    // Speed 60 at 1/30 s gives 2.1: one full step plus a small margin, so an owner about to step
    // past the point counts as arrived.
    const float threshold = _owner->getSpeed() * _owner->getDeltaTime() + 0.1f;
    const bool arrived = _owner->getPosition().distance(target) < threshold;
    if (arrived && snap) _owner->setPosition(target);
    return arrived;
}

bool BQMovementInLine::isAtTarget()
{
    return _owner->getPosition() == _owner->getMoveTarget();
}
