// BQSkillHeroDinayunPassive ("dianyun_passive"): kills of the targeted army near the storm hero, by anyone,
// drop a reward object and pay "gold_reward" gold "action_time" seconds later.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkill.h"

class BQSkillHeroDinayunPassive : public BQSkill {
public:
    // The base init, manual only, and a listener for deaths bound to the hero.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base filter and the unit within range of the hero's floor position.
    bool isValidTarget(BQUnit* unit) override;

    // A death: paid when the dead unit is of the targeted army and a valid target.
    void onUnitDeath(BQUnit* dead);
    // The reward object at the unit's hit position, then the gold after "action_time".
    void rewardKill(BQUnit* unit);
};
