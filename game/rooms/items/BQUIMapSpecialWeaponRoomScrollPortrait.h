// BQUIMapSpecialWeaponRoomScrollPortrait: one item of the items room's list: the small picture with its
// owned-count badge; a tap selects the item, a drag of the list only scrolls.
#pragma once

#include "game/rooms/BQUIMapRoomScrollPortrait.h"

class BQUIMapSpecialWeaponRoom;

namespace engine {
class Label;
class Sprite;
}

class BQUIMapSpecialWeaponRoomScrollPortrait : public BQUIMapRoomScrollPortrait {
public:
    // Null when the portrait cannot be made.
    static BQUIMapSpecialWeaponRoomScrollPortrait* create(int item, BQUIMapSpecialWeaponRoom* room);
    using engine::ui::Layout::init;
    virtual bool init(int item, BQUIMapSpecialWeaponRoom* room);

    int getPowerUpType() const { return _item; }
    void select(bool animated);
    void deselect();
    void updateCount();

    engine::Label* getCountLabel() const { return _countLabel; }
    engine::Sprite* getShadow() const { return _shadow; }
    engine::Sprite* getSelectionFrame() const { return _selectionFrame; }

protected:
    BQUIMapSpecialWeaponRoomScrollPortrait() = default;

    engine::Sprite* getTouchPicture() const override { return _picture; }
    engine::Node* getPressFrame() const override;
    engine::ui::ListView* getScrollList() const override;
    bool isRoomClosing() const override;
    bool isRoomTakingTouches() const override;
    void onTap() override { select(true); }

private:
    int _item = 0;
    BQUIMapSpecialWeaponRoom* _room = nullptr;
    engine::Sprite* _picture = nullptr;
    engine::Sprite* _selectionFrame = nullptr;
    engine::Sprite* _flash = nullptr;
    engine::Sprite* _shadow = nullptr;
    engine::Label* _countLabel = nullptr;
};
