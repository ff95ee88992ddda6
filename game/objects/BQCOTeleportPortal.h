// BQCOTeleportPortal: an animated portal that, a set time after it opens, sends up to a number of units in
// its range further along the road, each by a teleport of its own; one pass only.
#pragma once

#include "game/objects/BQCOWithAnimation.h"

class BQGameObject;

class BQCOTeleportPortal : public BQCOWithAnimation {
public:
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // The base's, then "max_units" at the object's level (1 without it).
    void loadLevelSettings() override;

    // The units of the searched army, in the scene's order, until max units went.
    void teleportUnits();
    // Sends the unit away when it may go; false for a boss, a dead or excluded unit, the owner, one out of
    // range, or when no teleport could be made.
    bool tryTeleportUnit(BQGameObject* unit);

    int getMaxUnits() const { return _maxUnits; }

private:
    int _targetArmy = 0;
    int _maxUnits = 1;
    float _teleportDelay = 0.0f;
};
