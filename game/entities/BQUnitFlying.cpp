/*
 * Tracks whether the idle is running, so repeated walk or idle requests do not restart it until a
 * skill or death clears the flag.
 */
#include "game/entities/BQUnitFlying.h"

void BQUnitFlying::onSkillStarted()
{
    BQUnit::onSkillStarted();
    _idlePlaying = false;
}

void BQUnitFlying::playWalkAnimation()
{
    playIdleAnimation();
}

void BQUnitFlying::playIdleAnimation()
{
    if (_idlePlaying) return;
    BQUnit::playIdleAnimation();
    _idlePlaying = true;
}

void BQUnitFlying::playDeathAnimation()
{
    BQUnit::playDeathAnimation();
    _idlePlaying = false;
}
