// BQSpawnerSkillProtocol: what the level's custom spawner controller asks of a unit's spawner skill: its
// key, and a batch to hand on with the trigger that releases it when the skill acts.
#pragma once

#include "engine/foundation/Value.h"

#include <functional>
#include <string>

class BQSpawnerSkillProtocol {
public:
    using Trigger = std::function<void(engine::ValueMap)>;

    virtual ~BQSpawnerSkillProtocol() = default;

    virtual std::string getSpawnerKey() const = 0;
    // Keeps both and has the skill's owner start or queue the skill, which calls the trigger with a copy of
    // the batch when it acts.
    virtual void setSpawnTrigger(const Trigger& trigger, const engine::ValueMap& batch) = 0;
};
