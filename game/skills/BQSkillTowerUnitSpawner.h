// BQSkillTowerUnitSpawner ("unit_spawner"): a tower summons a unit on a cooldown, beside an enemy in range that it
// then engages, or at a random point of the tower's holder.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkillTowerSimpleAnimation.h"

namespace engine {
class EventCustom;
class Node;
}

class BQSkillTowerUnitSpawner : public BQSkillTowerSimpleAnimation {
public:
    ~BQSkillTowerUnitSpawner() override;

    // The base init, then the node its spawn listener lives on (a child of the owner) and "spawn_on_target".
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Spawns "unit_type" beside the target found by getTargetPosition, else at a random holder point.
    void execAction() override;
    // The base filter, not in melee, blockable, and within range of the tower's base.
    bool isValidTarget(BQUnit* unit) override;
    // The base level data, then this level's "unit_type" and "unit_type_block".
    void loadLevelData() override;
    void onObjectRemoved(BQGameObject* object) override;

    virtual engine::Node* getSpawnContainer() const { return _spawnContainer; }
    // Retains the new node and releases the old one.
    virtual void setSpawnContainer(engine::Node* container);

    // Beside the enemy found in range, on the side it faces; (0, 0) when there is none. Restarts the
    // cooldown and puts "modifier" on the enemy.
    engine::Vec2 getTargetPosition();
    BQUnit* getSpawnedUnit() const { return _spawnedUnit; }

private:
    // A unit's spawn animation ended: the unit spawned beside the target engages it when it still lives.
    void onSpawnEnd(engine::EventCustom* event);

    engine::Node* _spawnContainer = nullptr;
    bool _spawnOnTarget = false;
    // Not retained; cleared when it engages or either it or the target leaves.
    BQUnit* _spawnedUnit = nullptr;
};
