// BQSkillUnitMoveToTargetAndDeath ("move_to_target_and_death"): a short-lived unit that turns about now and then
// until an enemy comes in range, then runs at the nearest one and dies when it reaches it or its time is up.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitMoveToTargetAndDeath : public BQSkill {
public:
    // The chance of turning about each time the turn timer runs out.
    static constexpr float kTurnChance = 0.4f;

    // The base init, "duration" as the life time and the first turn timer.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The life time runs down; the chase, a new search, or the turning about.
    void updateCustom() override;
    // The base test and the unit's floor position within "range" of the owner.
    bool isValidTarget(BQUnit* unit) override;

    // A search: the nearest of the units found (the first on equal distances) becomes the fixed target.
    bool searchTarget();

    float getLifeLeft() const { return _lifeLeft; }
    float getTurnTimer() const { return _turnTimer; }
    bool isChasing() const { return _chasing; }
    bool isOwnerDead() const { return _dead; }

private:
    void chaseStep();
    void killOwner();
    void drawTurnTimer();

    float _lifeLeft = 0.0f;
    float _turnTimer = 0.0f;
    bool _chasing = false;
    bool _dead = false;
};
