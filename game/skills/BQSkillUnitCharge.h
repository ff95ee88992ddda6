// BQSkillUnitCharge ("charge"): the owner dashes along its path at a changed speed for a while, hurting the units
// of the target army it passes every "tick_time".
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkill.h"

class BQSkillUnitCharge : public BQSkill {
public:
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The time limit, one step of walking and the damage ticks.
    void updateCustom() override;
    // The base test and the owner not in melee.
    bool canExecute() override;
    // Sound, blockability, speed and walk prefix of the charge; back onto the path.
    void start() override;
    // The cooldown again when blockable, the sounds, then everything the charge changed goes back.
    void finish() override;
    void onCanceled() override;
    // A blockable charge ends when it is aborted.
    bool tryAbort() override;

    // One damage tick: at most "max_units" living units within "range"; the number hit.
    int damageTick();

    float getElapsed() const { return _elapsed; }
    bool isCharging() const { return _charging; }

private:
    void reset();
    // "speed_multiplier"; 1 when absent or not above 0.
    float speedMultiplier() const;

    float _elapsed = 0.0f;
    float _tickTime = 0.0f;
    int _damageMin = 0;
    int _damageMax = 0;
    bool _charging = false;
};
