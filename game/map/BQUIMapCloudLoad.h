// BQUIMapCloudLoad: the popup that tells the player a cloud copy further on than the local save was taken over.
// Its OK button reloads the map through the loading door, so the adopted progress shows.
#pragma once

#include "engine/scene/Sprite.h"

namespace engine {
namespace ui {
class Button;
}
} // namespace engine

class BQUIMapCloudLoad : public engine::Sprite {
public:
    ENGINE_CREATE_FUNC(BQUIMapCloudLoad)

    // Centred in the window, with the "REMOTE_SAVE_BETTER" text and the "BUTTON_OK" button.
    bool init() override;
    engine::ui::Button* getOkButton() const { return _okButton; }
    // Closes the popup; the map's menu flag goes off and the door closes towards the map.
    void onOk();

private:
    BQUIMapCloudLoad() = default;

    engine::ui::Button* _okButton = nullptr;
};
