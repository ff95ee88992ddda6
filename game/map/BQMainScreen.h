// BQMainScreen: the title scene the game starts on: it loads its own asset groups and offers the start
// button, which takes the player to the first level on a fresh campaign, else to the map.
#pragma once

#include "game/app/BQScene.h"

class BQUIMapAlert;

class BQMainScreen : public BQScene {
public:
    // Null when the scene cannot be made.
    static BQMainScreen* create();
    // The asset list and the groups of it that the title loads (and lists in the loading queue).
    static const char* const kAssetList;
    static const char* const kAssetGroups[2];

    // Closes the door towards level 0 (first play) while its status is 1, else towards the map.
    void startGame();
    // Unless one is shown.
    void addVersionAlert() override;

    bool isMenuOpen() const { return _menuOpen; }
    void setMenuOpen(bool open) { _menuOpen = open; }
    // The open quit question, which the back key closes.
    BQUIMapAlert* getCurrentAlert() const { return _currentAlert; }
    void setCurrentAlert(BQUIMapAlert* alert) { _currentAlert = alert; }
    // The back key: closes the open quit question, else asks whether to quit.
    void onBackKey();

protected:
    BQMainScreen() = default;
    bool init() override;

private:
    bool _starting = false;
    bool _menuOpen = false;
    BQUIMapAlert* _currentAlert = nullptr;
};
