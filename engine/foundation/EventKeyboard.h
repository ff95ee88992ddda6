// engine::EventKeyboard: a key going down or up.
#pragma once

#include "engine/foundation/Event.h"

namespace engine {

class EventKeyboard : public Event {
public:
    // Only the escape key, which doubles as the back key, is named: it is the one the game reacts to.
    enum class KeyCode : int {
        KEY_NONE = 0,
        KEY_ESCAPE = 6,
        KEY_BACK = KEY_ESCAPE,
    };

    EventKeyboard(KeyCode keyCode, bool isPressed);

    KeyCode getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _isPressed; }

private:
    KeyCode _keyCode;
    bool _isPressed;
};

} // namespace engine
