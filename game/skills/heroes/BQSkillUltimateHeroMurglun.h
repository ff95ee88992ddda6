// BQSkillUltimateHeroMurglun ("ultimate_hero_murglun"): its object on the path node nearest the touched point,
// coming from high above, from the side of the middle of the screen.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/skills/heroes/BQSkillUltimate.h"

class BQSkillUltimateHeroMurglun : public BQSkillUltimate {
public:
    // The top of the screen and its middle, in design points.
    static constexpr float kOriginHeight = 818.0f;
    static constexpr float kMiddleX = 512.0f;

    void startUltimate() override;
    // The "origin" offset from the point: up to kOriginHeight, sideways half as far towards the middle.
    static engine::ValueMap originFor(const engine::Vec2& point);
};
