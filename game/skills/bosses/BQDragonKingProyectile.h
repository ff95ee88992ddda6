// BQDragonKingProyectile: the sea dragon's water shot. It rises off the top of the field, falls straight
// onto its target, leaves its "hit" objects there and goes; a trail of "particle" objects follows its flight.
// It harms nothing itself.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/gameplay/BQGameObject.h"

class BQDragonKingProyectile : public BQGameObject {
public:
    static constexpr const char* kFrame = "dragon_king_boss_projectile.png";
    // Where it turns over, above the field, and its speed both ways.
    static constexpr float kTopY = 800.0f;
    static constexpr float kSpeed = 1200.0f;
    static constexpr float kPauseAbove = 0.2f;

    // Null when the game object's init fails.
    static BQDragonKingProyectile* create(const engine::ValueMap& settings, const engine::Vec2& position);

    virtual bool initWithSettings(engine::ValueMap settings, engine::Vec2 position);
    void fixedUpdate(float dt) override;
    // The flight to the target, the hit and the removal.
    void launchAt(const engine::Vec2& target);
    void updateParticles();
    void onHit();

protected:
    BQDragonKingProyectile() { _joinsFixedUpdate = true; }

private:
    engine::ValueMap _particle;
    float _particleInterval = 0.0f;
    float _particleCountdown = 0.0f;
    engine::ValueVector _hits;
};
