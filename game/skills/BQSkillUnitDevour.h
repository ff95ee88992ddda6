// BQSkillUnitDevour: the devourer walks up to a frozen unit, eats it outright and heals, then goes back to its path.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkill.h"

class BQSkillUnitDevour : public BQSkill {
public:
    // The base init, then "action_time", "healing_points" and the approach offset (-20, 0).
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Walks to the approach point; there it faces the victim and eats; a lost victim ends the skill.
    void updateCustom() override;
    // The base test, not in melee, and a frozen unit found in range.
    bool canExecute() override;
    // The approach point beside the victim on its facing side; the owner turns to it and leaves its path.
    void start() override;
    // The base finish; not arrived; the owner goes back to its path.
    void finish() override;
    // The bite: the skill ends, then a victim still alive is killed outright and the owner healed.
    void execAction() override;
    // The base test, the "freeze" modifier and "range" round the owner.
    bool isValidTarget(BQUnit* unit) override;
    // Always ends at once.
    bool tryAbort() override;

    // No victim, a dead one, or one no longer frozen.
    bool isTargetLost() const;
    // The eating animation, with the bite after the action time.
    void playDevour();

    const engine::Vec2& getApproachPoint() const { return _approachPoint; }
    bool hasArrived() const { return _arrived; }

private:
    float _actionTime = 0.0f;
    int _healingPoints = 0;
    engine::Vec2 _approachPoint;
    engine::Vec2 _approachOffset;
    bool _arrived = false;
};
