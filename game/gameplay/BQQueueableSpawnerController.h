// BQQueueableSpawnerController: a spawner controller with one queue, set up once, to which every batch it is
// handed is appended.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/gameplay/BQGenericSpawner.h"
#include "game/gameplay/BQGenericSpawnerProtocol.h"

class BQQueueableSpawnerController : public BQGenericSpawnerProtocol {
public:
    ENGINE_CREATE_FUNC(BQQueueableSpawnerController)

    bool init() override { return true; }
    // The queue's path, unit position and pause between entries, with an empty queue; called right after
    // create.
    void setup(int path, const engine::Vec2& position, float interval);
    void update(float dt) override { _spawner.update(dt); }
    // Appends the batch's "spawns" (required) to the queue; its other keys are not read.
    void addSpawns(engine::ValueMap batch) override;
    void clearSpawns() override { _spawner.clearQueue(); }

    const BQGenericSpawner& getSpawner() const { return _spawner; }

private:
    BQQueueableSpawnerController() : _spawner(engine::ValueVector(), 0, engine::Vec2(), 0.0f) {}

    BQGenericSpawner _spawner;
};
