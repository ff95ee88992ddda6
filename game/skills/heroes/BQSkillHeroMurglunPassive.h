// BQSkillHeroMurglunPassive ("murglun_passive"): at every cooldown a projectile falls from "height" above the
// hero onto a random point within ±"width" and ±"height_offset" of it.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkill.h"

class BQSkillHeroMurglunPassive : public BQSkill {
public:
    // Re-arms the cooldown and drops the projectile, which fades in over kFadeIn.
    void start() override;

    // The offset of the next impact from the hero (one draw of the gameplay random source).
    engine::Vec2 drawImpactOffset() const;

    static constexpr float kFadeIn = 0.3f;
};
