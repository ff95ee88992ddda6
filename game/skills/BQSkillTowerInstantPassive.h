// BQSkillTowerInstantPassive: what the towers' passive range skills share: they act the moment their cooldown
// and a target allow, without becoming the tower's current skill, so the tower's attacks keep their turns.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillTowerInstantPassive : public BQSkill {
public:
    ~BQSkillTowerInstantPassive() override;

    // The base conditions, then a target search.
    bool canExecute() override;
    // Acts at once: the start sound, the hit list emptied, the cooldown restarted, the reset lists and the
    // start's achievements, then the action; never current, never finished.
    void start() override;
};
