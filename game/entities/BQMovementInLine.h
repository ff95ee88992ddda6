// BQMovementInLine: a straight line to the point at the owner's speed, with an optional snap on arrival.
#pragma once

#include "game/entities/BQMovement.h"

class BQMovementInLine : public BQMovement {
public:
    // One step of speed x step time along the direction to the point, never shortened at the point; the
    // step is also the owner's velocity.
    void moveTowards(const engine::Vec2& target, float targetHeight) override;
    // Closer than speed x step time + 0.1; with snap the owner is put on the point.
    bool hasArrived(const engine::Vec2& target, bool snap) override;
    // Exactly on the owner's move target.
    bool isAtTarget() override;
};
