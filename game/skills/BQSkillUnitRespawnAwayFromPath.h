// BQSkillUnitRespawnAwayFromPath ("respawn_away_from_path"): the entry of a unit that comes into the level
// away from its path: it walks to the nearest path node, out of play until it is close to its path.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitRespawnAwayFromPath : public BQSkill {
public:
    // The owner's entry skill; "anim_walk_prefix" is its walk while it goes.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Any time the owner lives: each start plans the return anew.
    bool canExecute() override;
    void start() override;
    // Walks to the return point; finishes there; becomes active near its path ("check_proximity").
    void updateCustom() override;
    void finish() override;
    bool tryAbort() override;

    // The nearest path node becomes the return point; the owner goes out of play.
    virtual void planReturn();
    virtual void checkProximity();

    const engine::Vec2& getReturnPoint() const { return _returnPoint; }

private:
    engine::Vec2 _returnPoint;
};
