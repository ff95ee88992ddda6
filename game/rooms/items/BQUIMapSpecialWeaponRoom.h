// BQUIMapSpecialWeaponRoom: the map's items room: the list of items, the selected item's info window with its
// buy (gems) and equip buttons, and the three equipped slots, changed by the equip button or by dragging.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vector.h"
#include "game/map/BQUIMapMenu.h"
#include "game/rooms/items/BQUIMapSpecialWeaponEquippedSlot.h"

class BQUIMapSpecialWeaponRoomScrollPortrait;

namespace engine {
class Label;
class Touch;
namespace ui {
class Button;
class ListView;
}
}

class BQUIMapSpecialWeaponRoom : public BQUIMapMenu {
public:
    // A drop counts for a slot nearer than this to the finger.
    static constexpr float kDropDistance = 70.0f;

    // Null when the room cannot be made.
    static BQUIMapSpecialWeaponRoom* create();
    bool init() override;

    // Ends a slot choice; a tap outside the controls never closes the room.
    void onCoverTouch() override;
    // "bq_menu_hide", the save written, the map's flags cleared, then the room leaves with its backdrop.
    void hide() override;
    virtual bool isChoosingSlot() const { return _choosingSlot; }
    virtual void setChoosingSlot(bool choosing) { _choosingSlot = choosing; }
    virtual void setClosing(bool closing) { _closing = closing; }

    void selectItem(BQUIMapSpecialWeaponRoomScrollPortrait* portrait, bool animated);
    void startSlotChoice();
    void endSlotChoice();
    void startSlotDrag(int item, engine::Touch* touch);
    // True when the item was dropped on a slot.
    bool dropOnSlot(int item, engine::Touch* touch);
    void highlightDropTarget(int item, engine::Touch* touch);
    void swapEquippedItems(int targetItem, int draggedItem);
    void refreshSlots();
    bool isItemEquipped(int item) const;
    // The slot nearest to the touch within the drop distance, other than the one holding the item; null when
    // none. At equal distances the first slot wins.
    BQUIMapSpecialWeaponEquippedSlot* dropTarget(int item, const engine::Vec2& location) const;
    // Buys one of the selected item when the gems allow it; false when nothing was bought.
    bool buySelected();
    void onEquipPressed();

    bool isBusy() const { return _busy; }
    void setBusy(bool busy) { _busy = busy; }
    bool isSlotTouchActive() const { return _slotTouchActive; }
    void setSlotTouchActive(bool active) { _slotTouchActive = active; }
    int getPrice() const { return _price; }
    BQUIMapSpecialWeaponRoomScrollPortrait* getSelectedPortrait() const { return _selectedPortrait; }
    engine::ui::ListView* getItemList() const { return _itemList; }
    const engine::Vector<BQUIMapSpecialWeaponEquippedSlot*>& getSlots() const { return _slots; }
    engine::ui::Button* getBuyButton() const { return _buyButton; }
    engine::ui::Button* getEquipButton() const { return _equipButton; }
    engine::ui::Button* getDoneButton() const { return _doneButton; }
    engine::Sprite* getGemIcon() const { return _gemIcon; }
    engine::Sprite* getLargePortrait() const { return _largePortrait; }
    engine::Node* getInfoWindow() const { return _infoWindow; }
    engine::Node* getEquippedBase() const { return _equippedBase; }
    engine::Sprite* getDarkOverlay() const { return _darkOverlay; }
    engine::Label* getCountLabel() const { return _countLabel; }
    engine::Label* getGemsLabel() const { return _gemsLabel; }
    engine::Label* getNameLabel() const { return _nameLabel; }
    engine::Label* getDescriptionLabel() const { return _descriptionLabel; }
    engine::Label* getBottomLabel() const { return _bottomLabel; }
    bool isEquipEnabled() const { return _equipEnabled; }

protected:
    BQUIMapSpecialWeaponRoom() = default;

private:
    void createInfoWindow();
    void createEquippedPanel();
    void createItemList();
    void playIntro();
    void playExit();
    void showItemDetails();
    void clearItemDetails();
    void updateEquipButton();
    void updateBuyButton();
    void updateItemCount();
    void updateGemsLabel();
    void playBuyEffect();
    void flash();

    bool _busy = false;
    bool _slotTouchActive = false;
    bool _choosingSlot = false;
    bool _equipEnabled = false;
    int _price = 0;
    BQUIMapSpecialWeaponRoomScrollPortrait* _selectedPortrait = nullptr;
    engine::ValueMap _uiSettings;
    engine::Vector<BQUIMapSpecialWeaponEquippedSlot*> _slots;

    engine::ui::Button* _doneButton = nullptr;
    engine::Node* _scrollBackground = nullptr;
    engine::ui::ListView* _itemList = nullptr;
    engine::Sprite* _selectBarShadow = nullptr;
    engine::Sprite* _gemsContainer = nullptr;
    engine::Label* _gemsLabel = nullptr;
    engine::Node* _infoWindow = nullptr;
    engine::Sprite* _largePortrait = nullptr;
    engine::Sprite* _flash = nullptr;
    engine::Label* _countLabel = nullptr;
    engine::Sprite* _darkOverlay = nullptr;
    engine::Sprite* _equippedBase = nullptr;
    engine::ui::Button* _buyButton = nullptr;
    engine::Sprite* _gemIcon = nullptr;
    engine::ui::Button* _equipButton = nullptr;
    engine::Label* _nameLabel = nullptr;
    engine::Label* _descriptionLabel = nullptr;
    engine::Label* _bottomLabel = nullptr;
    engine::Node* _slotCover = nullptr;
    BQUIMapSpecialWeaponEquippedSlot* _dropTarget = nullptr;
};
