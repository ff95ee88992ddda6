// A finger lifted on a level entity's anchor, handed straight to the entity's own touch handler.
#pragma once

#include "engine/foundation/Director.h"
#include "engine/foundation/EventTouch.h"
#include "engine/foundation/Touch.h"
#include "engine/foundation/Vec2.h"
#include "game/app/BQUtils.h"

namespace bqtest {

// Ends a touch on the entity's anchor that began `drag` points to its right; the entity is anything with
// handleTouch(touches, event) (units and towers).
template <typename Entity>
void tapAnchor(Entity* entity, float drag = 0.0f)
{
    const engine::Vec2 world = entity->convertToWorldSpace(BQUtils::getOffsetFromAnchor(entity, engine::Vec2()));
    const float height = engine::Director::getInstance()->getWinSize().height;
    const engine::Vec2 view(world.x, height - world.y);
    engine::Touch touch;
    touch.setTouchInfo(0, view.x + drag, view.y);
    touch.setTouchInfo(0, view.x, view.y);
    engine::EventTouch event;
    event.setEventCode(engine::EventTouch::EventCode::ENDED);
    entity->handleTouch({&touch}, &event);
}

} // namespace bqtest
