// BQSkillUnitModifierOnDeath: when its owner dies, puts a modifier on units round it (up to "max_units") and
// plays effects there.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkillUnitSpawnUnitOnDeath.h"

class BQSkillUnitModifierOnDeath : public BQSkill {
public:
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The death animation and sound; with the chance, the action after "action_time". The death goes on.
    bool onDeath(bool byAttack) override;
    // The action at the owner's place now.
    void execAction() override;
    // The base filter, then the unit within "range" of the place of the death.
    bool isValidTarget(BQUnit* unit) override;
    virtual void spawnFx(const engine::Vec2& position, bool flipped);

    // The modifier on the units round the place, then the effects.
    void performAt(const BQDeathPlace& place);

private:
    engine::ValueMap _deathSound;
    // Where the range is measured from while the action searches.
    engine::Vec2 _centre;
};
