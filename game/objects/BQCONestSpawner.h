// BQCONestSpawner: a nest that hatches the spawner controller's units, its top piece a level object of its own.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCONestSpawner : public BQCommonObject {
public:
    ~BQCONestSpawner() override;
    // The common init, then the idle loop.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // Stops the nest; with its top ("id" + "_top") found and not leaving, "cant" hatches "interval" seconds
    // apart, then idle again. Answers the length of "run", or 0 (standing still) without a top.
    float playOnce(const engine::ValueMap& config) override;
    // "idle" for ever on the nest, and on the top once known.
    void playIdle();
    // "run" once on the nest and on the top, with the hatching sounds.
    void playHatch();

    BQGameObject* getTop() const { return _top; }

private:
    // Kept once found, so a top that leaves the level is still there to be asked.
    BQGameObject* _top = nullptr;
};
