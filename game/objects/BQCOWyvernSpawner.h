// BQCOWyvernSpawner: a wyvern that shows over the spawn point while the controller's units come.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOWyvernSpawner : public BQCommonObject {
public:
    // The common init; the wyvern starts transparent.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // "run" for ever, fading in over 0.366 s, staying the config's "loop_duration", fading out, then still.
    // Answers 0.
    float playOnce(const engine::ValueMap& config) override;
};
