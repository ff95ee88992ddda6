// BQCOItemJuggernautOut: the take-off of the juggernaut item: it starts, leaves a decal and smoke on the
// ground, climbs out of the screen trailing particles at its height, and is gone.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOItemJuggernautOut : public BQCommonObject {
public:
    // Seconds of the climb and the height it ends at, 100 points above the design area.
    static constexpr float kClimbTime = 1.3f;
    static constexpr float kClimbTop = 868.0f;

    BQCOItemJuggernautOut() { _joinsFixedUpdate = true; }
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // The height climbed, then a particle when its time has come; no skills to step.
    void fixedUpdate(float dt) override;

    void playRun();
    void spawnParticle();

private:
    float _startHeight = 0.0f;
    float _particleTimer = 0.0f;
    float _particleCooldown = 0.0f;
    bool _hasParticle = false;
};
