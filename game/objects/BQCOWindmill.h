// BQCOWindmill: a windmill turning for ever from a random frame; each tap stops or restarts it.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQCOWindmill : public BQCOTouch {
public:
    ~BQCOWindmill() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;
    bool isPaused() const { return _paused; }

private:
    bool _paused = false;
};
