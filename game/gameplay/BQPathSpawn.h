// BQPathSpawn: where and how a unit enters a level on a path. A field left alone keeps the usual entry: army 0,
// walking forwards, standing on its node, its "spawn" skill started, no gems, its gold kept.
#pragma once

#include "engine/foundation/Vec2.h"

#include <string>
#include <utility>

struct BQPathSpawn {
    BQPathSpawn(std::string unitKey, int path, int subPath, int node)
        : key(std::move(unitKey)), pathIndex(path), subPathIndex(subPath), nodeIndex(node)
    {
    }

    BQPathSpawn& inArmy(int value) { army = value; return *this; }
    BQPathSpawn& walking(int direction) { walkDirection = direction; return *this; }
    BQPathSpawn& standingAt(const engine::Vec2& point) { position = point; return *this; }
    BQPathSpawn& carryingGems(int count) { gems = count; return *this; }
    BQPathSpawn& withoutGold(bool without = true) { noGold = without; return *this; }
    // Starts the skill of that name instead of "spawn".
    BQPathSpawn& startingSkill(std::string name) { spawnSkillName = std::move(name); return *this; }
    BQPathSpawn& withoutSpawnSkill() { startSpawnSkill = false; return *this; }

    std::string key;
    int pathIndex = 0;
    int subPathIndex = 0;
    int nodeIndex = 0;
    int army = 0;
    // 1 walks backwards; any other value forwards.
    int walkDirection = 0;
    // (0, 0): on the node.
    engine::Vec2 position;
    int gems = 0;
    bool noGold = false;
    bool startSpawnSkill = true;
    std::string spawnSkillName = "spawn";
};
