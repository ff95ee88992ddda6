// BQSkillUnitSoulAbsorb ("soul_absorb"): a hurt unit feeds on the deaths around it: an effect plays on the
// body and, a moment later, an orb flies from the body to the absorber; the orb's own settings say what it does.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkill.h"

class BQUnit;

class BQSkillUnitSoulAbsorb : public BQSkill {
public:
    // The base init, manual only, and a listener of unit deaths on the owner.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;

    // A unit died: the absorber's tests in order, then the effect, the delayed orb and a fresh cooldown.
    // Answers whether the death was absorbed.
    bool onUnitDeath(BQUnit* dead);
};
