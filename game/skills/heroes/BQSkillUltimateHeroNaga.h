// BQSkillUltimateHeroNaga ("ultimate_hero_naga"): its object on the path node nearest the touched point, then
// the tentacles of "tentacle_list" round it, each at its own random moment; they go half a second before it.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/skills/heroes/BQSkillUltimate.h"

class BQSkillUltimateHeroNaga : public BQSkillUltimate {
public:
    // Tentacles come within this long.
    static constexpr float kMaxTentacleDelay = 0.35f;
    // And leave this much before the object.
    static constexpr float kTentacleEarlier = 0.5f;

    void startUltimate() override;

private:
    void placeTentacle(const engine::ValueMap& entry, const engine::Vec2& point, float duration);
};
