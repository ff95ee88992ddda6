// BQUnitGryphonRider: the gryphon's rider; it never moves by itself, always shows its walk and sits on its
// mount by its facing.
#pragma once

#include "game/entities/BQUnit.h"

class BQUnitGryphonRider : public BQUnit {
public:
    // The mount moves it.
    void stopMovement() override {}
    // The walk, then its seat on the mount for the facing.
    void playWalkAnimation() override;
    // The rider always shows its walk.
    void playIdleAnimation() override { playWalkAnimation(); }
};
