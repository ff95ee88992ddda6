// BQSkillTowerShooterIdle: puts every shooter of a tower back into its default pose once the tower has
// stayed quiet for the skill's cooldown.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillTowerShooterIdle : public BQSkill {
public:
    // The base conditions, and the tower runs no skill.
    bool canExecute() override;
    // At once, without the base start: every shooter loops "idleDown" unmirrored; the cooldown restarts.
    void start() override;
};
