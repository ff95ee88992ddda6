// BQCOSpawnOnRange: scatters its "object" in three rings round where its target will be two seconds on,
// each after its own random wait, then goes.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOSpawnOnRange : public BQCommonObject {
public:
    static constexpr float kLookAhead = 2.0f;
    static constexpr float kRemoval = 2.5f;

    // The common init; plays "run" once when it has "animations"; spawns at once, or after "delay".
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // "spawns" at the object's level.
    void loadLevelSettings() override;
    // The rings round the target's node 2 s ahead (none without a target on a path), and the removal 2.5 s on.
    void spawnAll();
    void spawnRing(const engine::Vec2& centre, int count, int radius, int offset, int angleStep);
    void spawnObjectAt(const engine::Vec2& position);

    int getSpawns() const { return _spawns; }
    // Counts of the inner, middle and outer rings for a number of spawns (halves rounded to even).
    static int ringCount(int spawns, int ring);

private:
    int _spawns = 0;
};
