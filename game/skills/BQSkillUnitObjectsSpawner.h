// BQSkillUnitObjectsSpawner: a unit's animated skill that, at its action moment, brings a weighted draw of
// units or level objects into play around its owner: at offsets from it, or on free path nodes near it.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/app/bqDataPath.h"
#include "game/skills/BQSkillUnitAnimation.h"

#include <functional>
#include <string>
#include <vector>

class BQSkillUnitObjectsSpawner : public BQSkillUnitAnimation {
public:
    // The base conditions, then with "range" a target found.
    bool canExecute() override;
    // The cast: experience, the points, the draw, the effects, then the first entry.
    void execAction() override;
    // The base filter, then with "range" the unit's position 0.7 s ahead in the band "range_min".."range".
    bool isValidTarget(BQUnit* unit) override;
    // The base values, then "qty" and "custom_spawn_points" at the level.
    void loadLevelData() override;

    // The offsets of "custom_spawn_points" from the owner, mirrored when it is flipped.
    void computeCustomSpawnPoints();
    // Free nodes round the owner's place on its path; the owner's own node when none is free.
    void computePathSpawnPoints();
    // The first drawn key's single config on the next point; the rest follow after "delay".
    void spawnNextObject();
    // The first drawn key's configs on the first points, "delay" apart; the next group after "delay".
    void spawnObjectGroup();
    // A position of (0, 0) means the path node.
    BQUnit* spawnUnit(const engine::ValueMap& config, bqDataPath node, const engine::Vec2& position);
    void spawnObject(const engine::ValueMap& config, bqDataPath node, const engine::Vec2& position);

    const std::vector<engine::Vec2>& getSpawnPositions() const { return _spawnPositions; }
    const std::vector<bqDataPath>& getSpawnPathNodes() const { return _spawnPathNodes; }
    const std::vector<std::string>& getPickedKeys() const { return _pickedKeys; }
    BQUnit* getLastSpawnedUnit() const { return _lastSpawnedUnit; }

protected:
    // Drops drawn keys that "objects" lacks (logged), then starts the entry of the first key left.
    void spawnNextEntry();
    // The call on the owner's schedule node after the seconds (at once for none).
    void runLater(const std::function<void()>& call, float seconds);
    void spawnFx(const engine::ValueMap& entry, bool inList);
    bool usesCustomPoints() const;

    std::vector<engine::Vec2> _spawnPositions;
    std::vector<bqDataPath> _spawnPathNodes;
    std::vector<std::string> _pickedKeys;
    // Not retained: the level owns it.
    BQUnit* _lastSpawnedUnit = nullptr;
};
