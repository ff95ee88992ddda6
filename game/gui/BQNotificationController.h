// BQNotificationController: decides when a level shows a notification (a new enemy, an unlocked special, a
// hero hint, a gameplay tip), keeps the column of notification buttons at the top left, and remembers across
// levels and sessions which enemies and tips the player was already shown.
#pragma once

#include "engine/foundation/Value.h"

#include <string>
#include <vector>

class BQNotificationButton;

class BQNotificationController {
public:
    // The kinds of notification.
    enum Kind : int { kNewEnemy = 0, kSpecial = 1, kHeroHint = 2, kTip = 3 };

    static BQNotificationController* getInstance();
    static void destroyInstance();

    // True while a tooltip opened from a button shows.
    bool isTooltipOpen() const { return _tooltipOpen; }
    void setTooltipOpen(bool open) { _tooltipOpen = open; }

    // Forgets the buttons of the last level without touching their nodes (a new level scene is made).
    void clearButtons();
    // Gives the tips of the level's wave (counted from 1) that were not given yet.
    void checkTips(int level, int wave);
    // Gives the new-enemy notification of the type once ever, then offers the save store a save.
    void onNewEnemy(const std::string& type);
    // Kinds 0 and 3 become a button, kinds 1 and 2 a tooltip at once; nothing is recorded.
    void showNotification(const std::string& name, int kind);
    // The name's entry under "enemies" or "tips" reads as true; looking never adds anything.
    bool isSeen(const std::string& name) const;
    // A button placed under the others and added to the level's GUI; one without its image is dropped.
    void addButton(const std::string& name, int kind);
    // Opens the special (1) or hero hint (2) tooltip over the level.
    void showTooltip(const std::string& name, int kind);
    // The button leaves 0.2 s later; the ones below it move up 63 points after 0.3 s, over 0.5 s.
    void removeButton(BQNotificationButton* button);
    // Every button slides back to the column, or 120 points left of it.
    void showButtons();
    void hideButtons();
    // The buttons on screen, top first.
    const std::vector<BQNotificationButton*>& getButtons() const { return _buttons; }

    // The seen-records, saved as "notifications".
    engine::ValueMap getSaveData() const { return _records; }
    void loadSaveData(const engine::ValueMap& records) { _records = records; }
    void resetSaveData() { _records.clear(); }

private:
    BQNotificationController() = default;

    // Sets records[group][name] = true; a group that is not a map is replaced by one.
    void record(const char* group, const std::string& name);

    std::vector<BQNotificationButton*> _buttons;
    engine::ValueMap _tipsTable;
    float _buttonX = 0.0f;
    bool _tooltipOpen = false;
    engine::ValueMap _records;
};
