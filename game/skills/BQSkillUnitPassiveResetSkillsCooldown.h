// BQSkillUnitPassiveResetSkillsCooldown: whenever its conditions hold it restarts the cooldowns of the skills its
// reset lists name (on its unit, its host's other units, its tower's other soldiers), and nothing else.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitPassiveResetSkillsCooldown : public BQSkill {
public:
    // Only the reset lists; its own cooldown is not restarted.
    void start() override;
};
