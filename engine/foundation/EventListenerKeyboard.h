// engine::EventListenerKeyboard: hears keys going down and up.
#pragma once

#include "engine/foundation/EventKeyboard.h"
#include "engine/foundation/EventListener.h"

#include <functional>
#include <string>

namespace engine {

class EventListenerKeyboard : public EventListener {
public:
    static const std::string LISTENER_ID;

    ENGINE_CREATE_FUNC(EventListenerKeyboard)

    // Available when either callback is set.
    bool checkAvailable() override;
    // Copies both callbacks.
    EventListenerKeyboard* clone() override;

    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;

protected:
    EventListenerKeyboard() = default;
    bool init();

private:
    void onEvent(Event* event);
};

} // namespace engine
