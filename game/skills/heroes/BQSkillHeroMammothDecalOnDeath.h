// BQSkillHeroMammothDecalOnDeath ("mammoth_decal_on_death"): where the mammoth falls it leaves its "fx" on the
// road, lasting until shortly before the hero returns.
#pragma once

#include "game/skills/BQSkillUnitModifierOnDeath.h"

class BQSkillUnitRespawn;

class BQSkillHeroMammothDecalOnDeath : public BQSkillUnitModifierOnDeath {
public:
    // No decal on an instant respawn. The "fx" last "override_duration" (at the level), else the respawn time
    // less kLeadSeconds; snapped to the road, laid once the hero's "fade_animation" has played.
    void spawnFx(const engine::Vec2& position, bool flipped) override;

    // The decal is gone this long before the hero is back.
    static constexpr float kLeadSeconds = 2.4f;

private:
    const BQSkillUnitRespawn* respawnSkill() const;
    // The duration for this death; false when there is none to give.
    bool decalDuration(float& duration) const;
    void layDecal(const engine::Vec2& position);
};
