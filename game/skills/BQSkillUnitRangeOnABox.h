// BQSkillUnitRangeOnABox: the ranged skill of a tower's unit sitting in a box: it shoots at random points of
// its tower's holder and opens the box at each shot.
#pragma once

#include "game/skills/BQSkillUnitAnimation.h"

class BQBox;

class BQSkillUnitRangeOnABox : public BQSkillUnitAnimation {
public:
    // The animated init, then the box at the owner's position, kept with the owner's spawned objects.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions and a point of the tower's holder to aim at; never without a tower.
    bool canExecute() override;
    // "shootLeft" or "shootRight" by the target's side, the shot at "action_time", and the box opens.
    void start() override;
    // The projectile from the shoot position at the target.
    void execAction() override;

    // The host's position when the owner has a host, else the owner's.
    virtual engine::Vec2 getShootPosition();

    BQBox* getBox() const { return _box; }

private:
    // Not retained: the owner's spawned objects keep it.
    BQBox* _box = nullptr;
};
