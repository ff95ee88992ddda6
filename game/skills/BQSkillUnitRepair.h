// BQSkillUnitRepair: an enemy that finds an overheated machine of its side, channels a repair ray into it for
// the machine's number of loops and brings it back; interrupted, the machine blows up.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkillUnitAnimation.h"

class BQBullet;
class BQSkillUnitOverheat;

class BQSkillUnitRepair : public BQSkillUnitAnimation {
public:
    ~BQSkillUnitRepair() override;

    // The skill base's init only: "action_time" is the delay of the ray, read here.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions, not in melee, and a machine to repair.
    bool canExecute() override;
    // The machine's explosion held, the animation for its "repair_loop_times", the machine reserved and the ray
    // after the delay.
    void start() override;
    // The animation finish; a machine still overheated is repaired; its reservation ends in every case.
    void finish() override;
    void execAction() override {}
    // An overheated machine that no one repairs, with an overheat skill, within "range".
    bool isValidTarget(BQUnit* unit) override;
    // An interrupted repair blows the machine up.
    void onCanceled() override;
    bool tryAbort() override;
    bool forceCancel() override;
    // A repairer that dies before completing any repair advances "achievement_no_repair".
    bool onDeath(bool byAttack) override;
    // The ray ends on the last pass.
    void playActionAnimation() override;

    void explodeTarget();
    int getRepairsDone() const { return _repairsDone; }
    BQBullet* getRay() const { return _ray; }

private:
    BQUnit* machine() const;
    BQSkillUnitOverheat* machineSkill() const;
    // Overheated machines are disabled, and the level's searches pass over disabled units.
    bool findMachine();
    void startRay();
    void endRay();
    void releaseMachine();

    float _repairDelay = 0.0f;
    engine::ValueMap _repairSound;
    int _repairsDone = 0;
    // Retained: a ray may end itself.
    BQBullet* _ray = nullptr;
};
