// BQMainScreen: the title scene the game starts on: it loads its own asset groups and offers the start
// button, which takes the player to the first level on a fresh campaign, else to the map.
#pragma once

#include "game/app/BQScene.h"

class BQMainScreen : public BQScene {
public:
    // Null when the scene cannot be made.
    static BQMainScreen* create();

    // Closes the door towards level 0 (first play) while its status is 1, else towards the map.
    void startGame();
    // Unless one is shown.
    void addVersionAlert() override;

protected:
    BQMainScreen() = default;
    bool init() override;

private:
    bool _starting = false;
};
