// BQSkillShieldWalk: a shield whose unit takes nothing at all while it walks (not in melee, not stunned); once it
// fights or is stunned the pool works as a plain shield's.
#pragma once

#include "game/skills/BQSkillShield.h"

class BQSkillShieldWalk : public BQSkillShield {
public:
    // The shield's init, then the walking guard.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Nothing to start.
    void start() override {}
    // Nothing through while walking; otherwise the shield's.
    int absorbDamage(int damage, int damageType) override;
};
