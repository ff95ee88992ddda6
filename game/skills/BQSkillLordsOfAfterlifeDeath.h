// BQSkillLordsOfAfterlifeDeath ("lords_death"): a lord's death is reported to the level's lords controller,
// which ends the fight at the second one.
#pragma once

#include "game/skills/BQSkill.h"

#include <functional>

class BQUnit;

class BQSkillLordsOfAfterlifeDeath : public BQSkill {
public:
    using LordDeathHandler = std::function<void(BQUnit*)>;

    // Without a controller nothing is reported.
    bool onDeath(bool byAttack) override;
    // Set by the lords controller on each lord it creates: its own handling of a lord's death.
    void setLordsController(LordDeathHandler handler) { _lordsController = std::move(handler); }

private:
    LordDeathHandler _lordsController;
};
