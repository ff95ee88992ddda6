// BQCOEiskaltIcePeak: a looping ice peak that, made with "hp_damage_factor", strikes up to "max_units" units
// in its range once, each for that share of its full health.
#pragma once

#include "game/objects/BQCOWithLoopAnimation.h"

class BQCOEiskaltIcePeak : public BQCOWithLoopAnimation {
public:
    // The looping init, then the one strike; false only when the looping init refuses.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // True when the unit qualifies (alive, not left out, its point in range) and took its share.
    bool hitUnit(BQUnit* unit);
};
