// BQSkillUnitMoveToTargetAndInstakill ("move_to_kill"): the owner vanishes, appears beside a target on the side it
// faces, kills it outright after "kill_time", vanishes again and comes back where it was; it is out of play
// from start to finish.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkill.h"

#include <functional>
#include <string>

class BQSkillUnitMoveToTargetAndInstakill : public BQSkill {
public:
    // The base test, then a search.
    bool canExecute() override;
    // Out of play, the base start, the origin kept; the move out, hidden, then the appear step.
    void start() override;
    // Back in play, then the base finish.
    void finish() override;
    // The base test and the unit's place 0.7 s ahead within "range" of the owner.
    bool isValidTarget(BQUnit* unit) override;
    // Back at the origin, shown and in play.
    void onCanceled() override;

    // Beside a living target with the modifier on it, the appear animation with the kill on its timer; a
    // target gone meanwhile brings the owner back at once.
    void appear();
    // The target, while it lives, is killed.
    void killTarget();
    // The return animation, hidden, then the arrival.
    void returnToOrigin();
    // At the origin again, shown; then the finish.
    void arrive();

    const engine::Vec2& getOrigin() const { return _origin; }
    bool hasAppeared() const { return _appeared; }

private:
    // The named animation followed by the call, or the call alone without the setting.
    void runOptionalAnimationThen(const char* key, const std::function<void()>& then);
    // Mounted back on its host when this strike took it off, at the origin and shown.
    void restoreAtOrigin();

    engine::Vec2 _origin;
    bool _wasAttached = false;
    bool _appeared = false;
};
