// BQUIMapMenu: the frame of every full-screen room and menu of the map: a 1024 x 768 sprite centred on the
// screen over its modal cover (and, for rooms, over a backdrop in the map interface layer), opened by the map's
// buttons and closed by its own hide.
#pragma once

#include "engine/scene/Sprite.h"

#include <functional>

class BQUIMapMenuBackground;
class SWCoverLayer;

class BQUIMapMenu : public engine::Sprite {
public:
    // A touch that the cover claimed ended outside the menu's own widgets.
    virtual void onCoverTouch() {}
    // Closes the menu.
    virtual void hide() {}

    BQUIMapMenuBackground* getBackground() const { return _background; }
    SWCoverLayer* getCover() const { return _cover; }
    // Set once hide has started: the menu's buttons ignore touches from then on.
    bool isClosing() const { return _closing; }

protected:
    BQUIMapMenu() = default;

    // The first steps of a menu's set-up: sprite init with cascade opacity, the backdrop in the map interface
    // layer at z 4 (rooms), 1024 x 768 centred on the window, the cover at z -1 with the opacity.
    bool initMenu(bool withBackground, int coverOpacity);
    // The last step: the wide-screen scale.
    void finishMenu();
    // The closing protocol: "bq_menu_hide" (when asked), the save written, the map's menu flag and current
    // menu cleared, then the backdrop fades and the menu is removed with it (at once without a backdrop);
    // onHidden runs just before the removal.
    void closeMenu(bool postHideEvent, const std::function<void()>& onHidden = nullptr);

    bool _closing = false;

private:
    BQUIMapMenuBackground* _background = nullptr;
    SWCoverLayer* _cover = nullptr;
};
