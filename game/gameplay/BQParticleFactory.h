// BQParticleFactory: builds weather and ambient particle effects (snow) from settings maps tuned per graphics
// quality.
#pragma once

#include "engine/foundation/Value.h"

namespace engine {
class ParticleSystem;
class ParticleSystemQuad;
}

class BQParticleFactory {
public:
    // Emitter position: the middle of the 1024-point design width, 10 points above its 768-point height.
    static constexpr float kEmitterX = 512.0f;
    static constexpr float kEmitterY = 778.0f;

    // The snow preset with the settings laid on it, after the "low", "medium" or "high" sub-map (by the save's
    // graphics profile) of the commons entry that "key" names has been laid over the settings. Autoreleased;
    // null when the preset cannot be made for the capacity.
    static engine::ParticleSystemQuad* createParticleSystem(const engine::ValueMap& settings);
    // The sub-map name of a graphics profile: 0 "low", 1 "medium", any other "high".
    static const char* qualityName(int profile);
    // The system's emissions draw from the presentation stream, leaving the gameplay sequence as it was.
    static void usePresentationRandom(engine::ParticleSystem* system);
};
