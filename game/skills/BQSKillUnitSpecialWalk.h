// BQSKillUnitSpecialWalk ("special_walk"): the owner's movement skill that turns a long move order into a
// special walk: a start animation, a looping walk at a changed speed, an end animation.
#pragma once

#include "game/skills/BQSkill.h"

class BQSKillUnitSpecialWalk : public BQSkill {
public:
    enum State : int { kStarting = 0, kWalking = 1, kEnding = 2, kIdle = 3 };

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // While walking: steps to the destination (an A* walker waypoint by waypoint), then the end.
    void updateCustom() override;
    // Speed, life bar, shadow and active flag back.
    void finish() override;
    // The speed back; a living owner shows its life bar and shadow again.
    void onCanceled() override;
    bool handleMoveOrder() override;
    // Takes orders of rally and free walkers whose rally point lies at least "min_distance" away; a walk
    // under way is re-aimed.
    bool doMovement(const engine::Vec2& point) override;
    // A new rally order re-aims the walk at the rally point.
    bool preventsMoving() override;

    int getState() const { return _state; }
    const engine::Vec2& getDestination() const { return _destination; }

private:
    void walkLoop();
    void aimAt(const engine::Vec2& point);
    float speedMultiplier() const;

    engine::Vec2 _destination;
    int _minDistance = 0;
    int _state = kIdle;
};
