// BQUIMapSpecialWeaponEquippedSlot: one of the items room's three equipped slots: the item equipped at its
// position with the owned count; a tap during a slot choice equips the selected item, a drag swaps slots.
#pragma once

#include "engine/scene/Sprite.h"

class BQUIMapSpecialWeaponRoom;

namespace engine {
class Event;
class Label;
class Touch;
}

class BQUIMapSpecialWeaponEquippedSlot : public engine::Sprite {
public:
    // A finger that moved further than this from where it went down drags the icon.
    static constexpr float kDragDistance = 10.0f;

    // Null when the slot cannot be made.
    static BQUIMapSpecialWeaponEquippedSlot* create(const engine::Vec2& position, int positionIndex,
                                                    BQUIMapSpecialWeaponRoom* room);
    ~BQUIMapSpecialWeaponEquippedSlot() override;
    using engine::Sprite::init;
    virtual bool init(const engine::Vec2& position, int positionIndex, BQUIMapSpecialWeaponRoom* room);
    virtual engine::Sprite* getDragIcon() const { return _dragIcon; }
    virtual void setDragIcon(engine::Sprite* icon);

    void refresh();
    void updateCount();
    int getEquippedItem() const { return _equippedItem; }
    int getPositionIndex() const { return _positionIndex; }
    void equipItem(int item);
    void unequipItem();
    void flyIconFrom(BQUIMapSpecialWeaponEquippedSlot* other);
    void flyIconBack();
    void onIconArrived();
    void startWobble();
    void resetState();
    void setHighlighted(bool on);
    void acceptDrop(bool accept, int draggedItem);
    // The slot's position in the room's space.
    engine::Vec2 roomPosition() const;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);

    bool isDragging() const { return _dragging; }
    bool isHighlighted() const { return _highlighted; }
    bool isArriving() const { return _arriving; }
    engine::Sprite* getIcon() const { return _icon; }
    engine::Label* getCountLabel() const { return _countLabel; }
    engine::Sprite* getWhiteFrame() const { return _whiteFrame; }

protected:
    BQUIMapSpecialWeaponEquippedSlot() = default;

private:
    bool isTouchInside(engine::Touch* touch) const;
    void setIconFrame(const std::string& frame);

    engine::Sprite* _icon = nullptr;
    engine::Sprite* _dragIcon = nullptr;
    BQUIMapSpecialWeaponRoom* _room = nullptr;
    bool _dragging = false;
    bool _highlighted = false;
    bool _arriving = false;
    engine::Vec2 _dragOffset;
    engine::Sprite* _glow = nullptr;
    engine::Sprite* _whiteFrame = nullptr;
    int _positionIndex = 0;
    int _equippedItem = 0;
    engine::Label* _countLabel = nullptr;
};
