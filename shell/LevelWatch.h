// LevelWatch: what a level run reads of its gameplay scene: lives, gold and waves, the enemies that came,
// died and escaped, and a hash of the level's state.
#pragma once

#include "engine/foundation/Vector.h"
#include "game/entities/BQUnit.h"

#include <cstdint>
#include <set>

class BQGameplayScene;

class LevelWatch {
public:
    // Holds the scene until the watch goes.
    explicit LevelWatch(BQGameplayScene* scene);
    ~LevelWatch();
    LevelWatch(const LevelWatch&) = delete;
    LevelWatch& operator=(const LevelWatch&) = delete;

    // After each frame: enemies newly listed have spawned, listed ones at 0 health were killed, and those
    // that left the list alive (and not for the player's side) escaped.
    void afterFrame();

    // Lives, gold, the wave index, then each listed unit (player's side first, each list in its order): its
    // type key, army, health and the bits of its position. Only comparable between runs of one binary.
    std::uint64_t stateHash() const;

    BQGameplayScene* getScene() const { return _scene; }
    int getLives() const;
    int getGold() const;
    int getWavesLaunched() const;
    int getWavesTotal() const;
    int getSpawned() const { return _spawned; }
    int getKilled() const { return _killed; }
    int getEscaped() const { return _escaped; }

private:
    BQGameplayScene* _scene;
    // Retained while listed, so that a freed unit's address cannot pass for a new enemy's.
    engine::Vector<BQUnit*> _enemies;
    // Listed units already counted as killed.
    std::set<BQUnit*> _killedUnits;
    int _spawned = 0;
    int _killed = 0;
    int _escaped = 0;
};
