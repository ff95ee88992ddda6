// BQGameMenuPause: the in-game pause menu: while it is open the level and its interface are paused.
#pragma once

#include "game/gameplay/BQGameObject.h"

class BQGameMenuPause : public BQGameObject {
public:
    static BQGameMenuPause* create();

    // Registers with the running level, pauses it, deselects everything and writes a pending save.
    bool initEmpty() override;
    // Resumes the level, unregisters and leaves; a second call does nothing.
    void close();

private:
    bool _closing = false;
};
