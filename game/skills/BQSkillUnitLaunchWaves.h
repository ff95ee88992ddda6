// BQSkillUnitLaunchWaves: a unit that launches the level's named spawner events: when it reaches listed path
// nodes (each once), at random on its cooldown, or by time tiers counted from its arrival.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkill.h"

#include <string>

class BQSkillUnitLaunchWaves : public BQSkill {
public:
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Counts the time since the arrival, then the base step.
    void update(float dt) override;
    // A node map fires at its node (at once without "animation"); the other forms on the cooldown.
    bool canExecute() override;
    // The launch, at once or at "action_time" into "animation".
    void start() override;
    void execAction() override;
    // The base values; with "level_tiers" the tiers of the level.
    void loadLevelData() override;

    float getElapsedTime() const { return _elapsedTime; }
    const engine::Value& getSpawnPlan() const { return _spawnPlan; }

private:
    void launch(const std::string& name);
    void launchFromTiers();
    std::string nextNodeKey() const;

    engine::Value _spawnPlan;
    float _elapsedTime = 0.0f;
    engine::ValueVector _tierList;
    bool _stopOldCycles = false;
};
