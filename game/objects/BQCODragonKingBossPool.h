// BQCODragonKingBossPool: a looping pool that adds the level objects of its "pools" behind itself, each at
// one of its drawn offsets and after its own delay, so they fade and go with it.
#pragma once

#include "game/objects/BQCOWithLoopAnimation.h"

class BQCODragonKingBossPool : public BQCOWithLoopAnimation {
public:
    // The looping init, then every pool entry now or after its "delay"; false only when the looping init
    // refuses.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // One pool object of the description, a child behind the pool at the position (relative to the pool).
    void addPool(const engine::ValueMap& description, const engine::Vec2& position);
};
