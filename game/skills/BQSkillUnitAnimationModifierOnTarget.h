// BQSkillUnitAnimationModifierOnTarget: a unit's cast of modifiers on one target that will be in range when
// the cast lands (a slow, a heal, a curse).
#pragma once

#include "game/skills/BQSkillUnitAnimation.h"

class BQSkillUnitAnimationModifierOnTarget : public BQSkillUnitAnimation {
public:
    // The base conditions and a target found.
    bool canExecute() override;
    // The modifiers on the fixed target while it lives.
    void execAction() override;
    // The base filter, then the unit's position 0.7 s ahead inside the band 0.."range" round the owner.
    bool isValidTarget(BQUnit* unit) override;

    // The unit is checked again; when it still passes it takes "modifiers" (else "modifier") with the
    // factory's checks skipped. Whether it passed.
    bool applyModifiersToUnit(BQUnit* unit);
};
