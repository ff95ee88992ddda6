// BQUIMapOptionsCredits: the credits, a full-screen list of texts as long as they are that scrolls itself to its
// end: from the options over parchment tiles with the logo, starting again from the top after a pause (the player
// may drag it and closes it), or at the campaign's end as plain texts on black that report "bq_credits_end" once.
#pragma once

#include "game/map/BQUIMapMenu.h"

namespace engine {
namespace ui {
class Button;
class Layout;
class ListView;
}
}

class BQUIMapOptionsCredits : public BQUIMapMenu {
public:
    static constexpr float kIdleDelay = 2.0f;
    static constexpr float kTileHeight = 500.0f;

    // Null on failure.
    static BQUIMapOptionsCredits* create(bool ending);
    virtual bool init(bool ending);
    // Gives up the map's current menu and leaves.
    void hide() override;
    // Waits, then scrolls to the end at one speed; in the ending reports the end once.
    void update(float dt) override;

    engine::ui::ListView* getList() const { return _list; }
    engine::ui::Button* getCloseButton() const { return _closeButton; }
    bool isEnding() const { return _ending; }
    // As long as the texts, their last line ending in the middle of the window, and at least the window.
    float getContentHeight() const { return _contentHeight; }
    int getTileCount() const { return _tileCount; }
    float getIdleTime() const { return _idleTime; }

protected:
    BQUIMapOptionsCredits() = default;

private:
    using BQUIMapMenu::init;
    // The texts written from the top (0) down; how far down the last one ends.
    float loadTexts(engine::ui::Layout* content);
    void onClose();
    // The ending's one report, then the update stops.
    void finishEnding();

    engine::ui::Button* _closeButton = nullptr;
    engine::ui::ListView* _list = nullptr;
    int _tileCount = 0;
    float _contentHeight = 0.0f;
    float _idleTime = 0.0f;
    float _idleDelay = kIdleDelay;
    bool _ending = false;
    bool _endPosted = false;
};
