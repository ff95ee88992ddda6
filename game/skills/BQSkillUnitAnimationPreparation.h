// BQSkillUnitAnimationPreparation: a standing shooter that gets ready: it holds a ready loop and fires a shot
// every "cooldown_shoot" seconds while targets exist, until a move order or an abort ends it.
#pragma once

#include "game/skills/BQSkillUnitAnimationRange.h"

class BQSkillUnitAnimationPreparation : public BQSkillUnitAnimationRange {
public:
    // The range init, then the shot and facing timers.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // In the loop: a shot when its timer ran out and a target is found; the facing check every 5 s.
    void updateCustom() override;
    // The cooldown waits in full while the owner walks or fights.
    void tickCooldown() override;
    // The base conditions alone; the owner turns towards its path's start.
    bool canExecute() override;
    // The animated skill's finish, without the range lock.
    void finish() override;
    // The end animation, then finish; never aborted at once.
    bool tryAbort() override;
    // A rally order is refused: the end animation, then finish.
    bool preventsMoving() override;
    // The ready loop forever.
    void playActionAnimation() override;

    // The shot animation with the shot at its action time or frame, back to the loop after it.
    void playShootAnimation();
    // A mirrored owner whose path starts to its right turns right.
    void faceTowardsPathStart();
    // Stops the owner's actions, plays "animation_end", then finish.
    void playEndAndFinish();

    bool isBusy() const { return _busy; }
    float getShootTimer() const { return _shootTimer; }

private:
    bool _busy = false;
    float _shootTimer = 0.0f;
    float _shootInterval = 0.0f;
    float _faceTimer = 0.0f;
    float _facePeriod = 5.0f;
    bool _ending = false;
};
