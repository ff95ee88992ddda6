// BQMapScene: the world-map scene, between levels.
#pragma once

#include "game/app/BQScene.h"

class BQMapScene : public BQScene {
public:
    ENGINE_CREATE_FUNC(BQMapScene)

    // Set while a room screen (tower room, hero room, gem store) is open on the map.
    bool isRoomOpened() const { return _roomOpened; }
    void setRoomOpened(bool opened) { _roomOpened = opened; }

protected:
    BQMapScene() { cloudAlertAllowed = true; }

private:
    bool _roomOpened = false;
};
