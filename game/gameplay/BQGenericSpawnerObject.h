// BQGenericSpawnerObject: the level object (key "spawner") out of which a scripted event's units come: it
// idles, and when an event plays it once it runs its opening, plays its sounds and opens its paths.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQGenericSpawnerObject : public BQCommonObject {
public:
    // The common init, then its "animations", showing its "single_frame" or else playing its "idle".
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // Runs "run", plays "play_sounds", activates "activate_paths" after "activate_paths_delay"; answers
    // "action_time", the seconds until the units may come out. The argument is not read.
    float playOnce(const engine::ValueMap& params) override;
};
