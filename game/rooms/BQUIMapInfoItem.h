// BQUIMapInfoItem: the rooms' tappable info icon: a tap selects it and opens its explanation balloon, a second
// tap or another icon of its lists closes it again. Subclasses build the balloon.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/Sprite.h"

namespace engine {
class Touch;
class Event;
}

class BQUIMapInfoItem : public engine::Sprite {
public:
    using ItemList = engine::Vector<BQUIMapInfoItem*>;

    // Builds the balloon (without its intro when asked), keeps it as the item's balloon and adds it to the
    // item's parent; the base builds none.
    virtual void showInfo(bool withoutIntro);

    bool init() override;
    void onExit() override;

    // "icon" is the item's frame, "icon_selected" the overlay's; leaves the item unselected.
    void setConfiguration(const engine::ValueMap& configuration);
    // Closes the selected items of both lists (the group silently), opens the balloon unless one is still
    // there, and posts "on_map_info_selected".
    void select();
    // Unselected; an open balloon is removed at once or fades out (posting "on_tower_room_show_text"), and
    // "balloon_out" plays when asked.
    void deselect(bool removeAtOnce, bool playSound);
    // Items closed silently on selection; the rooms put the item itself into its own list.
    void setGroupItems(const ItemList& items);
    // Items closed with "balloon_out" on selection.
    void setOtherGroupItems(const ItemList& items);
    // Both lists emptied, the balloon removed at once, the item removed from its parent.
    void dismiss();

    bool isSelected() const { return _selected; }
    engine::Node* getBalloon() const { return _balloon; }
    engine::Sprite* getSelectedOverlay() const { return _selectedOverlay; }
    const engine::ValueMap& getConfiguration() const { return _configuration; }
    const ItemList& getGroupItems() const { return _groupItems; }
    const ItemList& getOtherGroupItems() const { return _otherGroupItems; }

protected:
    BQUIMapInfoItem() = default;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);

    // The balloon a subclass's showInfo built.
    void setBalloon(engine::Node* balloon) { _balloon = balloon; }

private:
    bool isTouchInside(engine::Touch* touch);
    void clearLists();

    engine::ValueMap _configuration;
    bool _selected = false;
    engine::Sprite* _selectedOverlay = nullptr;
    engine::Node* _balloon = nullptr;
    ItemList _groupItems;
    ItemList _otherGroupItems;
};
