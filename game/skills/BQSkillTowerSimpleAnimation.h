// BQSkillTowerSimpleAnimation: the base of the tower skills that play the tower's animation and its current
// shooter's, with an action moment in between; subclasses act (fire, spawn, apply) in execAction.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkill.h"

#include <string>

class BQTowerUnit;

class BQSkillTowerSimpleAnimation : public BQSkill {
public:
    // The base init, then "action_time", "shooter_as_end", "sound_sufix"; the start plays its own sounds.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base start; the tower's "animation_start" + suffix (ending the skill unless "shooter_as_end"); the
    // action after getActionTime() unless "exec_action_on_finish"; the shooter's pose; "cast_objects"; the
    // suffix's sounds or "sound_start". Without "animation_start" (and "shooter_as_end") the run ends at its
    // action time (logged once).
    void start() override;
    void execAction() override {}
    // The current shooter plays its "Out" part, then the skill finishes and the shooter idles; nothing
    // once the skill no longer runs.
    void playOutAnimation() override;

    // The current shooter's shooting animation for the target's side, mirrored towards it when it may be.
    virtual void playShooterAnimation();
    // The target (the first listed one for several targets) lies below the shooter; false without one.
    virtual bool isTargetBelow(BQTowerUnit* shooter);
    // A shooter that may flip has the target on the tower's left; false without one.
    virtual bool isTargetLeft(BQTowerUnit* shooter);
    virtual float getActionTime() { return _actionTime; }

    const std::string& getAnimationSuffix() const { return _animationSuffix; }
    void setAnimationSuffix(const std::string& suffix) { _animationSuffix = suffix; }

    // How long after the action a run that waits for its projectile's warning is ended anyway.
    static constexpr float kOutWatchdogSeconds = 3.0f;

protected:
    // The target the shooter aims at: the first listed one with "max_targets" 2 or more, else the fixed one.
    BQTarget* getAimTarget() const;
    // Finishes the run of that number while the skill is still its owner's current skill: late calls of an
    // ended, cancelled or later run do nothing.
    void finishRun(unsigned int run);
    // The animation that ends the run has played: the run finishes now, or at its action when that is still
    // to come (finishing first would restart the tower's idle and drop the action with it).
    void endRunAnimation(unsigned int run);
    // The run's action moment: the action, then the finish that waited for it.
    void actRun(unsigned int run);
    // A run that waits for its projectile's warning would hang the tower for good when no warning comes
    // (projectiles that ignore "warn_skill", one removed without a hit, a tower without shooters): the run of
    // that number plays its out part anyway the watchdog's seconds after its action is due.
    void armOutWatchdog(unsigned int run, float actionTime);
    // "cast_objects": level objects laid over their common "type" at the skill's level, at their "position"
    // from the tower, in their "layer" or on the tower at "z".
    void castObjects();

    float _actionTime = 0.0f;
    bool _shooterAsEnd = false;
    std::string _animationSuffix;
    engine::ValueMap _soundSuffix;
    // Counts the starts, so a late call knows whether its run is the one going on.
    unsigned int _run = 0;
    // The run whose "Out" part already plays: a second warning changes nothing.
    unsigned int _outRun = 0;
    bool _loggedOutWatchdog = false;
    // The run whose action has run, and the run whose animation ended before its action.
    unsigned int _actedRun = 0;
    unsigned int _finishAtActionRun = 0;
    bool _loggedShortAnimation = false;
    bool _loggedNoStartAnimation = false;
};
