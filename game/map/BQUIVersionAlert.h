// BQUIVersionAlert: the popup that tells the player the cloud copy of the save comes from a newer version of the
// game. Its OK button opens the game's store page, each time it is pressed; the popup never closes.
#pragma once

#include "engine/scene/Sprite.h"
#include "game/map/BQUISaveAlertLayout.h"

class BQUIVersionAlert : public engine::Sprite {
public:
    ENGINE_CREATE_FUNC(BQUIVersionAlert)

    // Named "dialog_version_alert", centred in the window, with the "ALERT_VERSION" text; drops in.
    bool init() override;
    void playIntro() { _layout.playIntro(); }
    // The store page; the popup stays.
    void onOkTouch();

    engine::ui::Scale9Sprite* getPanel() const { return _layout.panel; }
    engine::ui::Button* getOkButton() const { return _layout.okButton; }
    SWCoverLayer* getCover() const { return _layout.cover; }

private:
    BQUIVersionAlert() = default;

    BQUISaveAlertLayout _layout;
};
