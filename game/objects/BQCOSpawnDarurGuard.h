// BQCOSpawnDarurGuard: an unseen timer that sends one mega knight down the fourth road, carrying on the
// count of guards its chain has sent.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOSpawnDarurGuard : public BQCommonObject {
public:
    // The common init; hidden, it waits "delay" (or a draw between "delay_min" and "delay_max" when
    // "delay_max" is given), spawns the guard and removes itself.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    virtual float getSpawnCount() const { return _spawnCount; }
    virtual void setSpawnCount(float count) { _spawnCount = count; }
    // "mega_knight" on path 4 at its first node, entering with "spawn" and walking the road.
    void spawnGuard();

private:
    float _spawnCount = 0.0f;
};
