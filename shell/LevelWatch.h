// LevelWatch: what a level run reads of its gameplay scene: lives, gold and waves, the enemies that came,
// died, escaped or were removed, the level objects alive, and a hash of the level's state.
#pragma once

#include "engine/foundation/Vector.h"
#include "game/entities/BQUnit.h"

#include "engine/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class BQGameplayScene;

class LevelWatch {
public:
    // Holds the scene until the watch goes.
    explicit LevelWatch(BQGameplayScene* scene);
    ~LevelWatch();
    LevelWatch(const LevelWatch&) = delete;
    LevelWatch& operator=(const LevelWatch&) = delete;

    // Hears a line for each wave launched and each enemy spawned, killed, escaped or removed, in the frame given
    // to afterFrame; an empty function hears nothing.
    void setTraceLines(std::function<void(const std::string& line)> sink) { _traceLines = std::move(sink); }

    // After each frame: enemies newly listed have spawned, listed ones at 0 health were killed, those that
    // walked out through their exit escaped and those that left the list alive any other way were removed.
    // An enemy turned to the player's side is followed there and counted once, whichever list it ends in.
    // When the level is over, the enemies still on it count as removed and the counts stop: every enemy
    // spawned is then killed, escaped or removed.
    void afterFrame(int frame);

    // Lives, gold, the wave index, then every game object of the level's map (units, towers and holders,
    // level objects and decorations, wherever they hang; not its wave flags or the menus over it): its kind, type key, army, health, position, rotation,
    // scale, visibility, opacity and what it and the sprites of its visual show. Objects are hashed each on
    // its own and taken in the order of their hashes, so that how the scene graph happens to be sorted (which
    // drawing changes) does not count. Only comparable between runs of one binary.
    std::uint64_t stateHash() const;

    // Every level object alive on the level's map: "key", "class", "id", "x", "y" and "layer" (as the trace names
    // them), ordered by layer, key, position and id.
    engine::ValueVector liveLevelObjects() const;

    BQGameplayScene* getScene() const { return _scene; }
    int getLives() const;
    int getGold() const;
    int getWavesLaunched() const;
    int getWavesTotal() const;
    int getSpawned() const { return _spawned; }
    int getKilled() const { return _killed; }
    int getEscaped() const { return _escaped; }
    int getRemoved() const { return _removed; }
    // An enemy's place in the order the level's enemies came in, from 1 (kept while it is followed on the player's
    // side); 0 for a unit that never came as an enemy.
    int getSpawnIndex(BQUnit* unit) const;

private:
    // The layer holding the level's map, under the menus.
    engine::Node* levelContent() const;

    BQGameplayScene* _scene;
    // Retained while listed, so that a freed unit's address cannot pass for a new enemy's.
    engine::Vector<BQUnit*> _enemies;
    // The same units, for lookups.
    std::unordered_set<BQUnit*> _enemySet;
    // Listed units already counted as killed.
    std::set<BQUnit*> _killedUnits;
    // Spawned enemies now on the player's side (an army swap), retained like the listed ones.
    engine::Vector<BQUnit*> _turned;
    // The spawn index of each unit listed or followed; dropped with the unit, whose address may come again.
    std::unordered_map<BQUnit*, int> _spawnIndices;
    int _spawned = 0;
    int _killed = 0;
    int _escaped = 0;
    int _removed = 0;
    bool _levelOver = false;
    std::function<void(const std::string&)> _traceLines;
    int _wavesSeen = 0;
    // afterFrame's working lists, kept so that a frame reuses their room.
    std::vector<BQUnit*> _listedScratch;
    std::vector<BQUnit*> _walkScratch;
};
