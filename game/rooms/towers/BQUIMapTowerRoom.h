// BQUIMapTowerRoom: the map's tower room: the list of tower kinds, the shown tower's portrait, texts, stats,
// skills and attributes, the action button that enters equip mode, and the ring of five equipped slots whose
// towers go into battle.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vector.h"
#include "game/map/BQUIMapMenu.h"
#include "game/rooms/towers/BQUIMapInfoItemTowerRoom.h"

#include <string>
#include <vector>

class BQUIMapTowerEquippedSlot;
class BQUIMapTowerRoomScrollPortrait;
class BQUIProgressBar;
class SWCoverLayer;

namespace engine {
class Label;
class Touch;
namespace ui {
class Button;
class ListView;
}
}

// List portraits keep a plain pointer back to this room and report to it: a portrait's select()
// calls selectTower(), and its touch queries read isSlotDrag(), isEquipMode() and isClosing(). The
// flags below therefore change how the list behaves without a call being made to it.
class BQUIMapTowerRoom : public BQUIMapMenu {
public:
    static constexpr float kDropDistance = 70.0f;

    // Null when the room cannot be made.
    static BQUIMapTowerRoom* create();
    bool init() override;
    // Closes the balloons, brings the texts back (unless closing) and leaves equip mode (unless dragging).
    void onCoverTouch() override;
    void hide() override;

    virtual bool isEquipMode() const { return _equipMode; }
    // Stores the flag and nothing more, so no view changes here. The list's portraits ask for it
    // in isRoomTakingTouches() and report that the room takes no touches for as long as it is
    // true.
    virtual void setEquipMode(bool on) { _equipMode = on; }
    virtual bool isUnlockTutorial() const { return _unlockTutorial; }
    // Has to be set before the portraits are made: a portrait reads the flag in its init() to
    // choose between showing the "new" badge at once and waiting for the "set_new_slot" event. It
    // is read again in select(), where it decides whether the unlock glow is taken away.
    virtual void setUnlockTutorial(bool on) { _unlockTutorial = on; }

    // Called from inside the portrait's own select(), for animated and plain selections alike.
    // Calling select() on that same portrait from here would recurse without end.
    void selectTower(BQUIMapTowerRoomScrollPortrait* portrait, bool animated);
    void showTowerInfo();
    void refreshActionButton();
    void enterEquipMode();
    void leaveEquipMode();
    void refreshEquippedMarks();
    void refreshSlots();
    void flashPortrait();
    void selectPortraitOfTower(int tower, bool animated);
    void showTowerTexts();
    void dimTowerTexts();

    void beginSlotDrag(int tower, engine::Touch* touch);
    void updateSlotDrag(int tower, engine::Touch* touch);
    bool dropSlotDrag(int tower, engine::Touch* touch);
    void swapTowers(int target, int dragged);

    // "TOWER_LOCKED" with the number in place of its first "%i" or "%d": the unlocking reward entry, three
    // less above 22.
    static std::string lockedTitle(const std::string& format, int unlockLevel);
    // 0.8 when any of the widths is over 160 points, else 1.
    static float titleScaleFor(float equipped, float equip, float locked);

    // While this is true the portraits report that the room takes no touches, so one finger cannot
    // move a slot and scroll or tap the list together.
    bool isSlotDrag() const { return _slotDrag; }
    bool isSlotPressed() const { return _slotPressed; }
    void setSlotPressed(bool pressed) { _slotPressed = pressed; }
    const engine::ValueMap& getUiSettings() const { return _uiSettings; }
    // The portraits return this list from getScrollList(), as the one a drag scrolls. It is null
    // until the list has been made.
    engine::ui::ListView* getPortraitList() const { return _portraitList; }
    BQUIMapTowerRoomScrollPortrait* getSelectedPortrait() const { return _selectedPortrait; }
    BQUIMapTowerRoomScrollPortrait* getPortraitOfTower(int tower) const;
    // The vector is returned by value, so a caller may loop over it while the slots change. The
    // pointers in it carry no ownership.
    std::vector<BQUIMapTowerEquippedSlot*> getSlots() const;
    BQUIMapTowerEquippedSlot* getSlotOfTower(int tower) const;
    engine::Node* getSlotContainer() const { return _slotContainer; }
    engine::Sprite* getDimOverlay() const { return _dimOverlay; }
    engine::Sprite* getPortraitFlash() const { return _portraitFlash; }
    engine::Sprite* getLargePortrait() const { return _largePortrait; }
    engine::ui::Button* getActionButton() const { return _actionButton; }
    engine::ui::Button* getDoneButton() const { return _doneButton; }
    engine::Label* getNameLabel() const { return _nameLabel; }
    engine::Label* getDescriptionLabel() const { return _descriptionLabel; }
    // Valid indexes are 0 to 2. An index of 3 or -1 gives null instead of reading outside the
    // array, and a valid index also gives null before its bar is made, so callers check the
    // result.
    BQUIProgressBar* getStatBar(int index) const { return index >= 0 && index < 3 ? _statBars[index] : nullptr; }
    const engine::Vector<BQUIMapInfoItemTowerRoomSkillItem*>& getSkillItems() const { return _skillItems; }
    const engine::Vector<BQUIMapInfoItemTowerRoomSpecialItem*>& getSpecialItems() const { return _specialItems; }
    SWCoverLayer* getSlotCover() const { return _slotCover; }
    engine::Sprite* getButtonGlow() const { return _buttonGlow; }
    float getButtonTitleScale() const { return _buttonTitleScale; }

protected:
    // Protected so that outside code gets a room through create() and not as a local object, which
    // would not suit a reference-counted node.
    BQUIMapTowerRoom() = default;

private:
    void createLayout(float scale);
    void createEquippedSlots();
    void createPortraitList();
    void playIntro();
    void playExit();
    void refreshEquipButton();
    void setActionTitle(const std::string& text, int size, const engine::RGBAByteColor& colour,
                        const engine::RGBAByteColor& outline, int outlineWidth);
    void stopButtonGlow();
    BQUIMapTowerEquippedSlot* nearestSlot(int tower, engine::Touch* touch, bool dropTarget) const;
    void onActionButtonTouch(int type);

    bool _slotDrag = false;
    bool _slotPressed = false;
    bool _equipMode = false;
    bool _unlockTutorial = false;
    int _glowingTower = -1;
    float _buttonTitleScale = 1.0f;
    engine::ValueMap _uiSettings;
    // A plain pointer that keeps no reference: it is good only while the portrait stays in the
    // list, so it has to be cleared or replaced before that portrait is removed. Null until a
    // portrait is selected.
    BQUIMapTowerRoomScrollPortrait* _selectedPortrait = nullptr;
    engine::Vector<BQUIMapInfoItemTowerRoomSpecialItem*> _specialItems;
    engine::Vector<BQUIMapInfoItemTowerRoomSkillItem*> _skillItems;
    // From here down the views are plain pointers that start as null and hold no reference of
    // their own. The node tree keeps them alive, so taking one out of its parent leaves its
    // pointer here dangling unless it is reset.
    engine::Node* _scrollBackground = nullptr;
    engine::ui::ListView* _portraitList = nullptr;
    engine::Node* _infoWindow = nullptr;
    engine::Label* _nameLabel = nullptr;
    engine::Label* _descriptionLabel = nullptr;
    engine::Sprite* _largePortraitFrame = nullptr;
    engine::Sprite* _largePortrait = nullptr;
    engine::Sprite* _portraitFlash = nullptr;
    engine::Sprite* _powersBase = nullptr;
    engine::Sprite* _statIcons[3] = {nullptr, nullptr, nullptr};
    // getStatBar() carries the length 3 as a literal, so a change of this size has to be made
    // there too.
    BQUIProgressBar* _statBars[3] = {nullptr, nullptr, nullptr};
    engine::Sprite* _dimOverlay = nullptr;
    engine::Sprite* _equippedTitleFrame = nullptr;
    engine::Node* _slotContainer = nullptr;
    engine::Sprite* _ring = nullptr;
    engine::Node* _powersTitleFrame = nullptr;
    engine::Sprite* _powersShadows[3] = {nullptr, nullptr, nullptr};
    engine::Sprite* _quickMenuShadows[2] = {nullptr, nullptr};
    engine::Sprite* _buttonGlow = nullptr;
    engine::ui::Button* _actionButton = nullptr;
    engine::ui::Button* _doneButton = nullptr;
    SWCoverLayer* _slotCover = nullptr;
};
