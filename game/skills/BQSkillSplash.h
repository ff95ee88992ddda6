// BQSkillSplash: a rider's ranged skill that marks its spot with a pitch object and, a moment later, drops a
// projectile from above its mount onto the mount's own place.
#pragma once

#include "game/skills/BQSkillUnitAnimationRange.h"

class BQSkillSplash : public BQSkillUnitAnimationRange {
public:
    // The range init.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // "animation_start" then finish, beside the action after "action_time"; no angle or loop forms.
    void start() override;
    // The pitch object on the owner, then the projectile after "shoot_delay".
    void execAction() override;

    // From "height" above the host onto the host's position; the owner stands for a missing host.
    void launchProjectile();
};
