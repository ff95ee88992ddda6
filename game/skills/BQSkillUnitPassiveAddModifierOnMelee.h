// BQSkillUnitPassiveAddModifierOnMelee: while its owner fights in melee its "modifier" is on the owner, given
// again at each cooldown; a stun or the end of the fight takes it off. A respawn gives "modifiers_on_self".
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitPassiveAddModifierOnMelee : public BQSkill {
public:
    // The base init; it keeps checking while its owner is disabled.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions; an applied modifier comes off once the owner is stunned or out of melee (false);
    // otherwise a fighting owner takes the modifier and its opponent becomes the target (true).
    bool canExecute() override;
    // The cooldown restarts; nothing else.
    void start() override;
    // From level 1, "modifiers_on_self" on the owner without the target checks (it may still be dead).
    void onOwnerRespawning() override;

    bool isModifierApplied() const { return _modifierApplied; }

private:
    void removeModifier();

    bool _modifierApplied = false;
};
