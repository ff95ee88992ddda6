// BQSkillUnitAnimationRunSpawner: a unit that the level's custom spawner controller asks to perform a spawn
// entry: it plays its animation and hands the batch on at the action moment.
#pragma once

#include "engine/foundation/Value.h"
#include "game/gameplay/BQSpawnerSkillProtocol.h"
#include "game/skills/BQSkillUnitAnimation.h"

#include <string>

class BQSkillUnitAnimationRunSpawner : public BQSkillUnitAnimation, public BQSpawnerSkillProtocol {
public:
    // The animated init; then registered with the level's controller, manual only, "spawner_key" read.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Never starts by itself.
    bool canExecute() override { return false; }
    // Calls the trigger with a copy of the batch; nothing before a trigger was handed over.
    void execAction() override;

    std::string getSpawnerKey() const override { return _spawnerKey; }
    virtual void setSpawnerKey(const std::string& key) { _spawnerKey = key; }
    void setSpawnTrigger(const Trigger& trigger, const engine::ValueMap& batch) override;

private:
    Trigger _spawnCallback;
    engine::ValueMap _spawnParams;
    std::string _spawnerKey;
};
