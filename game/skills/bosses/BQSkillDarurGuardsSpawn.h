// BQSkillDarurGuardsSpawn ("darur_guard_spawn"): the castle king's mega knight. A knight that falls far enough
// down its road while the chain has knights left sends a spawner for the next one; the last falls for good,
// stays where it fell and starts Dizezu's end cinematic.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillDarurGuardsSpawn : public BQSkill {
public:
    // The skill's init, its two bounds, and the castle cannon aiming near this knight.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The spawner and the usual death (true), or the kept corpse and the end cinematic (false); the usual
    // death while the skill is dummy, at level 0 or before its "wave_start".
    bool onDeath(bool byAttack) override;

    int getSpawnCount() const { return _spawnCount; }
    // The knight's place in the chain; its spawner sets it.
    void setSpawnCount(int count) { _spawnCount = count; }
    int getMaxNode() const { return _maxNode; }
    int getMaxSpawns() const { return _maxSpawns; }

private:
    void sendSpawner();
    void fallForGood();

    int _maxNode = 0;
    int _maxSpawns = 0;
    int _spawnCount = 0;
};
