// BQSkillUnitPassiveNecromancer ("unit_necromancer"): every death of a unit of the target army within range
// raises a unit of the owner's army where it fell; it never starts by itself.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitPassiveNecromancer : public BQSkill {
public:
    // The base init, manual only, and a "bq_event_unit_death" listener bound to the owner's node.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base filter and within the skill's range of the owner's floor position.
    bool isValidTarget(BQUnit* unit) override;

    // A qualifying death raises "unit" on the dead unit's path position, at its death position.
    void raiseUnit(BQUnit* dead);
};
