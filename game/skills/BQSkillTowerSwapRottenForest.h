// BQSkillTowerSwapRottenForest ("rotten_forest_swap"): the rotten forest tower hands its fog clouds to the fog of
// the tower that replaces it, so they stay where they are.
#pragma once

#include "game/skills/BQSkillTowerSwap.h"

class BQSkillTowerSwapRottenForest : public BQSkillTowerSwap {
public:
    // When both towers have a "rotten_forest_fog" skill, the new one takes the old one's clouds.
    void onTowerReplaced(BQTower* newTower) override;
};
