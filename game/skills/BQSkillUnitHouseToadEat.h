// BQSkillUnitHouseToadEat: the house toad's gulp, which swallows up to "max_units" enemies in its reach outright.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkillUnitAnimation.h"

class BQSkillUnitHouseToadEat : public BQSkillUnitAnimation {
public:
    // The animation skill's init, then the reach offset ("range_center_offset").
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base test, then at least "min_units" valid units of the target army (0 never starts).
    bool canExecute() override;
    // Up to "max_units" valid units, each still alive killed outright: blood decal, rewards, no death animation.
    void execAction() override;
    // The base test; no heroes, no untargetable units; within "range" of the toad's reach centre.
    bool isValidTarget(BQUnit* unit) override;

    engine::Vec2 getReachCenter() const;

private:
    engine::Vec2 _reachOffset;
};
