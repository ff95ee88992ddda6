// BQCOMurglunGeyser: an animated geyser that, the moment it is made, explodes every living enemy on the
// ground in its range that is not a boss.
#pragma once

#include "game/objects/BQCOWithAnimation.h"

class BQCOMurglunGeyser : public BQCOWithAnimation {
public:
    // The animated effect's init, then the explosion pass; false only when that init refuses.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // True when the unit (alive, on the ground, no boss, its floor point in range) was exploded.
    virtual bool explodeUnit(BQUnit* unit);
};
