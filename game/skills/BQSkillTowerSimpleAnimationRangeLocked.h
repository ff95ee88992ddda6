// BQSkillTowerSimpleAnimationRangeLocked ("range_locked"): the blazing watcher's beam: the mages and the gem
// play their shooting sequence, a beam locks onto one enemy and, while the enemy stays alive and in range,
// charges level by level (the strongest looks from level 4); losing the enemy closes the beam. With
// "is_instakill" it fires one charged blast instead.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkill.h"

class BQBullet;
class BQTowerDarkArmyBlazingWatcher;

class BQSkillTowerSimpleAnimationRangeLocked : public BQSkill {
public:
    // Lets go of the beam and the sparkles.
    ~BQSkillTowerSimpleAnimationRangeLocked() override;

    // The base init; refused, with an error line, on an owner that is not a blazing watcher; the charge
    // settings and the sparkles (not yet in the level).
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The sparkles stand over the tower's final floor point.
    void onOwnerReady() override;
    // Each step of a charging beam: the next charge level when its time comes, or the closing once the target
    // is dead, gone or out of range.
    void updateCustom() override;
    // The base conditions, then the target search.
    bool canExecute() override;
    // The mages come in and loop, the gem starts shooting at 0.166 s, the beam goes at 0.5 s (1.25 s for a
    // blast).
    void start() override;
    // Charge level 1 again, then the base finish.
    void finish() override;
    // The beam from "proyectile" at the found target, and the sparkles on the top layer.
    void execAction() override;
    // The base filter, then the unit's floor point in the range band round the tower's base.
    bool isValidTarget(BQUnit* unit) override;
    // The base level data, "is_instakill" and, without it, "increment_max" of the level.
    void loadLevelData() override;
    // The beam goes out, then the closing.
    void onCanceled() override;
    // {"damage": {"min", "max"} at the charge level times the tower's multiplier, "cooldown", "range"}.
    engine::ValueMap getInfo() override;
    // The beam removed by others is forgotten.
    void onObjectRemoved(BQGameObject* object) override;

    BQBullet* getBeam() const { return _beam; }
    // Retained: a beam that ends by itself without telling its listeners must not leave a dangling pointer.
    void setBeam(BQBullet* beam);
    BQGameObject* getSparkles() const { return _sparkles; }
    // Retains the new sparkles and releases the old ones.
    void setSparkles(BQGameObject* sparkles);

    // Closes a shot: the sparkles fade, the gem and the mages play their ends, the tower's pending steps stop;
    // the skill finishes when the gem's end is over (0.4 s later after a blast).
    void endShooting();
    void fadeOutSparkles();

    int getChargeLevel() const { return _chargeLevel; }
    int getIncrementMax() const { return _incrementMax; }
    float getIncrementCooldown() const { return _incrementCooldown; }
    bool isShooting() const { return _shooting; }
    bool isInstakill() const { return _isInstakill; }

private:
    // The fixed target, or the first found one.
    BQTarget* getFoundTarget() const;
    // Every mage loops "loop".
    void loopMages();
    // The gem's opening has ended: a blast closes, a beam loops "shootLoop".
    void onGemShotStarted();
    void raiseCharge();
    // Runs on the tower after the delay, while the skill is in play.
    void runOnTower(const std::function<void()>& call, float seconds);

    BQBullet* _beam = nullptr;
    BQGameObject* _sparkles = nullptr;
    BQTowerDarkArmyBlazingWatcher* _watcherTower = nullptr;
    float _chargeTimer = 0.0f;
    float _incrementCooldown = 0.0f;
    int _chargeLevel = 1;
    int _incrementMax = 1;
    bool _shooting = false;
    bool _isInstakill = false;
};
