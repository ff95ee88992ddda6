/*
 * Builds a plain room in a fixed order, menu set-up, centred panel with the translated title, then
 * finishMenu(), and gives up with false if the set-up fails.
 */
#include "game/map/BQUIMapEmptyRoom.h"

#include "game/app/BQLocalization.h"
#include "game/map/BQUIUtils.h"

#include <new>

BQUIMapEmptyRoom* BQUIMapEmptyRoom::create(const std::string& titleKey)
{
    auto* room = new (std::nothrow) BQUIMapEmptyRoom();
    if (room == nullptr) return nullptr;
    if (!room->init(titleKey)) {
        // Not yet autoreleased, so it is deleted by hand.
        delete room;
        return nullptr;
    }
    room->autorelease();
    return room;
}

bool BQUIMapEmptyRoom::init(const std::string& titleKey)
{
    if (!initMenu(true, 0)) return false;
    BQUIUtils::addCentredPanel(this, engine::Size(480.0f, 200.0f), BQLocalization::translate(titleKey));
    finishMenu();
    return true;
}

void BQUIMapEmptyRoom::hide()
{
    closeMenu(false);
}
