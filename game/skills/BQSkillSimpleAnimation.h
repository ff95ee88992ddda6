// BQSkillSimpleAnimation: the skill that plays one animation of its owner, or one of several, or a short
// run of them, and finishes when it ends; a touch on the owner may start it.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillSimpleAnimation : public BQSkill {
public:
    // The base start, then "animation": a name, or a list of alternatives of which one, drawn at random, is
    // played; without anything to play the skill finishes at once.
    void start() override;
    // "touchable": starts the skill while the owner is enabled and runs no skill; cooldown and conditions
    // are not asked.
    void onOwnerTouched() override;

    // A name plays that animation, a list plays its names one after another; then finish.
    virtual void playAnimation(const engine::Value& animation);
};
