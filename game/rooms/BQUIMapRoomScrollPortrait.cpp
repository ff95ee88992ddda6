/*
 * Turns touches on a list portrait into press feedback and a tap. The start of a touch stores
 * where the list stands, moves keep the pressed look in step with the finger, and the end compares
 * the list's place with the stored one to tell a tap from a drag. None of it happens until
 * listenToTouches has registered the three handlers; the picture, frame, list and room state come
 * from the subclass.
 */
#include "game/rooms/BQUIMapRoomScrollPortrait.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ListView.h"
#include "game/rooms/BQUIMapRoomMotion.h"
#include "game/rooms/BQUIMapRoomSprites.h"

using engine::Vec2;

void BQUIMapRoomScrollPortrait::listenToTouches()
{
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

bool BQUIMapRoomScrollPortrait::isTouchInside(engine::Touch* touch) const
{
    return BQUIMapRoomSprites::touchInside(getTouchPicture(), touch);
}

Vec2 BQUIMapRoomScrollPortrait::listPosition() const
{
    engine::ui::ListView* list = getScrollList();
    return list != nullptr ? list->getInnerContainerPosition() : Vec2();
}

bool BQUIMapRoomScrollPortrait::onTouchBegan(engine::Touch* touch, engine::Event* /*event*/)
{
    if (isRoomClosing() || !isRoomTakingTouches() || !isTouchInside(touch)) return false;
    _touchStartListPosition = listPosition();
    BQUIMapRoomMotion::pressPortrait(getTouchPicture(), getPressFrame(), true);
    return true;
}

void BQUIMapRoomScrollPortrait::onTouchMoved(engine::Touch* touch, engine::Event* /*event*/)
{
    BQUIMapRoomMotion::pressPortrait(getTouchPicture(), getPressFrame(), isTouchInside(touch));
}

void BQUIMapRoomScrollPortrait::onTouchEnded(engine::Touch* touch, engine::Event* /*event*/)
{
    if (!isTouchInside(touch) || isRoomClosing()) return;
    // A list moved from (0, 0) to (-31, 0) gives 31, a drag; exactly 30 is still a tap. Without a
    // list both places are (0, 0), so the distance is 0.
    if (listPosition().distance(_touchStartListPosition) > kDragDistance) {
        BQUIMapRoomMotion::pressPortrait(getTouchPicture(), getPressFrame(), false);
        return;
    }
    onTap();
}
