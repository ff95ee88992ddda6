// BQSkillUnitMargosaBeastLifetime: the time limit of a hero's beast form. When it runs out the beast leaves play
// and the hero's ultimate turns it back; the beast's death hands the hero back at once.
#pragma once

#include "game/skills/BQSkillUnitPassiveLifetime.h"

class BQSkillUnitMargosaBeastLifetime : public BQSkillUnitPassiveLifetime {
public:
    // The lifetime's conditions while the beast stands still.
    bool canExecute() override;
    // Out of play with every skill cancelled, not targetable; the ultimate turns the hero back. Without the
    // ultimate nothing does: the beast stays out of play.
    void start() override;
    // The ultimate restores the hero at once (unless the skill is a dummy); the death goes on.
    bool onDeath(bool byAttack) override;
};
