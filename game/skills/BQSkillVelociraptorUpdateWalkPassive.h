// BQSkillVelociraptorUpdateWalkPassive: while its unit carries "velociraptor_buff" it walks with its "fast"
// walk; checked every step, never started.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillVelociraptorUpdateWalkPassive : public BQSkill {
public:
    // The base init; untyped.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base step, then the walk prefix follows the buff: "fast" (with the start sounds) or none, and a
    // moving unit replays its walk at once.
    void update(float dt) override;
    // Never: the skill would become current and nothing would finish it.
    bool canExecute() override { return false; }

    bool isFastWalk() const { return _fastWalk; }

private:
    void refreshWalk();

    bool _fastWalk = false;
};
