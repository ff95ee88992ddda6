// BQCOTeleporterSpawner: a teleporter that flashes its effect over the stage before the controller's units come.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOTeleporterSpawner : public BQCommonObject {
public:
    static constexpr float kSpawnDelay = 1.9f;

    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // "run" once; 1.733 s later the teleporter effect at (553, 120) on the top layer. Answers 1.9.
    float playOnce(const engine::ValueMap& config) override;

private:
    void placeEffect();
};
