// BQSkillUnitRTSPatrol ("rts_patrol"): lets a free-moving defender (block type 3) leave its rally point to meet
// the nearest enemy in its patrol area round that point.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkill.h"

class BQSkillUnitRTSPatrol : public BQSkill {
public:
    // A patrol target further than this many patrol ranges from the rally point is given up.
    static constexpr float kLeaveFactor = 1.5f;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Walks to the meeting point; there it is in the fight; a target out of the area ends the patrol.
    void updateCustom() override;
    // Block type 3, the base test, the nearest enemy in the area, and the owner not already at it.
    bool canExecute() override;
    // The meeting point: beside the target on a range ellipse of 50, facing the owner's side.
    void start() override;
    void finish() override;
    // Records the nearest blockable enemy in the area as the fixed target; always false, so every one is seen.
    bool isValidTarget(BQUnit* unit) override;
    bool tryAbort() override;

    int getPatrolRange() const { return _patrolRange; }
    const engine::Vec2& getMeetingOffset() const { return _meetingOffset; }

private:
    int _patrolRange = 0;
    engine::Vec2 _meetingOffset;
};
