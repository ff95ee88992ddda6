// BQSkillUnitInfuserChargeCrystal: an enemy that walks up to an open crystal of its army, channels a ray into
// it for a number of animation loops and hands it its charge; given up, it sends the crystal back to idle.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkillUnitAnimation.h"

class BQBullet;
class BQSkillTowerOverchargeCrystal;

class BQSkillUnitInfuserChargeCrystal : public BQSkillUnitAnimation {
public:
    ~BQSkillUnitInfuserChargeCrystal() override;

    // The animation init; a dummy for the level when no crystal of its army exists; the two sounds.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Not in melee, the base conditions, and an open crystal in range (kept as the one to charge).
    bool canExecute() override;
    // An uncharged crystal that no one charges, open, with a crystal skill, and within "range" when given.
    bool isValidTargetObject(BQGameObject* object) override;
    // The animation start, facing the crystal, which is marked as being charged.
    void start() override;
    void finish() override;
    void onCanceled() override;
    // The crystal back to idle, the ray ended, then the finish.
    bool tryAbort() override;
    // The first pass starts the ray and the charging; the last one hands over the charge.
    void playActionAnimation() override;

    BQGameObject* getCrystal() const { return _crystal; }
    BQBullet* getRay() const { return _ray; }

private:
    BQSkillTowerOverchargeCrystal* crystalSkill() const;
    void setCrystal(BQGameObject* crystal);
    void setCrystalCharging(bool charging);
    void startRay();
    void endRay();
    // A charge in progress goes back to idle; a finished one keeps its shot.
    void giveUpCharge();

    // Retained while it is held.
    BQGameObject* _crystal = nullptr;
    // Retained: a ray may end itself.
    BQBullet* _ray = nullptr;
    engine::ValueMap _loopSound;
    engine::ValueMap _endSound;
};
