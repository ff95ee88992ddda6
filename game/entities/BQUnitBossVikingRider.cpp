/*
 * Moves the rider to the seat that fits the animation it plays.
 */
#include "game/entities/BQUnitBossVikingRider.h"

#include "engine/scene/ActionInterval.h"

using engine::Vec2;

void BQUnitBossVikingRider::playWalkAnimation()
{
    BQUnit::playWalkAnimation();
    setPosition(Vec2(0.0f, -20.0f));
}

void BQUnitBossVikingRider::playIdleAnimation()
{
    // Another idle name keeps the current seat, for example (0, -20) after a walk.
    if (_riderIdleAnimation == "idle") setPosition(Vec2(0.0f, -45.0f));
    if (engine::ActionInterval* idle = createAnimate(_riderIdleAnimation)) {
        runAction(engine::RepeatForever::create(idle));
    }
}
