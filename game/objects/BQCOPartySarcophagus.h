// BQCOPartySarcophagus: a sarcophagus beside the road that opens, lets its mummies walk out onto the road one
// by one (once, perhaps, their king), closes and sinks away with its hole.
#pragma once

#include "game/app/bqDataPath.h"
#include "game/objects/BQCommonObject.h"

namespace engine {
class FiniteTimeAction;
}

class BQCOPartySarcophagus : public BQCommonObject {
public:
    ~BQCOPartySarcophagus() override;
    // The common init, then the hole in the decals, the road position 10 nodes back from the nearest node,
    // facing the road, the smoke, and the whole opening, mummies and closing.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // "mummy" (or once "mummy_ra" by "chance_ra") onto the road, first stepping 25 points out beside it.
    void spawnMummy();

    BQGameObject* getHole() const { return _hole; }
    const bqDataPath& getRoadPosition() const { return _road; }
    bool hasSpawnedSpecial() const { return _specialSpawned; }

private:
    engine::FiniteTimeAction* openOrClose(bool close);

    BQGameObject* _smoke = nullptr;
    // Kept, as the sarcophagus removes it at its own end.
    BQGameObject* _hole = nullptr;
    bool _specialSpawned = false;
    float _specialChance = 0.0f;
    bqDataPath _road;
};
