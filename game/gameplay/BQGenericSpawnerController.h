// BQGenericSpawnerController: a spawner controller that runs every batch it is handed on a queue of its own,
// side by side with the earlier ones.
#pragma once

#include "game/gameplay/BQGenericSpawner.h"
#include "game/gameplay/BQGenericSpawnerProtocol.h"

#include <memory>
#include <vector>

class BQGenericSpawnerController : public BQGenericSpawnerProtocol {
public:
    ENGINE_CREATE_FUNC(BQGenericSpawnerController)

    bool init() override { return true; }
    void update(float dt) override;
    // A new active queue of the batch's "spawns" on its "path", at its "position", with "interval_spawns"
    // between entries; a batch without "spawns" makes none.
    void addSpawns(engine::ValueMap batch) override;
    void clearSpawns() override;

    // One per batch received, finished ones kept inactive.
    const std::vector<std::shared_ptr<BQGenericSpawner>>& getSpawners() const { return _spawners; }

private:
    BQGenericSpawnerController() = default;

    std::vector<std::shared_ptr<BQGenericSpawner>> _spawners;
};
