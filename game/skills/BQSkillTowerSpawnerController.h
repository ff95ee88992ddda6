// BQSkillTowerSpawnerController ("spawner_controller"): a caravan tower's spawner, set up when the tower is made
// and registered with the level as "caravan_spawner", which walks the packs the player buys onto a path; and
// the caravan figure standing on the tower.
#pragma once

#include "game/skills/BQSkill.h"

class BQQueueableSpawnerController;

class BQSkillTowerSpawnerController : public BQSkill {
public:
    static constexpr const char* kSpawnerName = "caravan_spawner";

    ~BQSkillTowerSpawnerController() override;

    // The base init, then the spawner on "path" at "position" with "interval_spawns" between units, registered
    // with the level's spawner controller, and the figure "unit" at "unit_position" as the tower's child.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;

    BQQueueableSpawnerController* getSpawner() const { return _spawner; }
    BQUnit* getCaravanUnit() const { return _caravanUnit; }

private:
    // Retained here as well: a level without its spawner controller would otherwise leave it unowned.
    BQQueueableSpawnerController* _spawner = nullptr;
    // A child of the tower, which keeps it; not an entity of the level.
    BQUnit* _caravanUnit = nullptr;
};
