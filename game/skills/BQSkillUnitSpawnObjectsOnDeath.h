// BQSkillUnitSpawnObjectsOnDeath: scatters level objects or projectiles on path nodes near the place where its
// owner died, one after another.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkillUnitSpawnUnitOnDeath.h"

class BQSkillUnitSpawnObjectsOnDeath : public BQSkill {
public:
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base values, then "quantity" at the level.
    void loadLevelData() override;
    // Schedules the action after "action_time"; the death goes on.
    bool onDeath(bool byAttack) override;
    // The action at the owner's place now.
    void execAction() override;

    // Schedules the spawns "spawn_step_delay" apart; "destroy_me" removes the owner after the last.
    void performAt(const BQDeathPlace& place, BQGameObject* owner);
    // One projectile or object on a node near the place of the death.
    void spawnOne(const BQDeathPlace& place);

    int getQuantity() const { return _quantity; }

private:
    bqDataPath _deathPathNode;
    int _quantity = 0;
    float _spawnStepDelay = 0.0f;
    int _minOffsetSpawn = 0;
    int _maxOffsetSpawn = 0;
};
