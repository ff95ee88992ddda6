// BQSkillUnitPassiveModifierOnSelf: the owner takes its "modifiers" (at level 1) whenever a unit of the
// searched army dies in range of it; never started by the skill loop.
#pragma once

#include "game/skills/BQSkill.h"

namespace engine {
class EventCustom;
}

class BQSkillUnitPassiveModifierOnSelf : public BQSkill {
public:
    // The base init, manual only, and a "bq_event_unit_death" listener bound to the owner's node.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base test and inside the range band round the owner's floor position.
    bool isValidTarget(BQUnit* unit) override;

    // A death of the searched army (3 takes both) that the test accepts gives the owner the modifiers.
    void onUnitDeath(BQUnit* dead);

private:
    void onUnitDeathEvent(engine::EventCustom* event);
};
