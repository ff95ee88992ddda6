// A quad particle system whose particle arrays and file name rules the particle tests can reach.
#pragma once

#include "engine/scene/ParticleSystemQuad.h"

namespace bqtest {

class ParticleProbe : public engine::ParticleSystemQuad {
public:
    // Null when the system cannot hold that many particles, else autoreleased.
    static ParticleProbe* make(int particles)
    {
        auto* probe = new ParticleProbe();
        if (!probe->initWithTotalParticles(particles)) {
            delete probe;
            return nullptr;
        }
        probe->autorelease();
        return probe;
    }
    engine::ParticleData& data() { return _particleData; }
    int allocated() const { return _allocatedParticles; }
    using ParticleSystem::textureNameInDirectory;
};

} // namespace bqtest
