// BQSkillUnitPassiveRefreshRecentlyDamaged: clears its unit's recently-damaged flag one cooldown after the last
// hit (every hit restarts its cooldown), beside whatever the unit is doing.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitPassiveRefreshRecentlyDamaged : public BQSkill {
public:
    // The base init; it runs beside other skills and is the unit's recently-damaged skill.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The flag clears and the cooldown restarts.
    void start() override;
};
