// BQSkillUnitChangeIdleAnim ("change_idle_anim"): the unit plays a transition, then loops another animation
// and keeps it as its resting pose.
#pragma once

#include "game/skills/BQSkill.h"

#include <string>

class BQSkillUnitChangeIdleAnim : public BQSkill {
public:
    // How long the transition shows before the new idle replaces it, whatever its own length.
    static constexpr float kTransitionSeconds = 0.5f;

    // The base start, then the transition and the new idle on the owner's schedule node; without
    // "animation_start" the skill ends at once (it would otherwise hold the owner for good).
    void start() override;
    // The owner's animations stop and it shows frame 0 of the animation; unless it has no animations the
    // animation runs once, or for ever when looping.
    virtual void playAnimation(BQGameObject* object, const std::string& name, bool loop);
    // "animation" becomes the owner's base idle animation, then the skill finishes.
    virtual void applyIdleAnimation();
};
