// BQSkillUnitFollowParent ("follow"): keeps a companion unit with the unit it follows, the owner of its leader
// skill, wandering round its place beside it and catching up with a movement of its own when the leader walks.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkill.h"

class BQUnit;

class BQSkillUnitFollowParent : public BQSkill {
public:
    // Within this distance of its aim the follower counts as there.
    static constexpr float kArrivalDistance = 10.0f;

    // The base init, "position" and "offset"; the owner's follow skill.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Replaces the whole base step: no cooldown, no start; steps the owner towards its aim.
    void update(float dt) override;

    virtual bool isReturning() const { return _returning; }
    virtual void setReturning(bool returning) { _returning = returning; }
    // Not retained: the leader's pet skill clears it when its owner leaves the level.
    virtual BQSkill* getLeaderSkill() const { return _leaderSkill; }
    virtual void setLeaderSkill(BQSkill* skill) { _leaderSkill = skill; }
    // The unit followed: the leader skill's owner; null without a leader or when it is not a unit.
    BQUnit* getParentUnit() const;
    // The owner takes the "move_type_returning" movement (when the settings have one) and is returning.
    void startReturning();

    const engine::Vec2& getPositionOffset() const { return _position; }
    const engine::Vec2& getWanderOffset() const { return _wanderOffset; }
    // Where the owner heads now: the leader's floor position, the offset and the wander offset.
    engine::Vec2 getAim() const;

private:
    // Back to the movement of the owner's own "move_type" (none without one).
    void stopReturning();

    engine::Vec2 _position;
    int _wanderRadius = 0;
    engine::Vec2 _wanderOffset;
    bool _returning = false;
    BQSkill* _leaderSkill = nullptr;
};
