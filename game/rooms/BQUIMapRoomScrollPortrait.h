// BQUIMapRoomScrollPortrait: a portrait in a room's scrolling list. A touch on its picture presses it; a release
// on the picture is a tap unless the list scrolled further than kDragDistance meanwhile; a room that is closing
// takes neither.
#pragma once

#include "engine/foundation/Vec2.h"
#include "engine/ui/Layout.h"

namespace engine {
class Event;
class Node;
class Sprite;
class Touch;
namespace ui {
class ListView;
}
}

class BQUIMapRoomScrollPortrait : public engine::ui::Layout {
public:
    // A list moved further than this between touch began and ended made the touch a drag.
    static constexpr float kDragDistance = 30.0f;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;

protected:
    BQUIMapRoomScrollPortrait() = default;

    // Listens without swallowing: the list scrolls on the same touch.
    void listenToTouches();
    bool isTouchInside(engine::Touch* touch) const;

    // The picture that is touched and pressed, and the frame pressed with it.
    virtual engine::Sprite* getTouchPicture() const = 0;
    virtual engine::Node* getPressFrame() const = 0;
    // The list whose scrolling turns a touch into a drag; null: never a drag.
    virtual engine::ui::ListView* getScrollList() const = 0;
    // No room, or a closing one: touches do nothing.
    virtual bool isRoomClosing() const = 0;
    // Whether the room takes a new touch besides not closing (busy, dragging a slot, ...).
    virtual bool isRoomTakingTouches() const { return true; }
    virtual void onTap() = 0;

private:
    engine::Vec2 listPosition() const;

    engine::Vec2 _touchStartListPosition;
};
