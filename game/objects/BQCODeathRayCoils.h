// BQCODeathRayCoils: one coil of a defense flag's pair, a turret that an upgrade gives the level: it rests,
// charges (its glow layer fades in), then on every tick looks for the enemy nearest the exit on its partner's
// side and in its range, plays its shot and fires a projectile at it, and rests again.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/objects/BQCommonObject.h"

#include <string>

class BQUnit;

class BQCODeathRayCoils : public BQCommonObject {
public:
    static constexpr float kGlowFadeIn = 0.466f;
    static constexpr float kDefaultTickTime = 0.3f;

    BQCODeathRayCoils() { _joinsFixedUpdate = true; }

    // The common init, then the animations and keys; "idle", ready to charge at the first step.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // The other coil of the pair.
    void setPartnerPosition(const engine::Vec2& position) { _partnerPosition = position; }
    // The rest, the charge and the searches; the game object's own step is not run.
    void fixedUpdate(float dt) override;

    // On the partner's side (along the axis where the partner lies farther), alive, inside the range.
    bool isValidTarget(BQUnit* unit);
    void startShooting();
    void fireProjectile();
    void onShootEnd();
    void playActiveLoop();
    void setState(const std::string& state) { _state = state; }
    // Stops everything and loops the animation.
    void playLoop(const std::string& animation);

    const std::string& getState() const { return _state; }
    const engine::Vec2& getPartnerPosition() const { return _partnerPosition; }
    float getCooldownTimer() const { return _cooldownTimer; }
    float getTickTime() const { return _tickTime; }
    int getRange() const { return _range; }

private:
    engine::Vec2 _partnerPosition;
    int _range = 0;
    engine::Vec2 _shootOffset;
    int _army = 0;
    float _tickAccumulator = 0.0f;
    float _tickTime = kDefaultTickTime;
    float _cooldownTimer = 0.0f;
    float _cooldown = 0.0f;
    std::string _state = "idle";
    float _actionTime = 0.0f;
};
