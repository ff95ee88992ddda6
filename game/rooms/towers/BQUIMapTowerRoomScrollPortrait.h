// BQUIMapTowerRoomScrollPortrait: one tower kind in the tower room's list: its small portrait, the selection
// frame, the equipped mark, a lock over a locked kind and the "new" badge; a tap shows the tower, a drag
// scrolls the list.
#pragma once

#include "game/rooms/BQUIMapRoomScrollPortrait.h"

#include <string>

class BQUIMapTowerRoom;

namespace engine {
class Sprite;
}

class BQUIMapTowerRoomScrollPortrait : public BQUIMapRoomScrollPortrait {
public:
    static BQUIMapTowerRoomScrollPortrait* create(int tower, BQUIMapTowerRoom* room);
    virtual bool init(int tower, BQUIMapTowerRoom* room);
    virtual std::string getSound() const { return _sound; }
    virtual void setSound(const std::string& sound) { _sound = sound; }

    void select(bool animated);
    void hideSelection();
    void setEquippedMark(bool on);
    void showNewBadge();
    void playNewUnlock();

    int getTower() const { return _tower; }
    int getListIndex() const { return _listIndex; }
    void setListIndex(int index) { _listIndex = index; }
    engine::Sprite* getSelectionFrame() const { return _selectionFrame; }
    engine::Sprite* getEquippedMark() const { return _equippedMark; }
    engine::Sprite* getNewBadge() const { return _newBadge; }
    engine::Sprite* getUnlockGlow() const { return _unlockGlow; }
    engine::Sprite* getLockOverlay() const { return _lockOverlay; }

protected:
    BQUIMapTowerRoomScrollPortrait() = default;
    engine::Sprite* getTouchPicture() const override { return _image; }
    engine::Node* getPressFrame() const override;
    engine::ui::ListView* getScrollList() const override;
    bool isRoomClosing() const override;
    bool isRoomTakingTouches() const override;
    // Shows the tower and clears its "new" badge.
    void onTap() override;

private:
    using engine::ui::Layout::init;

    int _tower = -1;
    BQUIMapTowerRoom* _room = nullptr;
    engine::Sprite* _image = nullptr;
    engine::Sprite* _selectionFrame = nullptr;
    engine::Sprite* _equippedMark = nullptr;
    engine::Sprite* _flash = nullptr;
    engine::Sprite* _newBadge = nullptr;
    engine::Sprite* _unlockGlow = nullptr;
    engine::Sprite* _lockOverlay = nullptr;
    int _listIndex = 0;
    std::string _sound;
};
