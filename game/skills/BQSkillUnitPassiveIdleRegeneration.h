// BQSkillUnitPassiveIdleRegeneration: at each cooldown a hurt unit that rests (not hit lately, not walking to a
// point, no opponent) heals a few points, once its health is down to "min_health_to_activate".
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitPassiveIdleRegeneration : public BQSkill {
public:
    // The base init, then "healing_points", "override_conditions" and "min_health_to_activate" (1 when absent).
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions, not at full health, at rest unless "override_conditions", and at or below the
    // health share.
    bool canExecute() override;
    // Experience, the healing (up to the maximum), and the cooldown restarts.
    void start() override;
    // The base level data and "healing_points" of the level.
    void loadLevelData() override;

    int getHealingPoints() const { return _healingPoints; }
    float getMinHealthToActivate() const { return _minHealthToActivate; }

private:
    int _healingPoints = 0;
    bool _overrideConditions = false;
    float _minHealthToActivate = 1.0f;
};
