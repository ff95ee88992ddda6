// Particle files: the dictionary of a particle system, embedded textures included, run for a few steps.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "engine/foundation/PropertyList.h"
#include "engine/scene/ParticleSystemQuad.h"

namespace bqfuzz {

int fuzzParticles(const uint8_t* data, size_t size)
{
    setUpEngine(true);
    const engine::ValueMap dictionary = engine::PropertyList::readValueMap(reinterpret_cast<const char*>(data), size);
    if (engine::ParticleSystemQuad* system = engine::ParticleSystemQuad::create(dictionary)) {
        for (int step = 0; step < 4; ++step) system->update(0.25f);
    }
    drainPool();
    return 0;
}

} // namespace bqfuzz
