// BQSkillIgnisAltarSingleExtinction: a ranged tower attack that leaves alone the units about to leave the
// level: a target needs "target_minimum_nodes_to_exit" nodes of its path still ahead.
#pragma once

#include "game/skills/BQSkillTowerSimpleAnimationRange.h"

class BQSkillIgnisAltarSingleExtinction : public BQSkillTowerSimpleAnimationRange {
public:
    ~BQSkillIgnisAltarSingleExtinction() override;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The ranged test, then the nodes left on the centre line of the unit's path; a unit with no place on a
    // path is refused.
    bool isValidTarget(BQUnit* unit) override;

    int getMinimumNodesToExit() const { return _minimumNodesToExit; }

private:
    int _minimumNodesToExit = 0;
};
