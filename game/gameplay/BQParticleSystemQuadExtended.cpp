/*
 * Adds a fade-in for each particle to the engine's quad particle system. The ages, fades and saved
 * alphas run parallel to the engine's particle slots, so code that grows, fills or moves slots
 * must keep them aligned. update takes the place of the engine's own step: it emits, ages, drops
 * the dead and moves the living, then applies the fades just long enough to build the quads.
 */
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
    // The lists only grow. After a cut in capacity the surplus slots stay and go unused.
    if (_ages.size() >= slots) return;
    _ages.resize(slots, 0.0f);
    _fades.resize(slots, 0.0f);
    _savedAlphas.resize(slots, 0.0f);
}

void BQParticleSystemQuadExtended::addParticles(int count)
{
    fitListsToCapacity();
    // Only slots that can really be filled are reset: with 95 live of 100 and a count of 10, end
    // is 100 and slots 95 to 99 start at age 0. This comes before the engine's call, which changes
    // _particleCount.
    const int end = _particleCount + std::max(0, std::min(count, _allocatedParticles - _particleCount));
    for (int i = _particleCount; i < end; ++i) _ages[static_cast<std::size_t>(i)] = 0.0f;
    engine::ParticleSystem::addParticles(count);
}

void BQParticleSystemQuadExtended::moveParticle(int to, int from)
{
    // The saved alphas need no move, since they are written and read back within one update, after
    // the dead are gone.
    engine::ParticleSystemQuad::moveParticle(to, from);
    _ages[static_cast<std::size_t>(to)] = _ages[static_cast<std::size_t>(from)];
    _fades[static_cast<std::size_t>(to)] = _fades[static_cast<std::size_t>(from)];
}

void BQParticleSystemQuadExtended::update(float dt)
{
    fitListsToCapacity();
    // New particles are aged in the loop below within the same step, so with a fade-in of 0.5 and
    // a dt of 0.1 a newborn is first drawn at a fade of 0.2.
    addParticles(takeDueEmissions(dt));
    engine::ParticleData& p = _particleData;
    for (int i = 0; i < _particleCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        _ages[slot] += dt;
        // A fade-in time of 0 or less would divide by 0: such particles are not faded.
        _fades[slot] = _fadeInTime > 0.0f ? std::min(1.0f, _ages[slot] / _fadeInTime) : 1.0f;
        p.timeToLive[i] -= dt;
    }
    // Ages and lifetimes have already run at this point, so particles of a system that is not
    // drawn still grow old and die.
    if (!removeDeadParticles() || !drawsParticles()) return;
    advanceLiveParticles(dt);
    // The fade changes only what is drawn, not the particle's colour course.
    for (int i = 0; i < _particleCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        _savedAlphas[slot] = p.colorA[i];
        p.colorA[i] *= _fades[slot];
    }
    updateParticleQuads();
    // Made while the faded alphas stand.
    makeDueQuads();
    // Without this the fades would multiply from step to step: an alpha of 1 faded by 0.2 and then
    // by 0.4 would be drawn at 0.08 instead of 0.4.
    for (int i = 0; i < _particleCount; ++i) p.colorA[i] = _savedAlphas[static_cast<std::size_t>(i)];
    _transformSystemDirty = false;
    if (_visible && _batchNode == nullptr) postStep();
}
