// BQSkillParachute: a unit that drops paratroopers: with an enemy in range it plays its drop animation and,
// at its end, releases a parachute from its hatch.
#pragma once

#include "game/skills/BQSkillUnitAnimation.h"

class BQSkillParachute : public BQSkillUnitAnimation {
public:
    // The animated init.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions, a standing owner and a target.
    bool canExecute() override;
    // One parachute from the hatch, then the base finish.
    void finish() override;
    // The base filter, then the unit's position 0.7 s ahead within "range" of the owner.
    bool isValidTarget(BQUnit* unit) override;
};
