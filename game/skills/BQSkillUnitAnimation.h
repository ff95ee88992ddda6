// BQSkillUnitAnimation: a unit skill played as an animation with one action moment: the animation for the
// target's direction, the moment inside it, looping and timed forms, a first-time animation and the closing.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkill.h"

#include <string>

namespace engine {
class FiniteTimeAction;
}

class BQSkillUnitAnimation : public BQSkill {
public:
    // The base init, then the timing, first-time, end, sides and loop keys.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Picks the action animation (direction entry, random entry, idle animation or plain keys) and runs its
    // loop, timed or plain form; then faces the target and plays "run_parent_animation" on the host.
    void start() override;
    // Clears the suffix and the random pick, then the base finish.
    void finish() override;
    // The base values, then "loop_time" and "loop_duration" at the level.
    void loadLevelData() override;
    // Each of these brings the first-time animation back.
    void onCanceled() override;
    bool onDeath(bool byAttack) override;
    bool preventsMoving() override;
    // While current: after "delay_to_end" (when set) the owner's actions stop and the end animation closes.
    void playOutAnimation() override;

    // One loop cycle with its action, or the end once the cycles are done or the target is lost.
    virtual void playActionAnimation();
    // The loop animation forever, with no action.
    virtual void playLoopAnimation();
    // The timed loop: the loop animation (or its first frame) held "loop_duration" seconds, then the end.
    virtual void playEndAnimation();
    // The animation, then finish; an empty name finishes at once.
    virtual void playFinalAnimation(std::string name);
    // With "flip_toward_target": mirrored when the target's hit x is at or left of the owner.
    virtual void faceTarget();
    // The direction key of the target's angle: "angles" first match, else up / down / lateral.
    virtual void chooseAngleAnimation();

    // Other skills change the cycle count of a running skill.
    void setLoopTime(int loopTime) { _loopTime = loopTime; }
    int getLoopTime() const { return _loopTime; }
    const std::string& getAngleAnimation() const { return _angleAnimation; }
    const std::string& getKeySuffix() const { return _keySuffix; }
    void setKeySuffix(const std::string& suffix) { _keySuffix = suffix; }
    int getSideIndex() const { return _sideIndex; }
    void setSideIndex(int index) { _sideIndex = index; }
    float getActionTime() const { return _actionTime; }

    // The direction key for an angle in whole degrees (0..360) by the fixed table.
    static std::string angleKey(int degrees);

protected:
    // The target the direction and facing look at: the fixed one with "max_targets" 1, else the first listed.
    BQTarget* getAimTarget() const;
    // "animation_loop" / "animation_end" of the chosen direction entry, else of the settings.
    std::string getLoopName() const;
    std::string getEndName() const;
    // The owner's animation with a call of act at the action frame.
    engine::FiniteTimeAction* createOwnerAnimateWithAction(const std::string& name);
    // The plain form's list: the first-time animation when due, then the action animation timed or by frame.
    void runPlainForm(const std::string& startName, const std::string& actionKey);
    void runLoopForm(const std::string& startName);
    // The animation then finish, with the owner's other actions left running; an empty name finishes now.
    void playFinalAnimationWithoutStop(const std::string& name);

    float _actionTime = 0.0f;
    int _actionFrame = 0;
    int _loopTime = 0;
    int _loopCount = 0;
    float _loopDuration = 0.0f;
    bool _loopEndOnLostTarget = false;
    std::string _angleAnimation;
    std::string _firstTimeAnimation;
    std::string _firstTimeAnimationSaved;
    std::string _endAnimation;
    std::string _keySuffix;
    int _randomAnimationIndex = -1;
    engine::ValueVector _sides;
    int _sideIndex = -1;
};
