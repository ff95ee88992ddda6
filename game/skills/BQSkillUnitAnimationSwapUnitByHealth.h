// BQSkillUnitAnimationSwapUnitByHealth ("swap_unit_by_health"): at or below a share of its health the unit
// becomes immortal, plays the skill's animation and is replaced by another unit.
#pragma once

#include "game/skills/BQSkillUnitAnimation.h"

class BQSkillUnitAnimationSwapUnitByHealth : public BQSkillUnitAnimation {
public:
    // The animation base's init, then "life_limit".
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The skill conditions and the health share at or below the limit: the life bar hides and the owner
    // cannot die until its replacement comes.
    bool canExecute() override;
    // Instead of the animation's close: "unit" in the owner's place (moved by "offset"), the owner leaves.
    void finish() override;

    float getLifeLimit() const { return _lifeLimit; }

private:
    float _lifeLimit = 0.0f;
};
