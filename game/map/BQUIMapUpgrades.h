// BQUIMapUpgrades: the upgrades screen the map interface keeps for its whole life and shows again on every
// visit; until the upgrades have a screen of their own it is the rooms' frame with the title on a plain panel.
#pragma once

#include "game/map/BQUIMapMenu.h"

class BQUIMapUpgrades : public BQUIMapMenu {
public:
    // Null when the screen cannot be made.
    static BQUIMapUpgrades* create();
    bool init() override;

    // The hidden backdrop the owner adds under the screen once.
    engine::Node* getMenuBackground() const { return _menuBackground; }
    // The screen and its backdrop become visible and the backdrop plays its intro.
    void show();
    // Leaves the map with its backdrop faded; the screen stays alive for the next visit.
    void hide() override;
    // After the free upgrade points changed.
    void refresh();
    // After a language change.
    void refreshTexts();

protected:
    BQUIMapUpgrades() = default;

private:
    engine::Node* _menuBackground = nullptr;
};
