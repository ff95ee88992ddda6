// BQGameMenuPause: the in-game pause menu: while it is open the level, its interface and its sound effects are
// paused and the music is faded out.
#pragma once

#include "game/gameplay/BQGameObject.h"

class BQGameMenuPause : public BQGameObject {
public:
    static BQGameMenuPause* create();

    // Registers with the running level, pauses it, deselects everything, writes a pending save, fades the
    // music out and pauses the effects.
    bool initEmpty() override;
    // Resumes the level and its effects, unregisters, fades the music back and leaves once the fade is over;
    // a second call does nothing.
    void close();

    // How long a closing menu stays: the music fade back ends before it goes.
    static constexpr float kClosingTime = 0.0993f;

private:
    void show();

    bool _closing = false;
    float _savedMusicVolume = 0.0f;
};
