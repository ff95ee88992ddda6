// BQUnitHeroJackoHorse: a hero's horse that lives "duration" seconds, dropping "particles" behind it as it
// goes, then fades out and leaves.
#pragma once

#include "game/entities/BQUnit.h"

class BQUnitHeroJackoHorse : public BQUnit {
public:
    using BQUnit::init;
    bool init(engine::ValueMap settings, engine::Vec2 position, int level) override;
    // One object of each "particles" entry at the point its facing gives, the next 0.1 to 0.2 s later;
    // nothing more once it is dead.
    void emitParticles();
    // Where the particles fall, from its position, by facing.
    engine::Vec2 particleOffset() const;
};
