// BQUIMapUpgrades: the upgrades screen the map interface keeps for its whole life and shows again on every
// visit: the upgrade trees in their groups, the free points, Done and Reset (every upgrade given back at once).
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vector.h"
#include "engine/ui/Widget.h"
#include "game/map/BQUIMapMenu.h"
#include "game/rooms/upgrades/BQUIMapUpgradesItem.h"

#include <vector>

namespace engine {
class Label;
namespace ui {
class Button;
}
}

class BQUIMapUpgrades : public BQUIMapMenu {
public:
    // Null when the screen cannot be made.
    static BQUIMapUpgrades* create();
    bool init() override;

    // The hidden backdrop the owner adds under the screen once (z 4 in the interface layer).
    engine::Node* getMenuBackground() const { return _menuBackground; }
    // The first visit's help, the backdrop's intro and the groups dropping in; busy until the entrance ends.
    void show();
    // Saves, deselects and lets the pieces leave; the screen comes off the map when the backdrop has faded and
    // stays alive for the next visit.
    void hide() override;
    // A tap around the content deselects with the tooltip's animation.
    void onCoverTouch() override;
    // Every item's state, the Reset button's look and the points.
    void refresh();
    // After a language change: the buttons' titles and font.
    void refreshTexts();
    // The item that became selected; the one before is deselected without animation.
    void setSelectedItem(BQUIMapUpgradesItem* item);
    virtual bool isBusy() const { return _busy; }
    virtual void setBusy(bool busy) { _busy = busy; }

    const engine::Vector<BQUIMapUpgradesItem*>& getItems() const { return _items; }
    BQUIMapUpgradesItem* getSelectedItem() const { return _selectedItem; }
    engine::Label* getPointsLabel() const { return _pointsLabel; }
    engine::ui::Button* getResetButton() const { return _resetButton; }
    engine::ui::Button* getDoneButton() const { return _doneButton; }
    engine::Sprite* getPointsBox() const { return _pointsBox; }
    const std::vector<engine::Node*>& getGroups() const { return _groups; }

protected:
    BQUIMapUpgrades() = default;

private:
    void createControls();
    void createItems(const engine::ValueVector& entries, const engine::ValueMap& ui, engine::Node* group,
                     int parentIndex);
    void updatePointsLabel();
    void refreshResetLook();
    void onDoneTouch(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void onResetTouch(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void onHideFinished();
    void deselectSelected(bool animated);

    engine::Node* _menuBackground = nullptr;
    engine::Vector<BQUIMapUpgradesItem*> _items;
    BQUIMapUpgradesItem* _selectedItem = nullptr;
    engine::Label* _pointsLabel = nullptr;
    engine::ui::Button* _resetButton = nullptr;
    engine::ui::Button* _doneButton = nullptr;
    engine::Sprite* _pointsBox = nullptr;
    std::vector<engine::Node*> _groups;
    // Where the groups and controls rest, so an entrance or exit cut short never shifts them.
    std::vector<engine::Vec2> _groupHomes;
    engine::Vec2 _doneHome;
    engine::Vec2 _resetHome;
    bool _busy = false;
};
