// BQUIMapAchievementsRoom: the map's achievements room: every achievement in pages of three on a horizontal list,
// each with its progress or its gem award to claim, indicators counting the claimable awards out of view on
// either side (a tap scrolls to the nearest), and Done.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widget.h"
#include "game/map/BQUIMapMenu.h"

namespace engine {
namespace ui {
class Button;
class ListView;
}
}

class BQUIMapAchievementsRoom : public BQUIMapMenu {
public:
    static constexpr int kEntriesPerPage = 3;
    // Whole pages the list shows side by side, clear of the indicators at either side of it.
    static constexpr int kPagesInView = 2;
    // An entry whose page's middle lies further than this beyond the list's edge is out of view.
    static constexpr float kOutOfViewBeyondEdge = 37.0f;

    // Null when the room cannot be made.
    static BQUIMapAchievementsRoom* create();
    bool init() override;

    // Saves, clears the map's flags, posts "refresh_achievement_alert" and leaves with its backdrop.
    void hide() override;
    // Recounts the claimable entries beyond either edge and shows, fades or renumbers the indicators.
    void updateIndicators();
    // After a claim.
    void refreshIndicators() { updateIndicators(); }
    const engine::ValueMap& getUiSettings() const { return _uiSettings; }

    engine::ui::ListView* getList() const { return _list; }
    engine::ui::Button* getDoneButton() const { return _doneButton; }
    engine::ui::Button* getRightIndicator() const { return _rightIndicator; }
    engine::ui::Button* getLeftIndicator() const { return _leftIndicator; }
    int getRightCount() const { return _rightCount; }
    int getLeftCount() const { return _leftCount; }
    int getFirstRightPage() const { return _firstRightPage; }
    int getLastLeftPage() const { return _lastLeftPage; }

protected:
    BQUIMapAchievementsRoom() = default;

private:
    void createList();
    void createIndicators();
    void playIntro();
    void onDoneTouch(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void onIndicatorTouch(engine::Ref* sender, engine::ui::Widget::TouchEventType type, bool right);
    void onListScroll(engine::Ref* sender, engine::ui::ScrollView::EventType type);
    // Shows the count on the indicator, or fades it out at 0.
    void setIndicatorCount(engine::ui::Button* indicator, int& shown, int count, const engine::Vec2& titleAt);

    engine::ui::Button* _doneButton = nullptr;
    engine::Node* _rightHolder = nullptr;
    engine::Node* _leftHolder = nullptr;
    engine::ui::Button* _rightIndicator = nullptr;
    engine::ui::Button* _leftIndicator = nullptr;
    engine::ui::ListView* _list = nullptr;
    int _rightCount = 0;
    int _leftCount = 0;
    int _firstRightPage = -1;
    int _lastLeftPage = -1;
    engine::ValueMap _uiSettings;
};
