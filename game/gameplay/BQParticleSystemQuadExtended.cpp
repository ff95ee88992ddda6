#include "game/gameplay/BQParticleSystemQuadExtended.h"

#include "game/gameplay/BQParticleFactory.h"

#include <algorithm>
#include <cmath>
#include <new>

BQParticleSystemQuadExtended* BQParticleSystemQuadExtended::create(const engine::ValueMap& dictionary)
{
    auto* system = new (std::nothrow) BQParticleSystemQuadExtended();
    if (system == nullptr) return nullptr;
    if (!system->initWithDictionary(dictionary)) {
        delete system;
        return nullptr;
    }
    BQParticleFactory::usePresentationRandom(system);
    system->autorelease();
    return system;
}

bool BQParticleSystemQuadExtended::initWithTotalParticles(int numberOfParticles)
{
    if (!engine::ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    const auto slots = static_cast<std::size_t>(numberOfParticles);
    _ages.assign(slots, 0.0f);
    _fades.assign(slots, 0.0f);
    _savedAlphas.assign(slots, 0.0f);
    return true;
}

void BQParticleSystemQuadExtended::fitListsToCapacity()
{
    const auto slots = static_cast<std::size_t>(std::max(_allocatedParticles, 0));
    if (_ages.size() >= slots) return;
    _ages.resize(slots, 0.0f);
    _fades.resize(slots, 0.0f);
    _savedAlphas.resize(slots, 0.0f);
}

void BQParticleSystemQuadExtended::addParticles(int count)
{
    fitListsToCapacity();
    const int end = _particleCount + std::max(0, std::min(count, _allocatedParticles - _particleCount));
    for (int i = _particleCount; i < end; ++i) _ages[static_cast<std::size_t>(i)] = 0.0f;
    engine::ParticleSystem::addParticles(count);
}

void BQParticleSystemQuadExtended::emitForElapsedTime(float dt)
{
    if (!_isActive || !(_emissionRate > 0.0f) || !std::isfinite(_emissionRate)) return;
    const float rate = 1.0f / _emissionRate;
    const int limit = _totalParticles;
    if (_particleCount < limit) {
        _emitCounter += dt;
        if (_emitCounter < 0.0f) _emitCounter = 0.0f;
    }
    const float wanted = std::min(static_cast<float>(limit - _particleCount), _emitCounter / rate);
    const int count = std::max(0, static_cast<int>(wanted));
    addParticles(count);
    _emitCounter -= rate * static_cast<float>(count);
    _elapsed = std::max(0.0f, _elapsed + dt);
    if (_duration != DURATION_INFINITY && _elapsed > _duration) stopSystem();
}

bool BQParticleSystemQuadExtended::removeDeadParticlesWithAges()
{
    const float* ttl = _particleData.timeToLive;
    for (int i = 0; i < _particleCount; ++i) {
        if (ttl[i] > 0.0f) continue;
        while (_particleCount - 1 > i && ttl[_particleCount - 1] <= 0.0f) --_particleCount;
        const int last = _particleCount - 1;
        _particleData.copyParticle(i, last);
        _ages[static_cast<std::size_t>(i)] = _ages[static_cast<std::size_t>(last)];
        _fades[static_cast<std::size_t>(i)] = _fades[static_cast<std::size_t>(last)];
        --_particleCount;
        if (_particleCount == 0 && _isAutoRemoveOnFinish) {
            unscheduleUpdate();
            retain();
            autorelease();
            removeFromParentAndCleanup(true);
            return false;
        }
    }
    return true;
}

void BQParticleSystemQuadExtended::update(float dt)
{
    fitListsToCapacity();
    emitForElapsedTime(dt);
    engine::ParticleData& p = _particleData;
    for (int i = 0; i < _particleCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        _ages[slot] += dt;
        // A fade-in time of 0 or less would divide by 0: such particles are not faded.
        _fades[slot] = _fadeInTime > 0.0f ? std::min(1.0f, _ages[slot] / _fadeInTime) : 1.0f;
        p.timeToLive[i] -= dt;
    }
    if (!removeDeadParticlesWithAges()) return;
    if (_emitterMode == Mode::GRAVITY) {
        moveModeA(dt);
    } else {
        moveModeB(dt);
    }
    float* colors[] = {p.colorR, p.colorG, p.colorB, p.colorA};
    float* deltas[] = {p.deltaColorR, p.deltaColorG, p.deltaColorB, p.deltaColorA};
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < _particleCount; ++i) colors[c][i] += deltas[c][i] * dt;
    }
    for (int i = 0; i < _particleCount; ++i) p.size[i] = std::max(0.0f, p.size[i] + p.deltaSize[i] * dt);
    for (int i = 0; i < _particleCount; ++i) p.rotation[i] += p.deltaRotation[i] * dt;
    // The fade changes only what is drawn, not the particle's colour course.
    for (int i = 0; i < _particleCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        _savedAlphas[slot] = p.colorA[i];
        p.colorA[i] *= _fades[slot];
    }
    updateParticleQuads();
    for (int i = 0; i < _particleCount; ++i) p.colorA[i] = _savedAlphas[static_cast<std::size_t>(i)];
    _transformSystemDirty = false;
    if (_visible && _batchNode == nullptr) postStep();
}
