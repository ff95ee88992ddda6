// BQParticleSystemQuadExtended: the engine's quad particle system read from a particle file, whose particles
// fade in over a fixed time after they are born.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/scene/ParticleSystemQuad.h"

#include <vector>

class BQParticleSystemQuadExtended : public engine::ParticleSystemQuad {
public:
    // From a particle-file map (texture names through the search paths); null when the map is refused.
    static BQParticleSystemQuadExtended* create(const engine::ValueMap& dictionary);

    // The engine's allocation, then one age, fade and saved alpha per slot.
    bool initWithTotalParticles(int numberOfParticles) override;
    // The engine's step, with every particle's alpha drawn times its fade-in.
    void update(float dt) override;
    // Emits as the engine does; the new particles start at age 0.
    void addParticles(int count);

    // Seconds from birth to full alpha; 0 or less draws particles at full alpha from birth.
    float getFadeInTime() const { return _fadeInTime; }
    void setFadeInTime(float seconds) { _fadeInTime = seconds; }
    // Per slot; the first getParticleCount() belong to the live particles.
    const std::vector<float>& getAges() const { return _ages; }
    const std::vector<float>& getFades() const { return _fades; }

protected:
    BQParticleSystemQuadExtended() = default;

    // Ages and fades move with their particles.
    void moveParticle(int to, int from) override;

private:
    // A capacity grown by setTotalParticles reallocates the engine's arrays without initWithTotalParticles.
    void fitListsToCapacity();

    float _fadeInTime = 0.0f;
    std::vector<float> _ages;
    std::vector<float> _fades;
    std::vector<float> _savedAlphas;
};
