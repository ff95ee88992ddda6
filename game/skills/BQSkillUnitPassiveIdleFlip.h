// BQSkillUnitPassiveIdleFlip: a unit that stands idle now and then plays its idle afresh and may turn round.
// Never for path walkers; any skill of the unit that finishes restarts its wait.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitPassiveIdleFlip : public BQSkill {
public:
    // The base init, "reset_angle_animation", "do_flip" (true when absent); the unit's idle-flip skill.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Not for a path walker; the base conditions; then an idle unit (still, no opponent, not fighting freely)
    // may, any other restarts the wait.
    bool canExecute() override;
    // The plain idle replayed when asked, a turn in 4 of 10 firings when allowed, the cooldown restarts.
    void start() override;

private:
    bool _resetAngleAnimation = false;
    bool _doFlip = true;
};
