// BQNotificationButton: the small pulsing button of one pending notification (a new enemy or a gameplay tip)
// in the column at the top left of the level; a tap opens the notification's parchment.
#pragma once

#include "engine/scene/Sprite.h"

#include <string>

namespace engine {
class Action;
class Event;
class Touch;
}

class BQNotificationButton : public engine::Sprite {
public:
    // Null when the sprite cannot be made.
    static BQNotificationButton* create(const std::string& name, int kind);
    // The image of the name's settings (a grey 74 x 64 placeholder without it), its touches, and the
    // appearance with its sound, then the pulse.
    virtual bool init(const std::string& name, int kind);
    using engine::Sprite::init;

    // False when the image frame was not loaded: the controller does not place the button.
    virtual bool hasImage() const { return _hasImage; }
    virtual void setHasImage(bool hasImage) { _hasImage = hasImage; }

    // Slides to the position in 0.15 s, eased out; ignored while a show slide runs, and stops a hide slide.
    void showOut(const engine::Vec2& position);
    // The same for hiding.
    void hideOut(const engine::Vec2& position);

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    // A tap while input is allowed, no tooltip shows and the level runs: the bounce, the tooltip, the button
    // removed.
    void onTouchEnded(engine::Touch* touch, engine::Event* event);

    void playAppearAnimation();
    // Between baseScale * 1.05 and baseScale, 0.5 s each way, forever.
    void startPulse();
    // The tooltip of the notification, added to the level's GUI; none while another shows.
    void openTooltip();

    const std::string& getNotificationName() const { return _notificationName; }
    int getKind() const { return _kind; }
    float getBaseScale() const { return _baseScale; }
    bool isShowing() const { return _showing; }
    bool isHiding() const { return _hiding; }

private:
    BQNotificationButton() = default;

    bool isInside(engine::Touch* touch);
    // The slide shared by showOut and hideOut.
    void slide(const engine::Vec2& position, bool show);

    bool _showing = false;
    bool _hiding = false;
    engine::Action* _currentMove = nullptr;
    float _baseScale = 1.0f;
    std::string _notificationName;
    int _kind = 0;
    bool _hasImage = true;
};
