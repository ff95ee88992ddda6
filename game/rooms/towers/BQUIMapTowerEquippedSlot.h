// BQUIMapTowerEquippedSlot: one of the tower room's five places of towers taken into battle: the icon of the
// tower saved at its position or a blank one, equip by a tap in equip mode, drag onto another equipped slot to
// swap, and the padlock of a place still locked.
#pragma once

#include "engine/scene/Sprite.h"

class BQUIMapTowerRoom;
class BQUIMapTowerRoomScrollPortrait;

namespace engine {
class Touch;
class Event;
}

class BQUIMapTowerEquippedSlot : public engine::Sprite {
public:
    static constexpr float kDragStart = 10.0f;

    static BQUIMapTowerEquippedSlot* create(const engine::Vec2& position, int slotPosition, BQUIMapTowerRoom* room);
    virtual bool init(const engine::Vec2& position, int slotPosition, BQUIMapTowerRoom* room);
    virtual engine::Sprite* getDragIcon() const { return _dragIcon; }
    virtual void setDragIcon(engine::Sprite* icon);
    ~BQUIMapTowerEquippedSlot() override;

    void refreshIcon();
    void highlight();
    void unhighlight();
    void setTargetScale(bool on);
    void assignTower(BQUIMapTowerRoomScrollPortrait* portrait);
    void unequip();
    void flyIconFrom(BQUIMapTowerEquippedSlot* other);
    void flyBack();
    void dropOn(bool chosen, int draggedTower);
    void playUnlock();

    int getTower() const { return _tower; }
    int getSlotPosition() const { return _slotPosition; }
    bool isLocked() const { return _locked; }
    bool isDragging() const { return _dragging; }
    bool isTargetScaled() const { return _targetScaled; }
    bool isAnimating() const { return _animating; }
    engine::Sprite* getGlow() const { return _glow; }
    engine::Sprite* getWhite() const { return _white; }
    engine::Sprite* getPadlock() const { return _padlock; }
    // The slot's place in the room's space.
    engine::Vec2 placeInRoom() const;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);

protected:
    BQUIMapTowerEquippedSlot() = default;

private:
    using engine::Sprite::init;
    bool isTouchInside(engine::Touch* touch);
    engine::Vec2 touchInRoom(engine::Touch* touch) const;

    engine::Sprite* _dragIcon = nullptr;
    BQUIMapTowerRoom* _room = nullptr;
    bool _locked = false;
    bool _dragging = false;
    bool _targetScaled = false;
    bool _animating = false;
    engine::Vec2 _dragOffset;
    engine::Sprite* _glow = nullptr;
    engine::Sprite* _white = nullptr;
    engine::Sprite* _padlock = nullptr;
    int _slotPosition = 0;
    int _tower = -1;
};
