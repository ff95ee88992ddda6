// BQCOFadeLoop: a single sprite frame whose opacity swings for ever between two values with waits between.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOFadeLoop : public BQCommonObject {
public:
    // The common init, then the frame, the "init_opacity" and, after "delay_start", the first swing; never
    // refuses after the common init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // A fade to "opacity_start", a wait, a fade to "opacity_mid", a wait, then the next swing.
    virtual void fadeCycle();
};
