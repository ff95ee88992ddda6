// BQSkillUnitOverheat: a machine that does not die of its wounds but overheats, glowing where it stands until a
// repairer brings it back or it blows up after "duration" (or at once when it is the last enemy standing).
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkill.h"

class BQSkillUnitOverheat : public BQSkill {
public:
    // The explosion timer's tag on the machine.
    static constexpr int kExplosionTag = 666;

    // The base init; manual only, and stepped while its dead owner is disabled; the two sounds.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Once the last wave is out, every 0.03 s: with no living enemy left the machine explodes.
    void updateCustom() override;
    bool canExecute() override { return true; }
    // The base start, the "fx" after its delay, "animation_start" when given, then the overheat.
    void start() override;
    // An overheated machine stops its loop sound and cools.
    void onCanceled() override;
    // A kill outright dies at once; any other death overheats, and the rewards wait.
    bool onDeath(bool byAttack) override;

    // Overheated, its loop forever and the explosion timer running.
    void beginOverheat();
    // Only while overheated: the death animation, the rewards and the death sounds, once.
    void explode();
    // The repairer finished: the machine lives again at "health_percentage" of its health.
    void onRepaired();
    void stopExplosionTimer();
    int getRepairLoopTimes() const;

private:
    BQUnit* machine() const { return _ownerUnit; }

    engine::ValueMap _loopSound;
    engine::ValueMap _deathSound;
    float _checkTimer = 0.0f;
};
