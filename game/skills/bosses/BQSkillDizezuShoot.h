// BQSkillDizezuShoot ("dizezu_shoot"): the castle ally's spell, the player's extra weapon. It charges on its
// cooldown while its owner is idle (a balloon over his head), and a touch on him fires it: a projectile thrown
// up falls ahead of an enemy, or on a random path point on the aimed side, and hurts the enemies around. In
// demon mode the touch orders the summoned demon to use its fire instead, rings pulsing between the two.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/skills/bosses/BQSkillCutscene.h"

#include <string>

namespace engine {
class Sprite;
}

class BQUnit;

class BQSkillDizezuShoot : public BQSkill {
public:
    static constexpr const char* kFightTauntId = "taunt_fight";
    static constexpr const char* kDemonFireId = "demon_dizezu_fire";
    static constexpr const char* kDemonRetreatId = "demon_dizezu_retreat_out";
    // The projectile falls from this height at this many seconds per 800 points.
    static constexpr float kSkyY = 800.0f;
    static constexpr float kFallTime = 0.7f;
    // The side of the map the aim chooses between.
    static constexpr float kMiddleX = 1024.0f;
    // Random path points drawn for a landing on the aimed side before the last one is taken.
    static constexpr int kMaxDraws = 100;
    static constexpr float kHaloPeriod = 0.9f;
    static constexpr float kLaunchDelay = 0.2f;

    ~BQSkillDizezuShoot() override;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The step, then a trail sprite while the projectile flies.
    void update(float dt) override;
    // The cooldown, then the charge once it is out and the owner runs no skill.
    void tickCooldown() override;
    // The owner's fight taunt speaks again.
    void finish() override;
    // The launch, or in demon mode the demon's fire.
    void execAction() override;
    // The fire, when charged and allowed.
    void onOwnerTouched() override;

    // The demon of demon mode (kept while it is in the level); an overload, the base's takes a target snapshot.
    using BQSkill::setTarget;
    void setTarget(BQUnit* demon);
    BQUnit* getDemonTarget() { return _demon.get(); }
    bool isCharged() const { return _charged; }
    void setCharged(bool charged) { _charged = charged; }
    bool isAimRight() const { return _aimRight; }
    void setAimRight(bool aimRight) { _aimRight = aimRight; }
    bool isDemonMode() const { return _demonMode; }
    void setDemonMode(bool demonMode);

    // Puts the spell away without firing; the charge stays as it is.
    void retreat();
    void showBalloon();

    engine::Sprite* getBalloon() const { return _balloon; }
    BQGameObject* getProjectile() const { return _projectile; }
    // Where the projectile comes down: ahead of a target, else a random path point on the aimed side.
    engine::Vec2 chooseLanding();

private:
    BQUnit* ownerUnit() const;
    BQSkill* fightTaunt() const;
    void charge();
    void onChargeEnd();
    void showHalos();
    void hideBalloon();
    void launch();
    void aimProjectile();
    void impact();
    void addTrail();
    // The owner loops the animation; a missing one is logged and left out.
    void loopOwner(const std::string& name);

    engine::Sprite* _balloon = nullptr;
    BQGameObject* _projectile = nullptr;
    int _areaRange = 0;
    int _damageMin = 0;
    int _damageMax = 0;
    int _damageType = 3;
    bool _demonMode = false;
    BQHeldObject<BQUnit> _demon;
    bool _charged = false;
    bool _aimRight = true;
};
