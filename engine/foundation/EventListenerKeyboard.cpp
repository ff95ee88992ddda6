#include "engine/foundation/EventListenerKeyboard.h"

namespace engine {

const std::string EventListenerKeyboard::LISTENER_ID = "__cc_keyboard";

bool EventListenerKeyboard::init()
{
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, [this](Event* event) { onEvent(event); });
}

// A custom event may carry this listener's id as its name; only real key events are read as such.
void EventListenerKeyboard::onEvent(Event* event)
{
    auto* keyboardEvent = dynamic_cast<EventKeyboard*>(event);
    if (keyboardEvent == nullptr) return;
    if (keyboardEvent->isPressed()) {
        if (onKeyPressed) onKeyPressed(keyboardEvent->getKeyCode(), event);
    } else if (onKeyReleased) {
        onKeyReleased(keyboardEvent->getKeyCode(), event);
    }
}

bool EventListenerKeyboard::checkAvailable()
{
    return onKeyPressed || onKeyReleased;
}

EventListenerKeyboard* EventListenerKeyboard::clone()
{
    EventListenerKeyboard* copy = create();
    if (copy == nullptr) return nullptr;
    copy->onKeyPressed = onKeyPressed;
    copy->onKeyReleased = onKeyReleased;
    return copy;
}

} // namespace engine
