// BQUnitBossVikingRider: the viking dragon's rider; it never moves by itself, walks at (0, -20) on its mount
// and idles with an animation the boss's skills may change.
#pragma once

#include "game/entities/BQUnit.h"

#include <string>

class BQUnitBossVikingRider : public BQUnit {
public:
    void stopMovement() override {}
    void playWalkAnimation() override;
    // Its idle animation looped, at (0, -45) when that is "idle"; the boss stops its actions first.
    void playIdleAnimation() override;

    virtual std::string getRiderIdleAnimation() const { return _riderIdleAnimation; }
    virtual void setRiderIdleAnimation(const std::string& name) { _riderIdleAnimation = name; }

private:
    std::string _riderIdleAnimation = "idle";
};
