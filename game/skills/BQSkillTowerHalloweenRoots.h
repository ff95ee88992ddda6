// BQSkillTowerHalloweenRoots ("halloween_roots"): roots that grow over a tower spot on their cooldown: an
// empty holder becomes a blocked holder for free, a built tower takes the "modifiers" that block it; the
// skill moves on to whatever replaces its tower, and a cleared blocked holder plays the roots' "out".
#pragma once

#include "game/skills/BQSkillTowerSwap.h"

class BQSkillTowerHalloweenRoots : public BQSkillTowerSwap {
public:
    // The swap-skill init; then the skill loop starts it whenever its cooldown allows.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Restarts the cooldown, then blocks the spot as its tower calls for (not the base start).
    void start() override;
    // A blocked holder leaves with the roots' "out" over the spot, the new tower hidden meanwhile; every new
    // tower gets a fresh skill of the initial settings.
    void onTowerReplaced(BQTower* newTower) override;

private:
    // The roots' "out" where the owner stands; its length in seconds (0 without the animation).
    float playRootsOut();
};
