// BQModifierJackoAccumulateDamage ("accumulate_damage_modifier"): sits in its hero's shield slot for the
// hero's whole life, lets every hit through and hands each amount to the hero's "hero_jacko_melee" skill.
#pragma once

#include "game/modifiers/BQModifierShield.h"

class BQSkill;

class BQModifierJackoAccumulateDamage : public BQModifierShield {
public:
    // The shield's init (which takes the slot); no skill found yet.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // Never detached: not when its time runs out, not when every modifier is removed.
    void remove() override {}
    // A hit above 0 goes to the skill (looked up once); the damage passes whole.
    int absorbDamage(int damage) override;

    BQSkill* getAccumulatorSkill() const { return _accumulatorSkill; }
    void setAccumulatorSkill(BQSkill* skill) { _accumulatorSkill = skill; }

private:
    // Not retained: a skill of the unit this modifier lives as long as.
    BQSkill* _accumulatorSkill = nullptr;
};
