// BQCOSpawnOnPath: places its "object" along the road from the node nearest to it, step after step, forwards,
// backwards or both ways (a wall of spikes, a trail of fire), then fades and goes.
#pragma once

#include "game/app/bqDataPath.h"
#include "game/objects/BQCommonObject.h"

class BQCOSpawnOnPath : public BQCommonObject {
public:
    // The common init; plays "run" once when it has "animations"; spawns at once, or after "delay".
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // From the start node near the position: the first step at once, later ones "delay_between_objects"
    // apart until the step count or an illegal node on every side; then the removal.
    void spawnObjects(const engine::Vec2& position);
    // The nearest legal node within reach (on the target's path with "use_target_path"), or all -1.
    bqDataPath findStartNode(const engine::Vec2& position) const;
    // 0 both ways, 1 forwards, 2 backwards.
    int getPathDirection() const;
    // The subpath of the next step by "spawn_type".
    int nextSubpath(int subpath);
    // The node's position, moved by the random offset unless "without_offset".
    engine::Vec2 getSpawnPosition(const bqDataPath& node) const;
    // Every description of "object" at the position.
    void spawnObjectsAt(const engine::Vec2& position);
    void spawnObject(const engine::Vec2& position, const engine::ValueMap& description);

    const bqDataPath& getStartNode() const { return _start; }
    // The steps the last spawnObjects took.
    int getStepsTaken() const { return _stepsTaken; }

private:
    void scheduleRemoval(int stepsTaken, float stepDelay);

    engine::Value _object;
    bqDataPath _start;
    int _spawnType = 0;
    int _alternation = 2;
    int _stepsTaken = 0;
};
