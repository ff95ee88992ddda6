// BQCOCannonDarur: a pair of cannons of a boss stage, each with a chicken beside it, that from a given wave
// on take turns bombarding the player's towers: the shell rises out of view, falls on the chosen tower and
// puts its modifier on it. Towers near the mega knight a boss skill binds are preferred.
#pragma once

#include "game/objects/BQCommonObject.h"

#include <string>

namespace engine {
class EventCustom;
class Sprite;
}

class BQTower;

class BQCOCannonDarur : public BQCommonObject {
public:
    BQCOCannonDarur() { _joinsFixedUpdate = true; }
    // Releases the shell and the second cannon.
    ~BQCOCannonDarur() override;

    // The common init, then the shell (hidden, top layer), the second cannon at "position2" (entities layer),
    // the two chickens, the timers and the wave listener. Inactive until "enable_on_wave" starts.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // Skills; then, once activated, the shell's trail, the shot timer and the chickens' timer (both only
    // while "waiting").
    void fixedUpdate(float dt) override;
    // The shell and the second cannon with its chicken stop too: their steps call back into this object.
    void cleanup() override;
    // The common answer; the target tower and the mega knight are dropped when either is the object.
    void onTargetRemoved(BQGameObject* object) override;

    // Towers near this unit are preferred (within "mega_knight_range").
    void setMegaKnight(BQGameObject* unit) { _megaKnight = unit; }
    BQGameObject* getMegaKnight() const { return _megaKnight; }

    virtual bool isProjectileRising() const { return _projectileRising; }
    virtual void setProjectileRising(bool rising) { _projectileRising = rising; }
    virtual const std::string& getState() const { return _state; }
    virtual void setState(const std::string& state) { _state = state; }
    virtual bool isActivated() const { return _activated; }
    virtual void setActivated(bool activated) { _activated = activated; }

    // "enable_on_wave" activates; "update_cooldown_on_wave" sets the cooldown and the running timer to
    // "cooldown_update".
    void onNextWave(engine::EventCustom* event);
    // At most 1024 to the right, not excluded by name, not carrying the modifier's id yet.
    bool isValidTower(BQTower* tower) const;
    // The first tower within the mega knight's range band, else the first of the list.
    BQTower* pickTowerNearMegaKnight(const engine::Vector<BQTower*>& towers) const;

    float getCooldown() const { return _cooldown; }
    float getCooldownTimer() const { return _cooldownTimer; }
    float getChickenTimer() const { return _chickenTimer; }
    int getFiringSide() const { return _firingSide; }
    BQTower* getTargetTower() const { return _targetTower; }
    const engine::Vec2& getTargetPosition() const { return _targetPosition; }
    BQGameObject* getSecondCannon() const { return _secondCannon; }
    // 0: the chicken beside this cannon, 1: beside the second.
    BQGameObject* getChicken(int side) const { return side == 0 ? _chicken : _secondChicken; }
    engine::Sprite* getProjectile() const { return _projectile; }

private:
    BQGameObject* makeFigure(const char* animationsKey);
    // A tower of the search (random order, at most 10), or null.
    BQTower* searchTower() const;
    BQGameObject* firingCannon() { return _firingSide == 0 ? static_cast<BQGameObject*>(this) : _secondCannon; }
    void startCharge();
    void fire();
    void onFireEnd();
    void onImpact();
    void spawnTrailParticle();
    void playChicken();
    void playSetting(const char* key);

    float _cooldownTimer = 0.0f;
    float _cooldown = 0.0f;
    float _actionTime = 0.0f;
    BQGameObject* _secondCannon = nullptr;
    BQGameObject* _chicken = nullptr;
    BQGameObject* _secondChicken = nullptr;
    float _chickenTimer = 0.0f;
    float _chickenCooldown = 0.0f;
    int _firingSide = 0;
    BQTower* _targetTower = nullptr;
    engine::Vec2 _targetPosition;
    // Retained, with the second cannon, so that clean-up can stop their steps whatever went first.
    engine::Sprite* _projectile = nullptr;
    float _trailTimer = 0.0f;
    float _trailCooldown = 0.0f;
    BQGameObject* _megaKnight = nullptr;
    float _megaKnightRange = 0.0f;
    bool _projectileRising = false;
    std::string _state;
    bool _activated = false;
};
