// BQUIMapCloudLoad: the popup that tells the player a cloud copy further on than the local save was taken over.
// Its OK button closes it and takes the game back to the title behind the loading door, where the save is read
// again.
#pragma once

#include "engine/scene/Sprite.h"
#include "game/map/BQUISaveAlertLayout.h"

class BQUIMapCloudLoad : public engine::Sprite {
public:
    ENGINE_CREATE_FUNC(BQUIMapCloudLoad)

    // Centred in the window, with the "REMOTE_SAVE_BETTER" text and the "BUTTON_OK" button; drops in.
    bool init() override;
    void playIntro() { _layout.playIntro(); }
    // The map's menu flag goes off, the popup closes and the door closes towards the title; once only.
    void onOkTouch();
    // The drop-out; then the popup removes itself.
    void close();
    bool isClosing() const { return _closing; }

    engine::ui::Scale9Sprite* getPanel() const { return _layout.panel; }
    engine::ui::Button* getOkButton() const { return _layout.okButton; }
    SWCoverLayer* getCover() const { return _layout.cover; }

private:
    BQUIMapCloudLoad() = default;

    BQUISaveAlertLayout _layout;
    bool _closing = false;
};
