// BQSkillBossVikingDragonFlyAttack ("boss_viking_dragon_fly_attack"): the rider's dragon takes off, flies beside
// an enemy of the boss, plays its attack with one projectile, and flies back to its perch.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkill.h"

class BQUnitBossViking;

class BQSkillBossVikingDragonFlyAttack : public BQSkill {
public:
    static constexpr float kStandOff = 100.0f;
    static constexpr float kOutSpeed = 200.0f;
    static constexpr float kReturnSpeed = 130.0f;
    static constexpr int kLoops = 4;
    // Dragons right of the split land on the right perch, mirrored.
    static constexpr float kPerchSplitX = 490.0f;
    static constexpr float kFinishAfterReturn = 5.0f;
    static const engine::Vec2 kLeftPerch;
    static const engine::Vec2 kRightPerch;

    ~BQSkillBossVikingDragonFlyAttack() override;

    // The base init; then it listens for the dragon's "bq_event_boss_viking_flying".
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions and a target found.
    bool canExecute() override;
    // The dragon takes off, unless the level is about to be won: then only the cooldown starts over.
    void start() override;
    // Loops and projectile ready for the next attack.
    void finish() override;
    // A dragon that leaves the level before its take-off is heard ends the wait.
    void updateCustom() override;
    void onCanceled() override;

    // The dragon is airborne: the flight out, when this skill's own take-off is awaited.
    void onDragonFlying();

    bool isWaitingForFlight() const { return _waitingForFlight; }
    int getLoopsLeft() const { return _loopsLeft; }
    bool isProjectileFired() const { return _projectileFired; }
    const engine::Vec2& getTargetPoint() const { return _targetPoint; }

private:
    BQUnitBossViking* dragon() const;
    void arrive();
    void loopStep();
    void fire();
    void flyBack();
    // Loops, projectile and wait as before an attack.
    void resetAttack();

    engine::Vec2 _targetPoint;
    bool _waitingForFlight = false;
    int _loopsLeft = kLoops;
    bool _projectileFired = false;
    // Between start and finish or cancel; a chain step that comes later does nothing.
    bool _attacking = false;
    // The target as the start found it (retained): a target let go before the take-off still gives its point.
    BQTarget* _flightTarget = nullptr;
};
