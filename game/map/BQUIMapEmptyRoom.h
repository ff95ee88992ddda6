// BQUIMapEmptyRoom: what a map button opens while its room has no screen of its own: the rooms' frame with the
// room's name on a plain panel, closed by the back key.
#pragma once

#include "game/map/BQUIMapMenu.h"

#include <string>

class BQUIMapEmptyRoom : public BQUIMapMenu {
public:
    // Null when the screen cannot be made.
    static BQUIMapEmptyRoom* create(const std::string& titleKey);
    virtual bool init(const std::string& titleKey);
    void hide() override;

protected:
    BQUIMapEmptyRoom() = default;

private:
    using BQUIMapMenu::init;
};
