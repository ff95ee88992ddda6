// BQSkillUltimateHeroJacko ("ultimate_hero_jacko"): three level-1 units, one on each sub-path of the path node
// nearest the touched point, one node back, each at its own random moment.
#pragma once

#include "game/skills/heroes/BQSkillUltimate.h"

class BQSkillUltimateHeroJacko : public BQSkillUltimate {
public:
    static constexpr int kSubPaths = 3;
    // The units come within this long.
    static constexpr float kMaxDelay = 0.3f;

    void startUltimate() override;
    // The unit on the sub-path, a node behind the node nearest the target point.
    void spawnOnSubpath(int subPath);
};
