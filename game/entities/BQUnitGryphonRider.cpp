#include "game/entities/BQUnitGryphonRider.h"

using engine::Vec2;

void BQUnitGryphonRider::playWalkAnimation()
{
    BQUnit::playWalkAnimation();
    // Facing up or down the rider leans only when it has the walk drawn for it.
    const bool vertical = _facing == kFacingUp || _facing == kFacingDown;
    const std::string side = getWalkAnimationPrefix().empty() ? "walk" : getWalkAnimationPrefix() + "Walk";
    if (!vertical || walkAnimationName(_facing) == side) {
        setPosition(Vec2(-5.0f, 20.0f));
    } else {
        setPosition(_facing == kFacingUp ? Vec2(0.0f, 27.0f) : Vec2(0.0f, 28.0f));
    }
}
