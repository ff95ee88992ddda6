// BQFireworksProyectile: a fireworks rocket: a plain game object moved by actions that drops a level object
// (its "particle") at a fixed interval of the fixed step, turned as the rocket is.
#pragma once

#include "game/gameplay/BQGameObject.h"

class BQFireworksProyectile : public BQGameObject {
public:
    // Null (and nothing kept) when its init refuses.
    static BQFireworksProyectile* create(engine::ValueMap settings, engine::Vec2 position);

    BQFireworksProyectile();
    // The game-object init, then "particle" and its "cooldown".
    virtual bool initWithSettings(engine::ValueMap settings, engine::Vec2 position);
    void fixedUpdate(float dt) override;
    // One particle whenever the interval has run out; at most one a step.
    void emitParticle();

    float getParticleInterval() const { return _particleInterval; }

private:
    float _timeToNextParticle = 0.0f;
    float _particleInterval = 0.0f;
    engine::ValueMap _particle;
};
