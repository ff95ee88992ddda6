// BQSkillUnitAttack ("unit_attack"): an attack that does not wait for blocking: the owner flies to the nearest
// target in range with its own movement, lunges at it and clings to it, striking while it stays in range.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkill.h"

class BQCommonObject;

class BQSkillUnitAttack : public BQSkill {
public:
    ~BQSkillUnitAttack() override;
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Releases the target when it is gone or out of range; clings, or approaches and strikes on arrival.
    void updateCustom() override;
    // The base test and a target in range.
    bool canExecute() override;
    // Current skill, cooldown, own movement, and the nearest found target (not the base start).
    void start() override;
    // The release, the base finish, then the hit effect goes.
    void finish() override;
    // Turns to the target, plays the attack with its blow, and lunges.
    void execAction() override;
    // The base filter and within "range" of the owner's effective position.
    bool isValidTarget(BQUnit* unit) override;
    // "damage" at the level sets both bounds, else "damage_min" and "damage_max".
    void loadLevelData() override;
    // The release without the base finish.
    void onCanceled() override;

    // The owner turns to the target's side; the hit effect moves to the mirrored place with it.
    void faceTargetAndHit();
    // The blow at "action_time": experience, damage of the target's blood, the hit effect.
    void onAttackHit();
    // The next attack while the target stays in reach; else the owner lets go.
    void onAttackAnimationEnd();

    bool isAttacking() const { return _attacking; }
    int getDamageMin() const { return _damageMin; }
    int getDamageMax() const { return _damageMax; }
    BQCommonObject* getHitObject() const { return _hitObject; }

private:
    // The owner's own movement back, the follower's return, no target.
    void release();
    void removeHitObject();
    // Only while this skill runs and still holds its target: late animation calls after a release do nothing.
    bool isHoldingTarget() const;
    BQUnit* getTargetUnit() const;
    engine::Vec2 getClingPoint() const;

    bool _attacking = false;
    int _damageMin = 0;
    int _damageMax = 0;
    int _ignoreArmorPoints = 0;
    int _damageType = 0;
    engine::ValueMap _attackSound;
    BQCommonObject* _hitObject = nullptr;
};
