// BQUIMapSpecialWeaponRoomScrollPortrait: one item of the items room's list: the small picture with its
// owned-count badge; a tap selects the item, a drag of the list only scrolls.
#pragma once

#include "engine/ui/Layout.h"

class BQUIMapSpecialWeaponRoom;

namespace engine {
class Label;
class Sprite;
}

class BQUIMapSpecialWeaponRoomScrollPortrait : public engine::ui::Layout {
public:
    // A list moved further than this between touch began and ended made the touch a drag.
    static constexpr float kDragDistance = 30.0f;

    // Null when the portrait cannot be made.
    static BQUIMapSpecialWeaponRoomScrollPortrait* create(int item, BQUIMapSpecialWeaponRoom* room);
    using engine::ui::Layout::init;
    virtual bool init(int item, BQUIMapSpecialWeaponRoom* room);

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;

    int getPowerUpType() const { return _item; }
    void select(bool animated);
    void deselect();
    void updateCount();

    engine::Label* getCountLabel() const { return _countLabel; }
    engine::Sprite* getShadow() const { return _shadow; }
    engine::Sprite* getSelectionFrame() const { return _selectionFrame; }

protected:
    BQUIMapSpecialWeaponRoomScrollPortrait() = default;

private:
    bool isTouchInside(engine::Touch* touch) const;
    engine::Vec2 listPosition() const;

    int _item = 0;
    BQUIMapSpecialWeaponRoom* _room = nullptr;
    engine::Sprite* _picture = nullptr;
    engine::Sprite* _selectionFrame = nullptr;
    engine::Sprite* _flash = nullptr;
    engine::Sprite* _shadow = nullptr;
    engine::Label* _countLabel = nullptr;
    engine::Vec2 _scrollStart;
};
