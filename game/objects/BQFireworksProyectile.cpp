/*
 * Moves a countdown on with the fixed step and spawns the configured particle object each time it
 * runs out. Init must come first, as it fills the interval and the particle's settings.
 */
#include "game/objects/BQFireworksProyectile.h"

#include "game/app/BQUtils.h"

#include <new>

using engine::ValueMap;
using engine::Vec2;

BQFireworksProyectile* BQFireworksProyectile::create(ValueMap settings, Vec2 position)
{
    auto* rocket = new (std::nothrow) BQFireworksProyectile();
    if (rocket == nullptr) return nullptr;
    if (!rocket->initWithSettings(std::move(settings), position)) {
        delete rocket;
        return nullptr;
    }
    rocket->autorelease();
    return rocket;
}

BQFireworksProyectile::BQFireworksProyectile()
{
    // Its particles follow the fixed step.
    _joinsFixedUpdate = true;
}

bool BQFireworksProyectile::initWithSettings(ValueMap settings, Vec2 position)
{
    if (!BQGameObject::init(std::move(settings), position)) return false;
    // Read from the member, since the parameter has been moved from.
    _particle = BQUtils::getValue(_settings, "particle").asValueMap();
    _particleInterval = BQUtils::getValue(_particle, "cooldown").asFloat();
    _timeToNextParticle = _particleInterval;
    return true;
}

void BQFireworksProyectile::fixedUpdate(float dt)
{
    BQGameObject::fixedUpdate(dt);
    emitParticle();
}

void BQFireworksProyectile::emitParticle()
{
    _timeToNextParticle -= getDeltaTime();
    if (_timeToNextParticle > 0.0f) return;
    BQUtils::spawnRotatedCommonObject(getPosition(), -1, _particle, nullptr, getRotation());
    // The overshoot is dropped, not carried over: with a 0.25 s interval and 0.1 s steps, the
    // third step reaches -0.05 and spawns, so particles come every 0.3 s.
    _timeToNextParticle = _particleInterval;
}
