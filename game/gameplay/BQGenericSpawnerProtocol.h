// BQGenericSpawnerProtocol: what every scripted spawner controller answers: a fixed step, spawn batches handed
// to it, and dropping what it still has to release.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Value.h"

class BQGenericSpawnerProtocol : public engine::Ref {
public:
    virtual void update(float dt) = 0;
    // A batch: "spawns" (entries released in order), "path", "interval_spawns", "position".
    virtual void addSpawns(engine::ValueMap batch) = 0;
    virtual void clearSpawns() = 0;
    virtual bool init() = 0;
};
