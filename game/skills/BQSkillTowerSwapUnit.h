// BQSkillTowerSwapUnit ("unit_swap"): each level-up turns one more of its tower's soldiers into "unit_type"
// until "unit_max" have been swapped; later level-ups level "unit_skill" up on every soldier instead.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillTowerSwapUnit : public BQSkill {
public:
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base level-up (which may change nothing), then one swap or the soldiers' skill.
    void levelUp() override;

    int getSwapCount() const { return _swapCount; }

private:
    int _swapCount = 0;
};
