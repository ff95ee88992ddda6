// BQTDDefendSkillBuildTower ("ai_build_tower"): at each cooldown it buys, with the level's gold, one of the towers
// that the level's first tower offers to build, as the player would.
#pragma once

#include "game/skills/BQSkill.h"

class BQTDDefendSkillBuildTower : public BQSkill {
public:
    // The price the tower takes for the build on top of the tower type's cost.
    static constexpr int kQuickMenuPrice = 1;

    // Base start; a random "upgrade_tower" entry of the first tower's quick menu is built when the gold covers
    // its cost and the price the tower charges; base finish.
    void start() override;
};
