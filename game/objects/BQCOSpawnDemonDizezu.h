// BQCOSpawnDemonDizezu: an unseen marker that, when its wave starts, lets the demon out near the end of a
// road, walking it back for the player.
#pragma once

#include "game/objects/BQCommonObject.h"

namespace engine {
class EventCustom;
}

class BQCOSpawnDemonDizezu : public BQCommonObject {
public:
    // The common init; hidden, it listens for the waves' starts.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // On the start of wave "enable_on_wave": "demon_dizezu" of army 1, walking towards the road's start,
    // "spawn_on_node" nodes before the last of path "path", 15 points right of it.
    void onNextWave(engine::EventCustom* event);
};
