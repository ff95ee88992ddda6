#include "game/entities/BQUnitYeti.h"

#include "game/objects/BQCOYeti.h"

bool BQUnitYeti::init(engine::ValueMap settings, engine::Vec2 position, int level)
{
    if (!BQUnit::init(std::move(settings), position, level)) return false;
    _touched = false;
    return true;
}

void BQUnitYeti::handleTouch(const std::vector<engine::Touch*>& touches, engine::Event* event)
{
    if (_touched || touches.empty()) return;
    if (!isTouchInside(touches.front(), event, true, true, 0.0f)) return;
    // A unit made other than by its level object has nobody to tell.
    if (_controller != nullptr) _controller->catchSkier();
}
