// BQUIMapStageBriefingModeButton: one of the briefing's three game-mode buttons (campaign, heroic, iron) with its
// icon and selection marker. Heroic and iron stay locked on level 0 and until the level has a star; a locked
// button only shows why while it is held.
#pragma once

#include "engine/ui/Button.h"

class BQUIMapStageBriefing;
class BQUITooltip;

namespace engine {
class Sprite;
}

class BQUIMapStageBriefingModeButton : public engine::ui::Button {
public:
    // Mode 0 campaign, 1 heroic, 2 iron. Null when the button cannot be made.
    static BQUIMapStageBriefingModeButton* create(int mode, int level);
    virtual bool init(int mode, int level);

    // Heroic and iron build their locked-mode tooltip, hidden, in the briefing.
    void setBriefing(BQUIMapStageBriefing* briefing);
    // The selection marker goes away.
    void deselect();

    bool isLocked() const { return _locked; }
    int getMode() const { return _mode; }
    engine::Sprite* getMarker() const { return _marker; }
    BQUITooltip* getLockedTooltip() const { return _lockedTooltip; }

protected:
    BQUIMapStageBriefingModeButton() = default;

private:
    using engine::ui::Button::init;
    void addIcons();
    BQUITooltip* createLockedTooltip(const engine::Vec2& position, const engine::Vec2& arrowPoint);
    void onTouch(engine::Ref* sender, engine::ui::Widget::TouchEventType type);

    engine::Sprite* _marker = nullptr;
    bool _locked = false;
    int _mode = 0;
    BQUITooltip* _lockedTooltip = nullptr;
    BQUIMapStageBriefing* _briefing = nullptr;
};
