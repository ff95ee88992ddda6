// BQMainScreen: the title scene the game starts on: it loads its own asset groups and shows the main menu,
// whose start button takes the player to the first level on a fresh campaign, else to the map.
#pragma once

#include "game/app/BQScene.h"

class BQMainMenuLayer;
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
    // Unless one is shown; Start stays disabled: the player can only follow the alert to the store.
    void addVersionAlert() override;
    // Coming back to the title starts no cloud load.
    void onEnterForeground() override {}

    bool isMenuOpen() const { return _menuOpen; }
    void setMenuOpen(bool open) { _menuOpen = open; }
    // The open quit question, which the back key closes.
    BQUIMapAlert* getCurrentAlert() const { return _currentAlert; }
    void setCurrentAlert(BQUIMapAlert* alert) { _currentAlert = alert; }
    BQMainMenuLayer* getMenu() const { return _menu; }
    // The back key: closes the news panel or the open quit question, else asks whether to quit.
    void onBackKey();

protected:
    BQMainScreen() = default;
    bool init() override;

private:
    // A known birth year of a minor, or accepted privacy terms: the menu with its buttons; else the age dialog.
    void showMenuOrPrivacyAlert();

    BQMainMenuLayer* _menu = nullptr;
    bool _starting = false;
    bool _menuOpen = false;
    BQUIMapAlert* _currentAlert = nullptr;
};
