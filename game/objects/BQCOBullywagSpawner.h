// BQCOBullywagSpawner: a bullywag that croaks the controller's units out, with an effect at the moment they come.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOBullywagSpawner : public BQCommonObject {
public:
    static constexpr float kSpawnDelay = 1.9f;

    // The common init, then "idle" for ever.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // "active" for ever; after 1.733 s its "fx" at its place, after 0.167 s more "idle" again. Answers 1.9.
    float playOnce(const engine::ValueMap& config) override;

private:
    void playIdle();
};
