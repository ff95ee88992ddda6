// BQUnitCorrosiveSoul: a unit that leaves a trail of particle objects behind it for as long as it lives.
#pragma once

#include "game/entities/BQUnit.h"

class BQUnitCorrosiveSoul : public BQUnit {
public:
    using BQUnit::init;
    // Starts the trail.
    bool init(engine::ValueMap settings, engine::Vec2 position, int level) override;
    // One burst of "particle" objects (two while it walks sideways, else one), the next 0.1 to 0.3 s later on
    // its schedule node; nothing more once it is dead.
    void spawnTrailParticles();
};
